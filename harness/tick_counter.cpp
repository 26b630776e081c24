// Preloaded into a GLUT program (LD_PRELOAD) to count its timer ticks and
// frames without changing it: wraps glutTimerFunc's callbacks and
// glutSwapBuffers, and reports from inside the process.
//
//   QUELVOR_COUNTS=FILE        replace FILE about every 100 ms, and at the end,
//                              with one line of figures (see report())
//   QUELVOR_RUN_SECONDS=S      end the process (status 0) after S seconds
#include "glut_header.h"
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

const double started = now(); // when the library was loaded: the process's start
double firstFrame = -1;
double lastReport = 0;
long ticks = 0;
long frames = 0;
void (*programTimer)(int) = nullptr;

// "seconds ticks frames first_frame_s cpu_s max_rss_kib"
void report()
{
    static const char* path = std::getenv("QUELVOR_COUNTS");
    if (!path) {
        return;
    }
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const double cpu =
        use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%.6f %ld %ld %.6f %.6f %ld\n", now() - started, ticks, frames,
                                firstFrame < 0 ? -1.0 : firstFrame - started, cpu, use.ru_maxrss);
    // Written beside the file and renamed over it: a reader sees the last
    // report or the one before, whole, and never an empty or partial file.
    static const std::string temporary = std::string(path) + ".part";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return;
    }
    const bool written = write(fd, line, static_cast<std::size_t>(n)) == n;
    close(fd);
    if (!written || std::rename(temporary.c_str(), path) != 0) {
        std::perror("tick counter");
        std::remove(temporary.c_str());
    }
}

void onTimer(int value)
{
    ++ticks;
    programTimer(value);
    const double t = now();
    static const char* limit = std::getenv("QUELVOR_RUN_SECONDS");
    if (limit && t - started >= std::atof(limit)) {
        report();
        std::exit(0);
    }
    if (t - lastReport >= 0.1) {
        lastReport = t;
        report();
    }
}

} // namespace

extern "C" {

void glutTimerFunc(unsigned int time, void (*callback)(int), int value)
{
    programTimer = callback;
    reinterpret_cast<void (*)(unsigned int, void (*)(int), int)>(dlsym(RTLD_NEXT, "glutTimerFunc"))(time, onTimer,
                                                                                                    value);
}

void glutSwapBuffers()
{
    reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glutSwapBuffers"))();
    ++frames;
    if (firstFrame < 0) {
        firstFrame = now();
    }
}

} // extern "C"
