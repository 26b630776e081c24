/*
 * Holds the state of an interactive view and turns input, time and geometry into what is shown.
 * Keys, arrows, drags and clicks change the settings, layers, angle, shown model and picked pixel;
 * frame packs most of these into the parameters from which the geometry is worked out. The angle
 * is kept as a whole number of steps and derived from an anchor, a moment and the angle at it, so
 * whatever changes the angle or the rate first advances to now where the old motion counts, then
 * sets a new anchor. The text side goes from statusLines, pickLines and helpLines through
 * overlayLayout, which wraps the lines, drops the least important and places the rest.
 */
#include "explorer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "describe.h"
#include "frame_geometry.h"
#include "layers.h"
#include "mesh.h"
#include "options.h"
#include "pixel_account.h"
#include "pixel_words.h"

namespace {

// Steps in a full turn: 360 / 1440 makes each a quarter of a degree.
constexpr long quartersPerTurn = 1440;

// The faces quelvor-winding would turn, counted: "6 faces wound wrong";
// those of closed parts wound inward as a whole agree with every
// neighbour, and are named so.
std::string woundWrongCount(const mesh::Mesh& m)
{
    // Expects woundInward to be counted within woundWrong. With 6 wrong and 0 inward it says "6
    // faces wound wrong"; with 6 and 6, "6 faces wound inward as a whole"; with 8 and 6, "8 faces
    // wound wrong, 6 of them inward as a whole".
    const auto faces = [](std::uint32_t n) {
        return std::to_string(n) + (n == 1 ? " face" : " faces");
    };
    if (m.woundInward == 0) {
        return faces(m.woundWrong) + " wound wrong";
    }
    if (m.woundInward == m.woundWrong) {
        return faces(m.woundInward) + " wound inward as a whole";
    }
    return faces(m.woundWrong) + " wound wrong, " + std::to_string(m.woundInward) + " of them inward as a whole";
}

// Brings any step count into 0 to 1439. In C++ the remainder keeps the sign, so -1 stays -1 after
// % and needs the added turn to become 1439.
long wrap(long q)
{
    q %= quartersPerTurn;
    return q < 0 ? q + quartersPerTurn : q;
}

// glutBitmapWidth(GLUT_BITMAP_HELVETICA_12, c) for c from 0 to 255.
// clang-format off
constexpr int glyphWidths[256] = {
    0,  4, 4, 4, 4,  4, 4, 4, 4, 4, 4, 4,  4, 4, 4,  4,
    4,  4, 4, 4, 4,  4, 4, 4, 4, 4, 4, 4,  4, 4, 4,  4,
    4,  3, 5, 7, 7, 11, 9, 3, 4, 4, 5, 7,  4, 8, 3,  4,
    7,  7, 7, 7, 7,  7, 7, 7, 7, 7, 3, 3,  7, 7, 7,  7,
    12, 9, 8, 9, 9,  8, 8, 9, 9, 3, 7, 8,  7, 11, 9, 10,
    8, 10, 8, 8, 7,  8, 9, 11, 9, 9, 9, 3, 4, 3, 6,  7,
    3,  7, 7, 7, 7,  7, 3, 7, 7, 3, 3, 6,  3, 9, 7,  7,
    7,  7, 4, 6, 3,  7, 7, 9, 6, 7, 6, 4,  3, 4, 7,  4,
    4,  4, 4, 4, 4,  4, 4, 4, 4, 4, 4, 4,  4, 4, 4,  4,
    4,  4, 4, 4, 4,  4, 4, 4, 4, 4, 4, 4,  4, 4, 4,  4,
    4,  3, 7, 7, 7,  7, 3, 6, 3, 11, 5, 7, 8, 5, 11, 4,
    5,  7, 4, 4, 2,  7, 7, 3, 3, 4, 5, 7, 10, 10, 10, 7,
    9,  9, 9, 9, 9,  9, 11, 9, 8, 8, 8, 8, 3, 3, 3,  3,
    9,  9, 10, 10, 10, 10, 10, 7, 10, 8, 8, 8, 8, 9, 8, 7,
    7,  7, 7, 7, 7,  7, 11, 7, 7, 7, 7, 7, 3, 3, 3,  3,
    7,  7, 7, 7, 7,  7, 7, 7, 7, 7, 7, 7,  7, 7, 7,  7,
};
// clang-format on

// A line of the overlay cut into lines that fit `available` pixels: at the
// runs of spaces between its fields, else at single spaces, else within a
// word. Empty when not even one character fits.
std::vector<std::string> wrapped(const std::string& line, int available)
{
    // Fills `current` greedily and moves it to `out` when the next piece does not fit. An empty
    // input also gives an empty result, so a caller that wants to know whether the width was too
    // small must check that the text was not empty.
    std::vector<std::string> out;
    std::string current;
    const auto fits = [&](const std::string& text) {
        return overlayTextWidth(text) <= available;
    };
    const auto flush = [&] {
        if (!current.empty()) {
            out.push_back(current);
            current.clear();
        }
    };
    // Appends `piece` after `sep` if it fits; else starts a line with it if
    // that fits; false when it is too wide for a line of its own.
    const auto place = [&](const std::string& sep, const std::string& piece) {
        if (current.empty() ? fits(piece) : fits(current + sep + piece)) {
            // The separator is dropped at the start of a line, so a continued line does not begin
            // with the spaces that stood before its first field.
            current += (current.empty() ? "" : sep) + piece;
            return true;
        }
        // Also runs when the piece turns out too wide for any line. So after a false result
        // `current` is empty, and the caller starts cutting the piece up on a fresh line.
        flush();
        if (fits(piece)) {
            current = piece;
            return true;
        }
        return false;
    };
    std::size_t at = 0;
    std::string sep;
    while (at < line.size()) {
        // find gives npos when no double space is left; min turns that into the end of the line,
        // which makes the rest the last field.
        const std::size_t end = std::min(line.find("  ", at), line.size());
        const std::string field = line.substr(at, end - at);
        if (!field.empty() && !place(sep, field)) {
            // Too wide for a line: word by word, and a word too wide for a
            // line letter by letter.
            std::size_t w = 0;
            while (w <= field.size()) {
                const std::size_t wordEnd = std::min(field.find(' ', w), field.size());
                const std::string word = field.substr(w, wordEnd - w);
                if (!word.empty() && !place(" ", word)) {
                    for (const char c : word) {
                        if (!fits(current + c)) {
                            flush();
                            if (!fits(std::string(1, c))) {
                                // One character is wider than the line, so no cut can help; the
                                // lines already made are thrown away too.
                                return {};
                            }
                        }
                        current += c;
                    }
                }
                // Steps over the single space. After the last word w becomes size + 1, which ends
                // the loop.
                w = wordEnd + 1;
            }
        }
        at = std::min(line.find_first_not_of(' ', end), line.size());
        // Keeps the run of spaces as it was written, so fields that stay on one line keep their
        // spacing.
        sep = line.substr(end, at - end);
    }
    flush();
    return out;
}

} // namespace

