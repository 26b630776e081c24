/*
 * Works on another program's window over its own connection to an X server: it finds the window,
 * reads or changes its geometry, copies its pixels and sends it input. Xlib queues requests, so
 * the methods that change something finish with XSync, and resize and move then poll until the
 * server reports the new values. X errors go to one handler for the whole process, which gathers
 * them in a string shared by all clients until takeErrors empties it. Apart from takeErrors,
 * connected and the destructor, the methods need an open display, so connected() has to be checked
 * first.
 */
#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Xlib's error handler is a plain function without an object to refer to, so the text lives here,
// and the lock covers clients used from different threads.
std::mutex errorsLock;
std::string recordedErrors;

// Replaces Xlib's default handler, which prints the error and exits.
int recordError(Display* display, XErrorEvent* e)
{
    char text[256] = "";
    // An error handler must not send requests on the display. XGetErrorText looks the text up on
    // the client side, so it may be used here.
    XGetErrorText(display, e->error_code, text, sizeof text);
    const std::lock_guard<std::mutex> hold(errorsLock);
    if (!recordedErrors.empty()) {
        recordedErrors += "; ";
    }
    recordedErrors += std::string(text) + " in request " + std::to_string(static_cast<int>(e->request_code));
    return 0;
}

// Moves the masked bits down and scales them to 0..255. With mask 0xF800 the shift is 11 and the
// maximum 31, so a field of 16 gives 16 * 255 / 31 = 131. A mask of 0 is answered first because
// the loop would find no set bit to stop at.
int channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

// Polls the window's attributes until `wanted` holds or `seconds` pass.
template <typename Wanted>
bool waitForAttributes(Display* display, Window w, double seconds, Wanted wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        XWindowAttributes a;
        // A failed query counts as "not yet" and is tried again until the deadline. With `seconds`
        // at 0 the loop is not entered and the answer is false, whereas waitForWindow looks at
        // least once.
        if (XGetWindowAttributes(display, w, &a) && wanted(a)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

XClient::XClient(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str()))
{
    // Holds for the whole process, for other displays too, and stays in place after this client is
    // destroyed.
    XSetErrorHandler(recordError);
}

std::string XClient::takeErrors()
{
    if (display_) {
        XSync(display_, False); // errors of requests still in flight arrive first
    }
    const std::lock_guard<std::mutex> hold(errorsLock);
    std::string errors;
    // Taking and clearing happen under one lock, so an error recorded by another thread meanwhile
    // is kept for the next call.
    errors.swap(recordedErrors);
    return errors;
}

XClient::~XClient()
{
    if (display_) {
        XCloseDisplay(display_);
    }
}

Window XClient::waitForWindow(const std::string& wanted, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // Looks at direct children of the root only. Under a window manager that puts windows
        // inside frames, it is the frame's title that is compared. Children come in stacking
        // order, bottom first, so of two equal titles the lower window is returned.
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            Window found = 0;
            for (unsigned int i = 0; i < count && !found; ++i) {
                if (mapped(children[i]) && title(children[i]) == wanted) {
                    found = children[i];
                }
            }
            XFree(children);
            if (found) {
                return found;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

std::string XClient::title(Window w)
{
    char* name = nullptr;
    std::string text;
    // A window without a name and a failed request both give an empty string.
    if (XFetchName(display_, w, &name) && name) {
        text = name;
        XFree(name);
    }
    return text;
}

bool XClient::size(Window w, int* width, int* height)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, w, &a)) {
        return false;
    }
    *width = a.width;
    *height = a.height;
    return true;
}

bool XClient::mapped(Window w)
{
    XWindowAttributes a;
    // IsViewable asks that the ancestors be mapped as well; a mapped window inside an unmapped one
    // does not count.
    return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
}

