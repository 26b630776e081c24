// Starting the real demo as a user's desktop would, and waiting for it.
#ifndef QUELVOR_PROCESS_H
#define QUELVOR_PROCESS_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct Outcome {
    bool finished = false; // false: still running at the deadline (then killed)
    bool exited = false;   // ended through exit(), not by a signal
    int status = -1;       // exit status, or the signal number
    double seconds = 0;    // from the wait's start to the end
    std::string stdoutText;
    std::string stderrText;
    std::string error; // why the process could not be started, if it was not
};

class Process {
public:
    // Runs argv[0] with the given arguments in this process's environment
    // (its output and errors kept in files, read back by wait()),
    // changed by `env`: NAME -> value sets, NAME -> "\x01unset" removes.
    // An LD_PRELOAD given here comes before any the environment already has.
    Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
    ~Process(); // kills the process if it is still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    // False when the process could not be started; startError() says why.
    bool started() const { return pid_ > 0; }
    const std::string& startError() const { return startError_; }
    bool running();
    // Waits up to `seconds`; past that kills it and reports it unfinished.
    // A process that never started is reported unfinished, with its error.
    Outcome wait(double seconds);

    static const std::string unset;

private:
    pid_t pid_ = -1; // never signalled or waited for unless positive
    std::string startError_;
    std::string stdoutPath_;
    std::string stderrPath_;
    bool reaped_ = false;
    int rawStatus_ = 0;
};

#endif