// Turns UTF-8 into one byte a character, with the code of the character as the byte (Latin-1), as
// glyphWidths is indexed. Control characters, malformed bytes and characters past U+00FF become
// '?'. So "é", the bytes c3 a9, becomes the single byte e9.
std::string inOverlayFont(const std::string& utf8)
{
    std::string out;
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end
    // of the string fails the range tests without a check of its own.
    const auto byte = [&](std::size_t i) {
        return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0u;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned b = byte(i);
        if (b < 0x80) {
            out += b < 0x20 || b == 0x7f ? '?' : static_cast<char>(b);
            ++i;
            continue;
        }
        // The length of the sequence, and the range its second byte must lie in
        // (no overlong form, no surrogate, nothing past U+10FFFF).
        const std::size_t length = b >= 0xc2 && b <= 0xdf   ? 2
                                   : b >= 0xe0 && b <= 0xef ? 3
                                   : b >= 0xf0 && b <= 0xf4 ? 4
                                                            : 0;
        // Only the second byte has special limits: after e0 it starts at a0 and after f0 at 90 (no
        // overlong forms), after ed it ends at 9f (no surrogates) and after f4 at 8f. Later bytes
        // take the full 80 to bf.
        const unsigned low = b == 0xe0 ? 0xa0 : b == 0xf0 ? 0x90 : 0x80;
        const unsigned high = b == 0xed ? 0x9f : b == 0xf4 ? 0x8f : 0xbf;
        bool valid = length > 0 && byte(i + 1) >= low && byte(i + 1) <= high;
        for (std::size_t k = 2; valid && k < length; ++k) {
            valid = byte(i + k) >= 0x80 && byte(i + k) <= 0xbf;
        }
        if (!valid) {
            out += '?';
            // Skips one byte only, so a good character right after a bad byte is still read.
            ++i;
            continue;
        }
        // Masks off the length bits of the first byte: for two bytes 0xff >> 3 is 0x1f, so c3
        // gives 3. The loop then adds six bits a byte: 3 << 6 | 0x29 is 0xe9.
        unsigned code = b & (0xffu >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            code = code << 6 | (byte(i + k) & 0x3fu);
        }
        out += code >= 0xa0 && code <= 0xff ? static_cast<char>(code) : '?';
        i += length;
    }
    return out;
}

