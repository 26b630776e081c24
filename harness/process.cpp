#include "process.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

const std::string Process::unset = "\x01unset";

namespace {

std::string readWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
{
    char outPattern[] = "/tmp/quelvor-stdout-XXXXXX";
    const int outFd = mkstemp(outPattern);
    stdoutPath_ = outPattern;
    char errPattern[] = "/tmp/quelvor-stderr-XXXXXX";
    const int errFd = mkstemp(errPattern);
    stderrPath_ = errPattern;

    std::vector<std::string> envText;
    envText.reserve(env.size() + 64);
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (env.find(name) == env.end()) {
            envText.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        if (value != unset) {
            std::string entry = name;
            entry += "=";
            entry += value;
            // Libraries this environment already preloads stay preloaded.
            const char* preloaded = std::getenv("LD_PRELOAD");
            if (name == "LD_PRELOAD" && preloaded && *preloaded) {
                entry += ":";
                entry += preloaded;
            }
            envText.push_back(entry);
        }
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(envText.size() + 1);
    for (const std::string& e : envText) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) {
        // The pid stays -1, which kill() would take as every process we may
        // signal and waitpid() as any child: it is never used (see started()).
        startError_ = std::string("cannot start ") + args[0] + ": fork failed: " + std::strerror(errno);
    } else if (pid_ == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    for (const int fd : {outFd, errFd}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool Process::running()
{
    if (reaped_ || pid_ <= 0) {
        return false;
    }
    if (waitpid(pid_, &rawStatus_, WNOHANG) == pid_) {
        reaped_ = true;
    }
    return !reaped_;
}

Outcome Process::wait(double seconds)
{
    Outcome out;
    if (!started()) {
        out.error = startError_;
        return out;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    while (running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.finished = !running();
    if (!out.finished) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &rawStatus_, 0);
        reaped_ = true;
    } else {
        out.exited = WIFEXITED(rawStatus_);
        out.status = out.exited ? WEXITSTATUS(rawStatus_) : WTERMSIG(rawStatus_);
    }
    out.stdoutText = readWhole(stdoutPath_);
    out.stderrText = readWhole(stderrPath_);
    return out;
}

Process::~Process()
{
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    unlink(stdoutPath_.c_str());
    unlink(stderrPath_.c_str());
}
