// Preloaded into a GLUT program (LD_PRELOAD) to count its timer ticks and
// frames without changing it: wraps glutTimerFunc's callbacks and
// glutSwapBuffers, and reports from inside the process.
//
//   QUELVOR_COUNTS=FILE        replace FILE about every 100 ms, and at the end,
//                              with one line of figures (see report())
//   QUELVOR_RUN_SECONDS=S      end the process (status 0) after S seconds, ticking
//                              or not (a paused explorer arms no timer of its own)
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

double cpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
}

const double started = now(); // when the library was loaded: the process's start
double firstFrame = -1;
double firstFrameCpu = -1; // so that a program's idle can be told from its start
double lastReport = 0;
long ticks = 0;
long frames = 0;
void (*programTimer)(int) = nullptr;

// "seconds ticks frames first_frame_s cpu_s max_rss_kib first_frame_cpu_s"
void report()
{
    static const char* path = std::getenv("QUELVOR_COUNTS");
    if (!path) {
        return;
    }
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    char line[256];
    const int n =
        std::snprintf(line, sizeof line, "%.6f %ld %ld %.6f %.6f %ld %.6f\n", now() - started, ticks, frames,
                      firstFrame < 0 ? -1.0 : firstFrame - started, cpuSeconds(), use.ru_maxrss, firstFrameCpu);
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

const char* const runSeconds = std::getenv("QUELVOR_RUN_SECONDS");

[[noreturn]] void endRun(int /*value*/)
{
    report();
    std::exit(0);
}

void realTimerFunc(unsigned int time, void (*callback)(int), int value)
{
    reinterpret_cast<void (*)(unsigned int, void (*)(int), int)>(dlsym(RTLD_NEXT, "glutTimerFunc"))(time, callback,
                                                                                                    value);
}

void onTimer(int value)
{
    ++ticks;
    programTimer(value);
    const double t = now();
    if (runSeconds && t - started >= std::atof(runSeconds)) {
        endRun(0);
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
    realTimerFunc(time, onTimer, value);
}

void glutSwapBuffers()
{
    reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glutSwapBuffers"))();
    ++frames;
    if (firstFrame < 0) {
        firstFrame = now();
        firstFrameCpu = cpuSeconds();
        // A program that only waits for input (the explorer paused) has no
        // tick to end on: its end is armed here, on GLUT's own clock, where
        // it wakes the loop once and is not counted as one of its ticks.
        if (runSeconds) {
            const double left = std::atof(runSeconds) - (firstFrame - started);
            realTimerFunc(left > 0 ? static_cast<unsigned>(left * 1000) + 1 : 0, endRun, 0);
        }
    }
}

} // extern "C"