// Takes text that has already been through inOverlayFont; in UTF-8 each byte of a longer character
// would be counted as a glyph of its own. The cast matters because char may be signed, and a byte
// such as e9 would then index before the table.
int overlayTextWidth(const std::string& fontText)
{
    int width = 0;
    for (const char c : fontText) {
        width += glyphWidths[static_cast<unsigned char>(c)];
    }
    return width;
}

// Rounds the angle down to a whole step. The anchor is set last because rebase copies `quarters`.
void Explorer::start(double degrees, bool startPaused, double nowMs)
{
    quarters = wrap(static_cast<long>(std::floor(reduceAngle(degrees) / step)));
    paused = startPaused;
    rebase(nowMs);
}

// Makes the present angle and moment the point that advance counts from. Call it after each change
// of angle, rate or pause; otherwise the next advance works from the old anchor and undoes or
// miscounts the change.
void Explorer::rebase(double nowMs)
{
    anchorMs_ = nowMs;
    anchorQuarters_ = quarters;
}

void Explorer::advance(double nowMs)
{
    if (paused) {
        // The anchor is left as it is while paused; whoever ends the pause must rebase, or the
        // paused time would be counted as turning.
        return;
    }
    // Counted from the last change, never added up frame by frame: the
    // angle at a moment does not depend on how often frames were drawn.
    const double elapsed = std::max(0.0, nowMs - anchorMs_) / 1000.0;
    const auto steps = static_cast<long>(std::floor(rate * elapsed / step));
    // The steps are cut to less than a turn before they are added. A clock that reads earlier than
    // the anchor gives 0 steps, not a turn backwards.
    quarters = wrap(anchorQuarters_ + steps % quartersPerTurn);
}

// Milliseconds until advance will next change the angle, or -1 while paused, when no step is due.
// It relies on a rate above zero. At 50 degrees a second a quarter-degree step takes 5 ms: 12 ms
// after the anchor two steps are done, the third is due at 15 ms, and the result is 3.
double Explorer::msToNextStep(double nowMs) const
{
    if (paused) {
        return -1;
    }
    const double elapsed = std::max(0.0, nowMs - anchorMs_) / 1000.0;
    const double done = std::floor(rate * elapsed / step);
    return ((done + 1) * step / rate - elapsed) * 1000.0;
}

// Advances first so that the turning up to now is kept, then adds the steps and makes the sum the
// new anchor. Works the same while paused, when advance does nothing.
void Explorer::turnBy(long quarterSteps, double nowMs)
{
    advance(nowMs);
    quarters = wrap(quarters + quarterSteps);
    rebase(nowMs);
}

void Explorer::setRate(double degreesPerSecond, double nowMs)
{
    advance(nowMs); // the old rate up to now, the new one from now on
    rate = std::clamp(degreesPerSecond, slowestRate, fastestRate);
    rebase(nowMs);
}

