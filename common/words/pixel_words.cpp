/*
 * Turns the record of one pixel's fragments into sentences. pixelSentences walks the fragments in
 * turn, names each one's face and colour, and either explains why it was culled or retells its
 * depth test. On the way it tracks the colour the pixel holds, whether anything was written and
 * whether the buffer still has its cleared depth; these feed the later sentences and the closing
 * one, so the fragments must come in the order drawn. Nothing is drawn or tested again here:
 * depths, results and the final draw number are taken from the account. pixelWords joins the same
 * sentences into one string.
 */
#include "pixel_words.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "mesh.h"
#include "obj.h"
#include "settings.h"

namespace {

// Where a fragment's colour comes from, and so what its colour is called:
// the box's own colours, the sides' (colour by sides), or a model's.
enum class Palette { Box, Sides, Model };

struct NamedColour {
    std::array<float, 3> colour;
    const char* name;
};

const NamedColour boxColours[] = {
    {{0.0f, 0.0f, 1.0f}, "blue"},
    {{1.0f, 0.7f, 1.0f}, "pink"},
    {{0.0f, 1.0f, 0.0f}, "green"},
    {{1.0f, 0.0f, 1.0f}, "magenta"},
};
// A model's faces without materials take the model palette's colours, in
// its order (obj::paletteColour), and its lines green.
const char* const paletteNames[] = {"orange", "sky blue",  "bluish green",   "yellow",
                                    "blue",   "vermilion", "reddish purple", "light grey"};

// The colour's name in that palette, as the framebuffer holds it (within
// one step); "black" for the background; else its numbers.
std::string colourName(const pixel::Rgb8& rgb, Palette palette)
{
    // Compares in the framebuffer's own bytes: the wanted colour is converted first, then each
    // channel may be one step off. Where the wanted byte is 178, a held 179 still matches and 180
    // does not.
    const auto near = [&](const std::array<float, 3>& c) {
        const pixel::Rgb8 held = pixel::toRgb8(c);
        for (std::size_t i = 0; i < 3; ++i) {
            if (std::abs(static_cast<int>(rgb[i]) - static_cast<int>(held[i])) > 1) {
                return false;
            }
        }
        return true;
    };
    // Tried before any palette, so the background's colour has the same name whichever palette
    // applies.
    if (near({0, 0, 0})) {
        return "black";
    }
    if (palette == Palette::Sides) {
        if (near({frontSideColour[0], frontSideColour[1], frontSideColour[2]})) {
            return "front-side blue";
        }
        if (near({backSideColour[0], backSideColour[1], backSideColour[2]})) {
            return "back-side vermillion";
        }
    }
    if (palette == Palette::Box || palette == Palette::Model) {
        // (A model's lines are green as the box's rims are.)
        for (const NamedColour& c : boxColours) {
            // For a model only the green entry counts, as its lines share it; the box's other
            // names must not be given to a model's faces.
            if ((palette == Palette::Box || std::string(c.name) == "green") && near(c.colour)) {
                return c.name;
            }
        }
    }
    if (palette == Palette::Model) {
        for (std::size_t n = 0; n < std::size(paletteNames); ++n) {
            const obj::Colour c = obj::paletteColour(n);
            if (near({c.r, c.g, c.b})) {
                return paletteNames[n];
            }
        }
    }
    // A colour between the named ones, such as smooth shading blends, ends here and is told by its
    // three bytes.
    return "rgb(" + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " + std::to_string(rgb[2]) + ")";
}

Palette paletteOf(const pixel::Fragment& f, const FrameGeometry& g)
{
    // Only faces have a side to be coloured by; a line keeps the palette of the box or the model
    // even in colour by sides.
    if (!f.line && g.frame.settings.colour == ColourBy::Sides) {
        return Palette::Sides;
    }
    return g.frame.model == nullptr ? Palette::Box : Palette::Model;
}

// "0.38", or as many more digits as tell it from `other`.
std::string number(double value, double other)
{
    char text[32];
    // Adds digits until the two values print differently: 0.381 beside 0.384 gives "0.38" for both
    // at two digits, so three are used. Equal values stop at two digits, and values that differ
    // only past the sixth print alike.
    for (int digits = 2; digits <= 6; ++digits) {
        std::snprintf(text, sizeof text, "%.*f", digits, value);
        char theirs[32];
        std::snprintf(theirs, sizeof theirs, "%.*f", digits, other);
        if (std::string(text) != theirs || value == other) {
            break;
        }
    }
    return text;
}

std::string faceName(const pixel::Fragment& f, bool box)
{
    if (box) {
        return f.name + (f.line ? "" : " face");
    }
    // A fileLine of 0 means that no line is known, and the name stands alone.
    return f.fileLine > 0 ? f.name + ", line " + std::to_string(f.fileLine) : f.name;
}

