// quelvor-explore: the demo's box under a student's hands. This is the state
// the keys and the mouse change, and the clock that turns the box by elapsed
// time; it knows nothing of GLUT or OpenGL, so the tests can drive it.
#ifndef QUELVOR_EXPLORER_H
#define QUELVOR_EXPLORER_H

#include <string>
#include <vector>

#include "frame_geometry.h"
#include "settings.h"

// Keys that are not characters (GLUT's special keys, named here so that the
// state needs no GLUT header).
enum class Arrow { Left, Right, Up, Down };

// The overlay's text in GLUT's 12-pixel Helvetica bitmap font, which has
// Latin-1 glyphs: UTF-8 turned into them, '?' for any other character, for
// a control character and for a byte that is not UTF-8.
std::string inOverlayFont(const std::string& utf8);
// The width in pixels of such text as GLUT draws it (glutBitmapWidth of each
// byte, added up).
int overlayTextWidth(const std::string& fontText);

// One line of the overlay, laid out: its baseline starts at window pixel
// (x, y), counted from the bottom-left corner as GL counts them.
struct OverlayLine {
    enum class Tone { Bright, Hint, Plain }; // white, yellow, grey
    int x = 0, y = 0;
    std::string text; // in the font's encoding (inOverlayFont)
    Tone tone = Tone::Plain;
};
constexpr int overlayMargin = 8;      // pixels kept clear at the left and right
constexpr int overlayLineHeight = 16; // the font's line spacing

struct Explorer {
    static constexpr double defaultRate = 30;    // degrees a second
    static constexpr double slowestRate = 1.875; // 30 halved four times
    static constexpr double fastestRate = 480;   // 30 doubled four times
    static constexpr double step = 0.25;         // every angle is a whole number of these

    Settings settings;
    Renderer renderer = Renderer::Fixed; // g switches; r keeps it
    long quarters = 0;                   // the spin angle, in quarter degrees, in [0, 1440)
    double rate = defaultRate;
    bool paused = false;
    bool overlay = true;
    unsigned layers = 0;  // LayerBits: n, w, o, v and e switch them
    double viewYaw = 0;   // degrees about the screen's vertical, from dragging
    double viewPitch = 0; // degrees about the screen's horizontal
    bool quit = false;
    // The models m goes through after the box (the student's own, then the
    // samples), and which one is drawn: -1 for the box.
    std::vector<const mesh::Mesh*> models;
    int shownModel = -1;
    // The model's face outlined with the wound-wrong layer, by its line in
    // the file (0: none); the page's report sets it.
    int pickedLine = 0;
    // The pixel picked with a click, by its column and row from the
    // window's top-left corner (-1: none): marked in the picture, and its
    // account (pixel_account.h) in the overlay, frame by frame. k clears it.
    int pickX = -1, pickY = -1;
    // z: the depth buffer as grey in place of the picture, round(255 x
    // depth), the cleared buffer white.
    bool depthView = false;

    // The model drawn in the box's place, or none for the box.
    const mesh::Mesh* model() const;

    double angle() const { return step * static_cast<double>(quarters); }

    // Starts at `degrees` (any finite number, reduced to [0, 360) and then
    // to a whole quarter degree) at time nowMs.
    void start(double degrees, bool startPaused, double nowMs);

    // Brings the angle to time nowMs: whole quarter-degree steps at the
    // current rate since the last change. Nothing moves while paused.
    void advance(double nowMs);

    // Milliseconds until the angle next changes (paused: never, -1).
    double msToNextStep(double nowMs) const;

    // A key as GLUT reports it; true when the picture may have changed.
    bool key(unsigned char key, double nowMs);
    bool arrow(Arrow a, double nowMs);

    // Sets the turning rate, clamped to slowestRate..fastestRate; the angle
    // so far keeps the old rate.
    void setRate(double degreesPerSecond, double nowMs);

    // A drag with the left button, by (dx, dy) pixels (y down, as GLUT's).
    void drag(int dx, int dy);

    // A click (the left button let go where it went down) at window pixel
    // (x, y), y down as GLUT's, in a window of this size: picks that pixel;
    // a click outside the picture clears the pick.
    void click(int x, int y, int width, int height);
    bool picked() const { return pickX >= 0 && pickY >= 0; }

    // The picked pixel's account in words, a line for each face and line
    // over it (pixel_words.h); none when nothing is picked or the pick lies
    // outside this frame (a window made smaller).
    std::vector<std::string> pickLines(const FrameGeometry& shown) const;

    // The overlay's words read the geometry of the frame they go with
    // (frameGeometry(frame(width, height))); without one, they make that of
    // a 400 x 400 frame.

    // One line for the overlay: what to look for under the current settings.
    std::string hint(const FrameGeometry& shown) const;
    std::string hint() const;

    // The overlay's text: the state and the faces drawn and culled at the
    // top of the window, the hint and the keys at the bottom, each a list of
    // lines from the top down.
    std::vector<std::string> statusLines(const FrameGeometry& shown) const;
    std::vector<std::string> statusLines() const;
    std::vector<std::string> helpLines(const FrameGeometry& shown) const;
    std::vector<std::string> helpLines() const;

    // Those lines laid out in a window of this size, each wrapped so that it
    // fits between the margins: between the fields (set apart by runs of
    // spaces), else between words, else within a word too long for a line.
    // Where the window is too short for all of them, whole lines are left
    // out, the keys first and the faces drawn and culled last; where not a
    // character fits, none is drawn.
    std::vector<OverlayLine> overlayLayout(int width, int height, const FrameGeometry& shown) const;
    std::vector<OverlayLine> overlayLayout(int width, int height) const;

    // The frame this state shows in a window of this size.
    FrameParams frame(int width, int height) const;

private:
    std::string flipHint() const;
    std::string mirrorHint() const;
    std::string viewTestHint(const FrameGeometry& shown, const char* rightInPerspective) const;
    std::string modelHint(const mesh::Mesh& m, const FrameGeometry& shown) const;
    // "drawn: top, right    culled: bottom, front"; for a model, counted:
    // "model cube.obj: 12 faces, 6 drawn, 6 culled, 6 wound wrong".
    std::string facesLine(const FrameGeometry& shown) const;
    void turnBy(long quarterSteps, double nowMs);
    void rebase(double nowMs);
    double anchorMs_ = 0; // when the running clock last started counting
    long anchorQuarters_ = 0;
};

#endif