// Returns true when the key changed something that is shown or drawn with. False means an unknown
// key, nothing to unpick, no model to go to, or quitting, which sets only the `quit` flag; a
// caller must therefore look at that flag even after false.
bool Explorer::key(unsigned char key, double nowMs)
{
    switch (key) {
    case ' ':
        // Before the toggle, so that a running box is brought up to now; the rebase after it keeps
        // paused time out of the count when the box runs on.
        advance(nowMs);
        paused = !paused;
        rebase(nowMs);
        return true;
    case '+':
        // setRate clamps, so at the fastest rate another '+' leaves it there.
        setRate(rate * 2, nowMs);
        return true;
    case '-':
        setRate(rate / 2, nowMs);
        return true;
    case 'c':
        settings.culling = nextSetting(settings.culling);
        return true;
    case 'f':
        settings.frontFace = nextSetting(settings.frontFace);
        return true;
    case 'd':
        settings.depth = nextSetting(settings.depth);
        return true;
    case 's':
        settings.shading = nextSetting(settings.shading);
        return true;
    case 'p':
        settings.projection = nextSetting(settings.projection);
        return true;
    case 'g':
        renderer = nextSetting(renderer);
        return true;
    case 'b':
        settings.colour = nextSetting(settings.colour);
        return true;
    case 'i':
        settings.mirror = nextSetting(settings.mirror);
        return true;
    case 'u':
        settings.mirrorRule = nextSetting(settings.mirrorRule);
        return true;
    case 'h':
        overlay = !overlay;
        return true;
    case 'n':
        // Each layer is a bit of its own, so the keys switch layers on and off independently and
        // several can be on at once.
        layers ^= layerNormals;
        return true;
    case 'w':
        layers ^= layerWinding;
        return true;
    case 'o':
        layers ^= layerOutside;
        return true;
    case 'v':
        layers ^= layerViewTest;
        return true;
    case 'e':
        layers ^= layerHidden;
        return true;
    case 'x':
        layers ^= layerWoundWrong;
        return true;
    case 'z':
        depthView = !depthView;
        return true;
    case 'k':
        if (!picked()) {
            return false;
        }
        // The pair (-1, -1) stands for no pixel, as click stores it for a point outside the
        // window.
        pickX = pickY = -1;
        return true;
    case '1':
    case '2':
    case '3':
    case '4':
        // The digit gives the bit: '3' flips 1 << 2, the front face. A second press flips it back.
        settings.flip ^= 1u << (key - '1'); // top, bottom, front, right
        return true;
    case 'r':
        // Back to the demo's picture at 0 degrees; paused or running, the
        // overlay and the renderer stay as the student left them.
        settings = Settings();
        // Must be set before the rebase below, which takes it as the new anchor. Layers, depth
        // view, shown model and picked pixel are not touched.
        quarters = 0;
        rate = defaultRate;
        viewYaw = 0;
        viewPitch = 0;
        rebase(nowMs);
        return true;
    case 'm':
        // The next model, after the last one the box again.
        if (models.empty()) {
            return false;
        }
        // With two models the index runs -1, 0, 1, -1, where -1 is the box. The size is cast to
        // int because a comparison of -1 with an unsigned number would go wrong.
        shownModel = shownModel + 1 < static_cast<int>(models.size()) ? shownModel + 1 : -1;
        return true;
    case 'q':
    case 27: // Escape
        quit = true;
        return false;
    default:
        return false;
    }
}

// Left and right turn by one step, up and down by 60 steps, which is 15 degrees.
bool Explorer::arrow(Arrow a, double nowMs)
{
    switch (a) {
    case Arrow::Right:
        turnBy(1, nowMs);
        break;
    case Arrow::Left:
        turnBy(-1, nowMs);
        break;
    case Arrow::Up:
        turnBy(60, nowMs);
        break;
    case Arrow::Down:
        turnBy(-60, nowMs);
        break;
    }
    return true;
}

void Explorer::drag(int dx, int dy)
{
    // Half a degree a pixel; the pitch stops at straight up and down.
    viewYaw = std::fmod(viewYaw + 0.5 * dx, 360.0);
    viewPitch = std::clamp(viewPitch + 0.5 * dy, -90.0, 90.0);
}

std::string Explorer::hint() const
{
    // For callers without a frame's geometry: works it out for a 400 by 400 window. statusLines
    // and helpLines do the same.
    return hint(frameGeometry(frame(400, 400)));
}

