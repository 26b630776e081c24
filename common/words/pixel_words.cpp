#include "pixel_words.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mesh.h"

namespace {

struct NamedColour {
    pixel::Rgb8 rgb;
    const char* name;
};

// The box's colours, the sides' colours and the background, as an 8-bit
// framebuffer holds them (each within one step: 0.7 of 255 falls between).
const NamedColour named[] = {
    {{0, 0, 255}, "blue"},
    {{255, 178, 255}, "pink"},
    {{0, 255, 0}, "green"},
    {{255, 0, 255}, "magenta"},
    {{0, 114, 178}, "blue (front side)"},
    {{213, 94, 0}, "vermillion (back side)"},
    {{0, 0, 0}, "black"},
};

// "0.38", or as many more digits as tell it from `other`.
std::string number(double value, double other)
{
    char text[32];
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
    return f.fileLine > 0 ? f.name + " (line " + std::to_string(f.fileLine) + ")" : f.name;
}

// Why a culled face is culled: its corners' way round on the screen, the
// front face's, and so the side seen.
std::string whyCulled(const pixel::Fragment& f, const FrameGeometry& g)
{
    const FaceOnScreen& face = g.faces[static_cast<std::size_t>(f.face)];
    const Settings& s = g.frame.settings;
    const bool ccw = face.screenArea > 0;
    bool ownMirror = false;
    if (g.frame.model != nullptr) {
        std::size_t polygon = 0;
        for (const mesh::Element& e : g.frame.model->elements) {
            if (!e.polyline && polygon++ == static_cast<std::size_t>(f.face)) {
                ownMirror = e.mirrored;
                break;
            }
        }
    }
    const bool mirroredOnScreen = ownMirror != (s.mirror != Mirror::None);
    const bool frontCcw = (s.frontFace == FrontFace::Ccw) != frontFaceReversed(s, mirroredOnScreen);
    std::string why = std::string("on the screen its corners run ") + (ccw ? "counter-clockwise" : "clockwise") +
                      ", and the front face is " + (frontCcw ? "counter-clockwise" : "clockwise");
    if (frontFaceReversed(s, mirroredOnScreen)) {
        why += " for it (reversed while a mirrored object is drawn)";
    }
    return why + ", so you see its " + (f.front ? "front" : "back") + " side, and " +
           (s.culling == Culling::Front ? "front" : "back") + " faces are culled";
}

} // namespace

std::string colourName(const pixel::Rgb8& rgb)
{
    for (const NamedColour& c : named) {
        bool near = true;
        for (std::size_t i = 0; i < 3; ++i) {
            near = near && std::abs(static_cast<int>(rgb[i]) - static_cast<int>(c.rgb[i])) <= 1;
        }
        if (near) {
            return c.name;
        }
    }
    return "rgb(" + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " + std::to_string(rgb[2]) + ")";
}

std::vector<std::string> pixelSentences(const pixel::Account& a, const FrameGeometry& g)
{
    const bool box = g.frame.model == nullptr;
    std::vector<std::string> out = {"Pixel (" + std::to_string(a.x) + ", " + std::to_string(a.y) + "):"};
    if (a.fragments.empty()) {
        out.emplace_back("no face or line covers it, so it shows the black background.");
        return out;
    }
    pixel::Rgb8 now{0, 0, 0};
    bool written = false, cleared = true;
    int tested = 0;
    for (const pixel::Fragment& f : a.fragments) {
        std::string line = std::to_string(f.draw) + ". " + faceName(f, box) + " (" + colourName(f.rgb) + "): ";
        if (f.culled) {
            out.push_back(line + "culled: " + whyCulled(f, g) + ".");
            continue;
        }
        line += f.line ? "a line, never culled"
                       : std::string("drawn, its ") + (f.front ? "front" : "back") + " side faces you";
        if (f.test == pixel::Test::Off) {
            line += "; the depth test is off, so it is written whatever its depth (" + number(f.depth, f.depth) +
                    ") and the pixel turns " + colourName(f.rgb) + ".";
            now = f.rgb;
            written = true;
            out.push_back(line);
            continue;
        }
        ++tested;
        const std::string d = number(f.depth, f.held), h = number(f.held, f.depth);
        line.append("; depth ").append(d).append(", the buffer held ").append(h);
        line.append(cleared ? " (as cleared), " : ", ").append(d);
        if (f.test == pixel::Test::Pass) {
            line += " is less, so it passes and the pixel turns " + colourName(f.rgb) + ".";
            now = f.rgb;
            written = true;
            cleared = false;
        } else {
            line += " is not less, so it fails and the pixel stays " + colourName(now) + ".";
        }
        out.push_back(line);
    }
    std::string end;
    if (!written) {
        end = "Nothing was written, so the pixel shows the black background.";
    } else {
        const pixel::Fragment* shown = nullptr;
        for (const pixel::Fragment& f : a.fragments) {
            shown = f.draw == a.shownDraw ? &f : shown;
        }
        end = "In the end the pixel shows " + colourName(a.shown) + ", from " + std::to_string(a.shownDraw) +
              (shown != nullptr ? " (" + faceName(*shown, box) + ")" : std::string()) + ".";
    }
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
