/*
 * Runs Xvfb as a child process and ties its life to an object. start forks, and the server writes
 * its display number to a pipe on which the parent waits, so the number is also the sign that it
 * is ready. From then on the object owns the process, and reaped_ tells whether kill has already
 * collected it. holdDisplay stands apart: it only keeps a client connection open.
 */
#include "virtual_display.h"

#include <X11/Xlib.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::unique_ptr<VirtualDisplay> VirtualDisplay::start(const std::string& screen, std::string* error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        return nullptr;
    }
    const pid_t child = fork();
    if (child < 0) {
        *error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    if (child == 0) {
        // The server goes with its owner, however the owner ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Xvfb writes the display number it chose to this descriptor once it
        // is ready for clients.
        const int ready = dup(fds[1]);
        // The pipe's own ends close on exec but a dup does not, so Xvfb inherits just this copy.
        const std::string readyFd = std::to_string(ready);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        // -noreset: without it the server resets whenever its last client
        // leaves, and a client connecting during the reset is turned away.
        execlp("Xvfb", "Xvfb", "-displayfd", readyFd.c_str(), "-screen", "0", screen.c_str(), "-noreset", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        // Reached only when execlp fails; the parent takes 127 to mean "not installed".
        _exit(127);
    }
    // While the parent held a write end, read would not see the pipe end when the child dies.
    close(fds[1]);

    std::string number;
    pollfd waitFor{fds[0], POLLIN, 0};
    char c = 0;
    // The 20 seconds are for each byte, not for the whole number.
    while (poll(&waitFor, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        *error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                     ? "Xvfb is not installed (Debian/Ubuntu: apt-get install xvfb)"
                     : "Xvfb did not start";
        return nullptr;
    }
    return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(child, ":" + number));
}

void VirtualDisplay::kill()
{
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // Once reaped, the pid may be given to another process, so the destructor must not signal
        // it.
        reaped_ = true;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    if (!reaped_) {
        ::kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::shared_ptr<void> holdDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        return nullptr;
    }
    Display* display = XOpenDisplay(name);
    if (!display) {
        return nullptr;
    }
    // The deleter closes the connection when the last holder lets go.
    return std::shared_ptr<void>(display, [](void* d) { XCloseDisplay(static_cast<Display*>(d)); });
}