// Picks one line by priority, and the first case that applies wins: a model, then the view-test
// and hidden layers, colour by sides, mirror, flips, and last the culling, depth, shading and
// projection settings. Later cases lean on the earlier ones having been ruled out, so changing the
// order can make their words untrue.
std::string Explorer::hint(const FrameGeometry& shown) const
{
    if (const mesh::Mesh* m = model()) {
        return modelHint(*m, shown);
    }
    if ((layers & layerViewTest) != 0) {
        return viewTestHint(shown, "right at this angle; turn the box");
    }
    if ((layers & layerHidden) != 0) {
        const LayerShapes shapes = layerShapes(shown.frame, shown);
        if (shapes.hiddenRims.empty() && shapes.hiddenFaces.empty()) {
            return "nothing is hidden here: no rim or face lost";
        }
        return settings.depth == DepthOrder::Off ? "dotted: what was drawn over by something drawn later"
                                                 : "dotted: what lost at the depth test, where it was";
    }
    if (settings.colour == ColourBy::Sides) {
        return settings.culling == Culling::None ? "b: front sides blue, back sides vermillion; none culled"
                                                 : "b: front sides blue, back sides vermillion";
    }
    if (settings.mirror != Mirror::None) {
        return mirrorHint();
    }
    if (settings.flip != 0) {
        return flipHint();
    }
    // Culling front and a clockwise front face each swap the sides drawn, and both together cancel
    // out. The value means nothing with culling off, which is why that case is tested first.
    const bool outerSidesDrawn = (settings.culling == Culling::Front) != (settings.frontFace == FrontFace::Cw);
    if (settings.culling == Culling::None) {
        return "culling off: outer faces show; depth decides overlaps";
    }
    if (outerSidesDrawn) {
        return settings.culling == Culling::Front ? "culling front: only outer sides, the near faces, are drawn"
                                                  : "front face cw: the inner sides are back faces now, culled";
    }
    if (settings.depth == DepthOrder::Usual) {
        return "usual depth: the nearer fragment wins, so the near rims show";
    }
    if (settings.depth == DepthOrder::Off) {
        return "depth off: what is drawn later wins; the rims come last";
    }
    if (settings.shading == Shading::Smooth) {
        return "smooth shading: the right face blends green into magenta";
    }
    // Here the inner sides are drawn and culling is on, so a clockwise front face can only go with
    // front culling.
    if (settings.frontFace == FrontFace::Cw) {
        return "front culling and a cw front face: the demo again";
    }
    if (settings.projection == Projection::Perspective) {
        return "perspective: v shows where the view-direction test fails";
    }
    return "the demo: only inner sides; the farther fragment wins";
}

// Names the view-direction test's mistakes in this frame if it has some. Otherwise it says the
// test is right, which in perspective holds only for this view, so the caller supplies the ending
// that suits the box or a model.
std::string Explorer::viewTestHint(const FrameGeometry& shown, const char* rightInPerspective) const
{
    // What the layer marks comes first: it changes with the angle.
    std::string mistakes = viewTestMistakes(shown.frame, shown);
    if (!mistakes.empty()) {
        return mistakes;
    }
    return settings.projection == Projection::Ortho ? "ortho: the view-direction test is always right here"
                                                    : std::string("view-direction test: ") + rightInPerspective;
}

std::string Explorer::mirrorHint() const
{
    return settings.mirrorRule == MirrorRule::Gltf ? "mirrored: faces run the other way round, so the front face does"
                                                   : "mirrored, rule ignored: faces run the other way; culling too";
}

std::string Explorer::flipHint() const
{
    // Bit f of `flip` belongs to filledFaceNames[f]: a flip of 5 has bits 0 and 2 set, the top and
    // front faces. Called only when some face is flipped.
    std::vector<std::string> flipped;
    for (unsigned f = 0; f < 4; ++f) {
        if ((settings.flip & (1u << f)) != 0) {
            flipped.emplace_back(filledFaceNames[f]);
        }
    }
    const std::string names = listInWords(flipped);
    // That the outer side now shows is true only with back culling and a counter-clockwise front
    // face, so under other settings the sentence ends with "round".
    const bool demoCulling = settings.culling == Culling::Back && settings.frontFace == FrontFace::Ccw;
    if (flipped.size() == 1) {
        return "the " + names + " face is wound the other way" +
               (demoCulling ? ": culling now shows its outer side" : " round");
    }
    return "the " + names + " faces are wound the other way" +
           (demoCulling ? ": culling now shows their outer sides" : " round");
}