Image XClient::capture(Window w)
{
    int width = 0, height = 0;
    if (!size(w, &width, &height)) {
        return Image();
    }
    // A window unmapped or resized since its size was read fails with
    // BadMatch: an empty image, and the error is kept for takeErrors.
    XImage* shot =
        XGetImage(display_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!shot) {
        return Image();
    }
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            // XImage has its top row first and Image its bottom row: with a height of 3, row 0 of
            // the shot goes to row 2.
            std::uint8_t* out = image.at(x, height - 1 - y);
            out[0] = static_cast<std::uint8_t>(channel(p, shot->red_mask));
            out[1] = static_cast<std::uint8_t>(channel(p, shot->green_mask));
            out[2] = static_cast<std::uint8_t>(channel(p, shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    return image;
}

bool XClient::resize(Window w, int width, int height, double seconds)
{
    XResizeWindow(display_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
    // Only the exact size counts. If a window manager settles on another one, or the server
    // refuses the request, as it does for a width of 0, this waits out the time and returns false.
    return waitForAttributes(display_, w, seconds,
                             [&](const XWindowAttributes& a) { return a.width == width && a.height == height; });
}

bool XClient::move(Window w, int x, int y, double seconds)
{
    XMoveWindow(display_, w, x, y);
    XSync(display_, False);
    // The attributes give the position relative to the parent, which is the screen position only
    // while the parent is the root.
    return waitForAttributes(display_, w, seconds, [&](const XWindowAttributes& a) { return a.x == x && a.y == y; });
}

bool XClient::pressKey(Window w, const std::string& keysym)
{
    const KeySym sym = XStringToKeysym(keysym.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (code == 0) {
        return false;
    }
    // A symbol on the shifted level of its key ("plus") needs Shift held.
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display_, code, 1, &perCode);
    // The first entry is the key's plain symbol, the second its shifted one. Where "equal" and
    // "plus" share a key, "plus" matches the second and needs Shift; "h" matches the first and
    // does not.
    const bool shifted = map && perCode > 1 && map[0] != sym && map[1] == sym;
    if (map) {
        XFree(map);
    }
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    // XTest keys go to whichever window has the focus, not to `w`, so this request has to come
    // before them. True at the end means the events were sent, not that the window took them.
    XSetInputFocus(display_, w, RevertToParent, CurrentTime);
    if (shifted) {
        XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) {
        XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    }
    XSync(display_, False);
    return true;
}

bool XClient::drag(Window w, int fromX, int fromY, int toX, int toY)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // Finds the window's origin on the screen, because XTest motion takes screen coordinates.
    if (!XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &rootX, &rootY, &child)) {
        return false;
    }
    const int screen = DefaultScreen(display_);
    XTestFakeMotionEvent(display_, screen, rootX + fromX, rootY + fromY, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    // In steps, as a hand moves.
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target: over 25
        // pixels, step 3 moves 75 / 10 = 7 and step 10 moves 25. The final argument delays each
        // event by 10 ms.
        XTestFakeMotionEvent(display_, screen, rootX + fromX + (toX - fromX) * i / steps,
                             rootY + fromY + (toY - fromY) * i / steps, 10);
    }
    XTestFakeButtonEvent(display_, 1, False, 10);
    XSync(display_, False);
    return true;
}

bool XClient::click(Window w, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &rootX, &rootY, &child)) {
        return false;
    }
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX + x, rootY + y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, 10);
    XSync(display_, False);
    return true;
}

bool XClient::requestClose(Window w)
{
    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    Atom* offered = nullptr;
    int count = 0;
    bool takesDelete = false;
    if (XGetWMProtocols(display_, w, &offered, &count)) {
        for (int i = 0; i < count; ++i) {
            takesDelete = takesDelete || offered[i] == deleteWindow;
        }
        XFree(offered);
    }
    // A window with no protocol list, or one without WM_DELETE_WINDOW, is sent nothing.
    if (!takesDelete) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. True means the message was sent; the window may still be open.
    XSendEvent(display_, w, False, NoEventMask, &event);
    XSync(display_, False);
    return true;
}