// Why a culled face is culled: its corners' way round on the screen, the
// front face's, and so the side seen.
std::string whyCulled(const pixel::Fragment& f, const FrameGeometry& g)
{
    const FaceOnScreen& face = g.faces[static_cast<std::size_t>(f.face)];
    const Settings& s = g.frame.settings;
    // The sign of the area on the screen gives the way round: positive is counter-clockwise.
    const bool ccw = face.screenArea > 0;
    bool ownMirror = false;
    if (g.frame.model != nullptr) {
        std::size_t polygon = 0;
        for (const mesh::Element& e : g.frame.model->elements) {
            // f.face counts polygons only. The && skips polylines before polygon++ runs, so a
            // polyline between two faces does not shift the count.
            if (!e.polyline && polygon++ == static_cast<std::size_t>(f.face)) {
                ownMirror = e.mirrored;
                break;
            }
        }
    }
    // Two mirrors cancel out: a mirrored element in a mirrored frame runs its original way round
    // again, hence "differs from" and not "or".
    const bool mirroredOnScreen = ownMirror != (s.mirror != Mirror::None);
    // The reversal swaps whichever way is set: with Cw set and reversed, false != true makes the
    // front face counter-clockwise.
    const bool frontCcw = (s.frontFace == FrontFace::Ccw) != frontFaceReversed(s, mirroredOnScreen);
    std::string why = std::string("on the screen its corners run ") + (ccw ? "counter-clockwise" : "clockwise") +
                      ", and the front face is " + (frontCcw ? "counter-clockwise" : "clockwise");
    if (frontFaceReversed(s, mirroredOnScreen)) {
        why += " for it (reversed while a mirrored object is drawn)";
    }
    // Called for culled fragments only, so culling is on here and whatever is not Front can be
    // worded as back.
    return why + ", so you see its " + (f.front ? "front" : "back") + " side, and " +
           (s.culling == Culling::Front ? "front" : "back") + " faces are culled";
}

} // namespace

std::vector<std::string> pixelSentences(const pixel::Account& a, const FrameGeometry& g)
{
    const bool box = g.frame.model == nullptr;
    std::vector<std::string> out = {"Pixel (" + std::to_string(a.x) + ", " + std::to_string(a.y) + "):"};
    if (a.fragments.empty()) {
        out.emplace_back("no face or line covers it, so it shows the black background.");
        return out;
    }
    std::string now = "black";
    bool written = false, cleared = true;
    int tested = 0;
    for (const pixel::Fragment& f : a.fragments) {
        const std::string colour = colourName(f.rgb, paletteOf(f, g));
        std::string line = std::to_string(f.draw) + ". " + faceName(f, box) + " (" + colour + "): ";
        if (f.culled) {
            out.push_back(line + "culled: " + whyCulled(f, g) + ".");
            continue;
        }
        line += f.line ? "a line, never culled"
                       : std::string("drawn, its ") + (f.front ? "front" : "back") + " side faces you";
        // With the test off no depth is compared, so the fragment is not counted in `tested` and
        // the closing words on depth are left out.
        if (f.test == pixel::Test::Off) {
            line += "; the depth test is off, so it is written whatever its depth (" + number(f.depth, f.depth) +
                    ") and the pixel turns " + colour + ".";
            now = colour;
            written = true;
            out.push_back(line);
            continue;
        }
        ++tested;
        // Each number is formatted against the other, so both get the same count of digits and the
        // reader can see which is less.
        const std::string d = number(f.depth, f.held), h = number(f.held, f.depth);
        line.append("; depth ").append(d).append(", the buffer held ").append(h);
        line.append(cleared ? " (as cleared), " : ", ").append(d);
        if (f.test == pixel::Test::Pass) {
            line += " is less, so it passes and the pixel turns " + colour + ".";
            now = colour;
            written = true;
            // Only a fragment that passes replaces the cleared depth. After a failed one the next
            // line still says "(as cleared)".
            cleared = false;
        } else {
            line += " is not less, so it fails and the pixel stays " + now + ".";
        }
        out.push_back(line);
    }
    std::string end;
    if (!written) {
        end = "Nothing was written, so the pixel shows the black background.";
    } else {
        const pixel::Fragment* shown = nullptr;
        // Finds the fragment with the final draw number, to name it. If none has that number, the
        // bracketed name is left out.
        for (const pixel::Fragment& f : a.fragments) {
            shown = f.draw == a.shownDraw ? &f : shown;
        }
        end = "In the end the pixel shows " + now + ", from " + std::to_string(a.shownDraw) +
              (shown != nullptr ? " (" + faceName(*shown, box) + ")" : std::string()) + ".";
    }
    // The rule about depth helps only where fragments competed, so it needs at least two tested
    // ones, passed or failed.
    if (tested >= 2) {
        end += g.frame.settings.depth == DepthOrder::Reversed
                   ? " The depth range is reversed: depth grows toward you, so the farther of two fragments has the "
                     "smaller depth, and the less-than test lets it win."
                   : " Depth grows away from you: the nearer of two fragments has the smaller depth, and the "
                     "less-than test lets it win.";
    }
    if (g.frame.layers != 0) {
        end += " (The layers are drawn over the picture; this is the picture under them.)";
    }
    out.push_back(end);
    return out;
}

std::string pixelWords(const pixel::Account& a, const FrameGeometry& g)
{
    std::string out;
    for (const std::string& s : pixelSentences(a, g)) {
        out += (out.empty() ? "" : " ") + s;
    }
    return out;
}