// The hint while a model is shown. The first layer that is on decides it, in the order x, v, e, w,
// o, n; without one it is the mirror, then the counts of sides drawn. The x layer comes first,
// even when others are on too.
std::string Explorer::modelHint(const mesh::Mesh& m, const FrameGeometry& shown) const
{
    const std::string count = std::to_string(m.woundWrong) + (m.woundWrong == 1 ? " face" : " faces");
    if ((layers & layerWoundWrong) != 0) {
        if (m.woundWrong == 0 && m.seams.empty()) {
            return "x: every face agrees with its neighbours";
        }
        // The lines of the file, the first few (a file without lines, a
        // binary one: the faces as its format names them); and how many are
        // culled now.
        std::string lines;
        // k counts polygons only and is the index into both m.turn and shown.faces. It must step
        // once for each element that is not a polyline, whether or not the face is listed.
        std::size_t listed = 0, culled = 0, k = 0;
        bool byLine = true;
        for (const mesh::Element& e : m.elements) {
            if (e.polyline) {
                continue;
            }
            if (m.turn[k]) {
                // One listed face without a line number is enough to drop the word "lines", as the
                // labels are then not all line numbers.
                byLine = byLine && e.line > 0;
                if (listed < 3) {
                    lines += (listed == 0 ? "" : ", ") + mesh::faceLabel(m, e, static_cast<std::uint32_t>(k));
                }
                ++listed;
                culled += shown.faces[k].culled ? 1 : 0;
            }
            ++k;
        }
        if (m.woundWrong == 0) {
            // Reached with seams but no face to turn, since the case with neither has returned
            // above.
            return "x: thick where neighbours disagree (one-sided: nothing to turn)";
        }
        return "x: " + woundWrongCount(m) + " (" + (byLine ? (listed == 1 ? "line " : "lines ") : "") + lines +
               (listed > 3 ? ", ..." : "") + "), " + std::to_string(culled) + " culled now";
    }
    if ((layers & layerViewTest) != 0) {
        return viewTestHint(shown, "right on every face; turn the model");
    }
    if ((layers & layerHidden) != 0) {
        return "e shows the box only: the hidden parts are worked out for its convex shape";
    }
    if ((layers & layerWinding) != 0) {
        const std::size_t faces = shown.faces.size();
        // Up to this many faces all are numbered; beyond it only those wound wrong are, and of
        // these again at most windingFacesKept.
        if (faces <= windingFacesKept) {
            return "w: corners numbered in the order written; the arrow turns the way they run";
        }
        if (m.woundWrong == 0) {
            return "w: corners numbered on the faces wound wrong: this model has none";
        }
        return "w: corners numbered on " +
               (m.woundWrong <= windingFacesKept ? "the " + count
                                                 : "the first " + std::to_string(windingFacesKept) + " of " + count) +
               " wound wrong";
    }
    if ((layers & layerOutside) != 0) {
        return "o: the model from outside, drawn faces filled, culled ones outlined";
    }
    if ((layers & layerNormals) != 0) {
        if (shown.faces.size() <= modelArrowsKept) {
            return "n: each face's front normal; culled faces dashed";
        }
        return std::string("n: front normals of a share of the faces") +
               (m.woundWrong == 0 ? "" : " and of each one wound wrong") + "; culled faces dashed";
    }
    // A model can hold mirrored elements of its own, so the mirror hint may apply even with the
    // mirror setting off.
    const bool mirroredNode =
        std::any_of(m.elements.begin(), m.elements.end(), [](const mesh::Element& e) { return e.mirrored; });
    if (settings.mirror != Mirror::None || mirroredNode) {
        return mirrorHint();
    }
    const std::string sides =
        std::to_string(shown.frontsDrawn) + " front and " + std::to_string(shown.backsDrawn) +
        (settings.colour == ColourBy::Sides ? " back sides shown (blue, vermillion)" : " back sides shown");
    return m.woundWrong == 0 ? sides + "; c and f change which" : sides + "; x marks " + woundWrongCount(m);
}

