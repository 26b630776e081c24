// A small X client that plays the desktop's part: it finds the demo's
// window, reads its title and size, takes screenshots, resizes it and asks it
// to close the way a window manager does.
#ifndef QUELVOR_X_CLIENT_H
#define QUELVOR_X_CLIENT_H

#include <X11/Xlib.h>

#include <string>

#include "image.h"

class XClient {
public:
    explicit XClient(const std::string& displayName);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return display_ != nullptr; }

    // The X errors this client met since the last call (for example
    // "BadWindow (invalid Window parameter) in request 3"), and forgets them.
    // An X error fails only the call that caused it: Xlib's default handler
    // would end the whole process.
    std::string takeErrors();

    // The first mapped top-level window with this title, waiting up to
    // `seconds` for it to appear; 0 when there is none.
    Window waitForWindow(const std::string& wanted, double seconds);

    std::string title(Window w);
    bool size(Window w, int* width, int* height);
    bool mapped(Window w);

    // The window's contents as shown on the screen, bottom row first.
    Image capture(Window w);

    // Places the window at (x, y) on the screen, as a window manager would;
    // without one, GLUT leaves it at (-1, -1), a pixel off the screen.
    bool move(Window w, int x, int y, double seconds);

    // Resizes the window and waits up to `seconds` for the server to report
    // the new size.
    bool resize(Window w, int width, int height, double seconds);

    // Input as a user gives it, through the X server (XTest): the key with
    // this keysym name ("h", "space", "Right", "Escape", "plus"), pressed
    // and released with the window focused; a drag with the left button
    // between two points of the window.
    bool pressKey(Window w, const std::string& keysym);
    bool drag(Window w, int fromX, int fromY, int toX, int toY);
    // A click with the left button at a point of the window: pressed and
    // let go there.
    bool click(Window w, int x, int y);

    // Sends WM_DELETE_WINDOW, as a window manager does when the user clicks
    // the close button. False if the window does not take that protocol.
    bool requestClose(Window w);

private:
    Display* display_;
};

#endif
