// A private X server (Xvfb) for drawing where there is no screen.
#ifndef QUELVOR_VIRTUAL_DISPLAY_H
#define QUELVOR_VIRTUAL_DISPLAY_H

#include <sys/types.h>

#include <memory>
#include <string>

class VirtualDisplay {
public:
    // Starts Xvfb on a display number it picks itself and waits until the
    // server accepts clients. Returns null and a one-line reason on failure.
    static std::unique_ptr<VirtualDisplay> start(const std::string& screen, std::string* error);

    ~VirtualDisplay(); // stops the server
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; } // for $DISPLAY, e.g. ":3"
    pid_t pid() const { return pid_; }
    // Kills the server at once, as a crash would; the destructor then only reaps it.
    void kill();

private:
    VirtualDisplay(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
    pid_t pid_;
    std::string name_;
    bool reaped_ = false;
};

// A connection to the X server $DISPLAY names, held open until the result
// goes; null when none answers. Hold it until GLUT has its own: a server
// started without -noreset (plain xvfb-run) resets whenever its last client
// leaves and turns away whoever connects during the reset, so a probe that
// connected and left at once would make GLUT's connection fail now and then.
std::shared_ptr<void> holdDisplay();

#endif