std::string Explorer::facesLine(const FrameGeometry& shown) const
{
    if (const mesh::Mesh* m = model()) {
        // Unsigned, so it relies on woundInward being no more than woundWrong. With 8 wrong and 6
        // inward the line ends "8 wound wrong (6 wound inward)"; with 6 and 6, just "6 wound
        // inward".
        const std::uint32_t against = m->woundWrong - m->woundInward;
        const std::string inward = std::to_string(m->woundInward) + " wound inward";
        return "model " + m->name + ": " + std::to_string(shown.faces.size()) + " faces, " +
               std::to_string(shown.drawn) + " drawn, " + std::to_string(shown.culled) + " culled, " +
               (m->woundInward == 0 ? std::to_string(against) + " wound wrong"
                : against == 0      ? inward
                                    : std::to_string(m->woundWrong) + " wound wrong (" + inward + ")");
    }
    const FrameDescription d = describeFrame(shown.frame, shown);
    const auto names = [](const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& n : list) {
            text += (text.empty() ? "" : ", ") + n;
        }
        return text.empty() ? std::string("none") : text;
    };
    // The four spaces mark a place where `wrapped` prefers to cut, so on a narrow window the
    // culled faces move to the next line together.
    return "drawn: " + names(d.drawn) + "    culled: " + names(d.culled);
}

// Picks the pixel, or clears the pick when the point is outside the window. Valid x runs from 0 to
// width - 1, and y likewise.
void Explorer::click(int x, int y, int width, int height)
{
    const bool inside = x >= 0 && y >= 0 && x < width && y < height;
    pickX = inside ? x : -1;
    pickY = inside ? y : -1;
}

std::vector<std::string> Explorer::pickLines(const FrameGeometry& shown) const
{
    // Checked against this frame's size again: the window may have shrunk since the click, or the
    // geometry may be for another size.
    if (!picked() || pickX >= shown.frame.width || pickY >= shown.frame.height) {
        return {};
    }
    return pixelSentences(pixel::account(shown, pickX, pickY), shown);
}

std::vector<std::string> Explorer::statusLines() const
{
    return statusLines(frameGeometry(frame(400, 400)));
}

// Four lines, each made of fields four spaces apart so that `wrapped` cuts between fields first.
// The line of faces must stay last, as overlayLayout keeps the last status line longest.
std::vector<std::string> Explorer::statusLines(const FrameGeometry& shown) const
{
    char status[96];
    if (paused) {
        std::snprintf(status, sizeof status, "%.2f deg, paused", angle());
    } else {
        std::snprintf(status, sizeof status, "%.2f deg, %g deg/s", angle(), rate);
    }
    // The mirror, once it is touched (the line has room for it).
    const std::string mirror =
        settings.mirror == Mirror::None && settings.mirrorRule == MirrorRule::Gltf
            ? ""
            : std::string("    i mirror ") + settingName(settings.mirror) + ", u " + settingName(settings.mirrorRule);
    return {std::string(status) + "    g renderer " + settingName(renderer) + mirror +
                (depthView ? "    z depth view" : ""),
            std::string("c culling ") + settingName(settings.culling) + "    f front face " +
                settingName(settings.frontFace) + "    p " + settingName(settings.projection),
            std::string("d depth ") + settingName(settings.depth) + "    s shading " + settingName(settings.shading) +
                "    1-4 flip " + flipNames(settings.flip),
            facesLine(shown)};
}

std::vector<std::string> Explorer::helpLines() const
{
    return helpLines(frameGeometry(frame(400, 400)));
}

std::vector<std::string> Explorer::helpLines(const FrameGeometry& shown) const
{
    // A pixel picked: the key that clears it.
    const std::string clicked = picked() ? "k unpick, " : "";
    // The hint must stay first: overlayLayout gives the first help line its own colour and keeps
    // it longer than the key lists.
    return {hint(shown), "space pause, arrows turn, +/- rate, g renderer, 1-4 flip, b sides",
            std::string(models.empty()
                            ? "n w o v e layers, i mirror, z depth, drag, click, " + clicked + "r reset, h hide, "
                            : "n w o v e x layers, i mirror, z depth, drag, click, " + clicked +
                                  "r reset, h hide, m model, ") +
                "q quit"};
}

std::vector<OverlayLine> Explorer::overlayLayout(int width, int height) const
{
    return overlayLayout(width, height, frameGeometry(frame(width, height)));
}

