#include "explorer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "describe.h"
#include "layers.h"
#include "mesh.h"
#include "model_frame.h"
#include "options.h"

namespace {

constexpr long quartersPerTurn = 1440;

// The faces quelvor-winding would turn, counted: "6 faces wound wrong";
// those of closed parts wound inward as a whole agree with every
// neighbour, and are named so.
std::string woundWrongCount(const mesh::Mesh& m)
{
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

long wrap(long q)
{
    q %= quartersPerTurn;
    return q < 0 ? q + quartersPerTurn : q;
}

} // namespace

void Explorer::start(double degrees, bool startPaused, double nowMs)
{
    quarters = wrap(static_cast<long>(std::floor(reduceAngle(degrees) / step)));
    paused = startPaused;
    rebase(nowMs);
}

void Explorer::rebase(double nowMs)
{
    anchorMs_ = nowMs;
    anchorQuarters_ = quarters;
}

void Explorer::advance(double nowMs)
{
    if (paused) {
        return;
    }
    // Counted from the last change, never added up frame by frame: the
    // angle at a moment does not depend on how often frames were drawn.
    const double elapsed = std::max(0.0, nowMs - anchorMs_) / 1000.0;
    const auto steps = static_cast<long>(std::floor(rate * elapsed / step));
    quarters = wrap(anchorQuarters_ + steps % quartersPerTurn);
}

double Explorer::msToNextStep(double nowMs) const
{
    if (paused) {
        return -1;
    }
    const double elapsed = std::max(0.0, nowMs - anchorMs_) / 1000.0;
    const double done = std::floor(rate * elapsed / step);
    return ((done + 1) * step / rate - elapsed) * 1000.0;
}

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

bool Explorer::key(unsigned char key, double nowMs)
{
    switch (key) {
    case ' ':
        advance(nowMs);
        paused = !paused;
        rebase(nowMs);
        return true;
    case '+':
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
    case 'h':
        overlay = !overlay;
        return true;
    case 'n':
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
    case '1':
    case '2':
    case '3':
    case '4':
        settings.flip ^= 1u << (key - '1'); // top, bottom, front, right
        return true;
    case 'r':
        // Back to the demo's picture at 0 degrees; paused or running, the
        // overlay and the renderer stay as the student left them.
        settings = Settings();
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
    if (const mesh::Mesh* m = model()) {
        return modelHint(*m);
    }
    if ((layers & layerViewTest) != 0) {
        return viewTestHint("right at this angle; turn the box");
    }
    if ((layers & layerHidden) != 0) {
        const LayerShapes shapes = layerShapes(frame(400, 400));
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
    if (settings.flip != 0) {
        return flipHint();
    }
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
    if (settings.frontFace == FrontFace::Cw) {
        return "front culling and a cw front face: the demo again";
    }
    if (settings.projection == Projection::Perspective) {
        return "perspective: v shows where the view-direction test fails";
    }
    return "the demo: only inner sides; the farther fragment wins";
}

std::string Explorer::viewTestHint(const char* rightInPerspective) const
{
    // What the layer marks comes first: it changes with the angle.
    std::string mistakes = viewTestMistakes(frame(400, 400));
    if (!mistakes.empty()) {
        return mistakes;
    }
    return settings.projection == Projection::Ortho ? "ortho: the view-direction test is always right here"
                                                    : std::string("view-direction test: ") + rightInPerspective;
}

std::string Explorer::flipHint() const
{
    std::vector<std::string> flipped;
    for (unsigned f = 0; f < 4; ++f) {
        if ((settings.flip & (1u << f)) != 0) {
            flipped.emplace_back(filledFaceNames[f]);
        }
    }
    const std::string names = listInWords(flipped);
    const bool demoCulling = settings.culling == Culling::Back && settings.frontFace == FrontFace::Ccw;
    if (flipped.size() == 1) {
        return "the " + names + " face is wound the other way" +
               (demoCulling ? ": culling now shows its outer side" : " round");
    }
    return "the " + names + " faces are wound the other way" +
           (demoCulling ? ": culling now shows their outer sides" : " round");
}

std::string Explorer::modelHint(const mesh::Mesh& m) const
{
    const ModelFrame mf = modelFrame(frame(400, 400));
    const std::string count = std::to_string(m.woundWrong) + (m.woundWrong == 1 ? " face" : " faces");
    if ((layers & layerWoundWrong) != 0) {
        if (m.woundWrong == 0 && m.seams.empty()) {
            return "x: every face agrees with its neighbours";
        }
        // The lines of the file, the first few; and how many are culled now.
        std::string lines;
        std::size_t listed = 0, culled = 0, k = 0;
        for (const mesh::Element& e : m.elements) {
            if (e.polyline) {
                continue;
            }
            if (m.turn[k]) {
                if (listed < 3) {
                    lines += (listed == 0 ? "" : ", ") + std::to_string(e.line);
                }
                ++listed;
                culled += mf.faces[k].culled ? 1 : 0;
            }
            ++k;
        }
        if (m.woundWrong == 0) {
            return "x: thick where neighbours disagree (one-sided: nothing to turn)";
        }
        return "x: " + woundWrongCount(m) + " (line" + (listed == 1 ? " " : "s ") + lines +
               (listed > 3 ? ", ..." : "") + "), " + std::to_string(culled) + " culled now";
    }
    if ((layers & layerViewTest) != 0) {
        return viewTestHint("right on every face; turn the model");
    }
    if ((layers & layerHidden) != 0) {
        return "e shows the box only: the hidden parts are worked out for its convex shape";
    }
    if ((layers & layerWinding) != 0) {
        const std::size_t faces = mf.faces.size();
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
        if (mf.faces.size() <= modelArrowsKept) {
            return "n: each face's front normal; culled faces dashed";
        }
        return std::string("n: front normals of a share of the faces") +
               (m.woundWrong == 0 ? "" : " and of each one wound wrong") + "; culled faces dashed";
    }
    const std::string shown =
        std::to_string(mf.frontsDrawn) + " front and " + std::to_string(mf.backsDrawn) +
        (settings.colour == ColourBy::Sides ? " back sides shown (blue, vermillion)" : " back sides shown");
    return m.woundWrong == 0 ? shown + "; c and f change which" : shown + "; x marks " + woundWrongCount(m);
}

std::string Explorer::facesLine() const
{
    if (const mesh::Mesh* m = model()) {
        const ModelFrame mf = modelFrame(frame(400, 400));
        const std::uint32_t against = m->woundWrong - m->woundInward;
        const std::string inward = std::to_string(m->woundInward) + " wound inward";
        return "model " + m->name + ": " + std::to_string(mf.faces.size()) + " faces, " + std::to_string(mf.drawn) +
               " drawn, " + std::to_string(mf.culled) + " culled, " +
               (m->woundInward == 0 ? std::to_string(against) + " wound wrong"
                : against == 0      ? inward
                                    : std::to_string(m->woundWrong) + " wound wrong (" + inward + ")");
    }
    const FrameDescription d = describeFrame(frame(400, 400));
    const auto names = [](const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& n : list) {
            text += (text.empty() ? "" : ", ") + n;
        }
        return text.empty() ? std::string("none") : text;
    };
    return "drawn: " + names(d.drawn) + "    culled: " + names(d.culled);
}

std::vector<std::string> Explorer::statusLines() const
{
    char status[96];
    if (paused) {
        std::snprintf(status, sizeof status, "%.2f deg, paused", angle());
    } else {
        std::snprintf(status, sizeof status, "%.2f deg, %g deg/s", angle(), rate);
    }
    return {std::string(status) + "    g renderer " + settingName(renderer),
            std::string("c culling ") + settingName(settings.culling) + "    f front face " +
                settingName(settings.frontFace) + "    p " + settingName(settings.projection),
            std::string("d depth ") + settingName(settings.depth) + "    s shading " + settingName(settings.shading) +
                "    1-4 flip " + flipNames(settings.flip),
            facesLine()};
}

std::vector<std::string> Explorer::helpLines() const
{
    return {hint(), "space pause, arrows turn, +/- rate, g renderer, 1-4 flip, b sides",
            std::string(models.empty() ? "n w o v e layers, drag, r reset, h hide, "
                                       : "n w o v e x layers, drag, r reset, h hide, m model, ") +
                "q quit"};
}

const mesh::Mesh* Explorer::model() const
{
    return shownModel >= 0 && shownModel < static_cast<int>(models.size())
               ? models[static_cast<std::size_t>(shownModel)]
               : nullptr;
}

FrameParams Explorer::frame(int width, int height) const
{
    return FrameParams{width,     height, static_cast<float>(angle()), settings, viewYaw,
                       viewPitch, layers, OutsideView::Inset,          model(),  pickedLine};
}