// Works in three passes: wrap each line to the width, drop whole lines by rank until the rest fits
// the height, then give each piece its place. Empty when the window is too narrow for a character
// or too short for a line.
std::vector<OverlayLine> Explorer::overlayLayout(int width, int height, const FrameGeometry& shown) const
{
    // The lines at the top, then those at the bottom, each with its rank:
    // where the window is too short, the highest rank goes first.
    struct Logical {
        bool top;
        int rank;
        OverlayLine::Tone tone;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> status = statusLines(shown);
    const std::vector<std::string> help = helpLines(shown);
    const std::vector<std::string> pick = pickLines(shown);
    // The faces drawn and culled (the last line at the top) are kept
    // longest, then the picked pixel's account (under the status), then the
    // hint (the first at the bottom), then the settings, then the keys.
    const auto rankOf = [&](int block, std::size_t i) {
        if (block == 1) {
            return 1;
        }
        if (block == 0) {
            return i + 1 == status.size() ? 0 : 2 * (2 + static_cast<int>(i));
        }
        return i == 0 ? 2 : 2 * (1 + static_cast<int>(status.size() + i));
    };
    std::vector<Logical> logical;
    const int available = width - 2 * overlayMargin;
    for (int block = 0; block < 3; ++block) {
        const std::vector<std::string>& lines = block == 0 ? status : block == 1 ? pick : help;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The first line of each block the brighter: the status white,
            // the picked pixel and the hint yellow.
            const OverlayLine::Tone tone = i > 0        ? OverlayLine::Tone::Plain
                                           : block == 0 ? OverlayLine::Tone::Bright
                                                        : OverlayLine::Tone::Hint;
            const std::string text = inOverlayFont(lines[i]);
            logical.push_back({block < 2, rankOf(block, i), tone, wrapped(text, available)});
            // An empty text wraps to nothing as well, and that is no reason to give up the
            // overlay.
            if (logical.back().lines.empty() && !text.empty()) {
                return {}; // not a character fits
            }
        }
    }
    // Lines a whole line spacing apart, the top block's lowest above the
    // bottom block's highest, the first baseline 18 pixels below the top
    // and the last 8 above the bottom: (height - 10) / 16 lines in all.
    const int room = std::max(0, (height - 10) / overlayLineHeight);
    const auto count = [&] {
        std::size_t n = 0;
        for (const Logical& l : logical) {
            n += l.lines.size();
        }
        return n;
    };
    // Counts wrapped lines but removes a logical line with all its pieces, so no sentence is left
    // half shown. The last one is not removed here; it is shortened below if it alone is too long.
    while (count() > static_cast<std::size_t>(room) && logical.size() > 1) {
        logical.erase(std::max_element(logical.begin(), logical.end(),
                                       [](const Logical& a, const Logical& b) { return a.rank < b.rank; }));
    }
    if (logical.size() == 1 && logical[0].lines.size() > static_cast<std::size_t>(room)) {
        logical[0].lines.resize(static_cast<std::size_t>(room));
    }
    std::vector<OverlayLine> out;
    int bottomLines = 0;
    for (const Logical& l : logical) {
        // Counted after the dropping, because the bottom block is placed upwards from the lower
        // margin and its height depends on what is left.
        bottomLines += l.top ? 0 : static_cast<int>(l.lines.size());
    }
    int top = 0, bottom = 0;
    for (const Logical& l : logical) {
        for (const std::string& text : l.lines) {
            // y grows upwards from the bottom of the window. With a height of 400, a spacing of 16
            // and a margin of 8, the top lines lie at 382, 366 and so on down, and three bottom
            // lines at 40, 24 and 8, the hint highest.
            const int y = l.top ? height - 18 - overlayLineHeight * top++
                                : overlayMargin + overlayLineHeight * (bottomLines - 1 - bottom++);
            out.push_back({overlayMargin, y, text, l.tone});
        }
    }
    return out;
}

// Null stands for the box, and is also the answer when the index does not fit the list. The mesh
// is only pointed to, so it must outlive the frames built with it.
const mesh::Mesh* Explorer::model() const
{
    return shownModel >= 0 && shownModel < static_cast<int>(models.size())
               ? models[static_cast<std::size_t>(shownModel)]
               : nullptr;
}

FrameParams Explorer::frame(int width, int height) const
{
    // The values are matched to FrameParams by position, so a change in its order must be made
    // here too; width and height, both int, would swap without an error. The angle is narrowed to
    // float only here, while the count of steps stays exact.
    return FrameParams{width,     height, static_cast<float>(angle()), settings, viewYaw,
                       viewPitch, layers, OutsideView::Inset,          model(),  pickedLine,
                       depthView};
}
