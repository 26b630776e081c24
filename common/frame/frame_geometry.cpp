#include "frame_geometry.h"

#include <atomic>

#include "box.h"
#include "mesh.h"

namespace {

std::atomic<std::uint64_t> made{0};

// The side shown and the verdict of a face from its corners on the screen,
// counted.
// `mirrored`: by a transform of the face's own (a mirror setting's comes on
// top of it, and two mirrors cancel).
template <typename CornerAt>
void judge(const FrameParams& frame, std::size_t count, const CornerAt& corner, bool edgeOnCulled, bool mirrored,
           FrameGeometry* out)
{
    const ScreenArea area = screenArea(count, corner);
    FaceOnScreen face;
    face.screenArea = area.area;
    face.edgeOn = area.edgeOn;
    const bool mirroredOnScreen = mirrored != (frame.settings.mirror != Mirror::None);
    face.frontShown = (face.screenArea > 0) == ccwShowsFront(frame.settings, mirroredOnScreen);
    face.culled = (edgeOnCulled || !face.edgeOn) && cullingRemoves(frame.settings.culling, face.frontShown);
    if (face.edgeOn) {
        ++out->edgeOn;
    } else if (face.culled) {
        ++out->culled;
    } else {
        ++out->drawn;
        ++(face.frontShown ? out->frontsDrawn : out->backsDrawn);
    }
    out->faces.push_back(face);
}

} // namespace

FrameGeometry frameGeometry(const FrameParams& frame)
{
    ++made;
    FrameGeometry out;
    out.frame = frame;
    out.modelView = modelViewMatrix(frame);
    out.matrix = frameMatrix(frame);
    if (frame.model == nullptr) {
        // The box's culled verdict is the sign's alone, as GL takes it, even
        // for a face seen edge-on (its layers mark it as such).
        out.faces.reserve(4);
        for (int f = 0; f < 4; ++f) {
            auto& corners = out.boxCorners[static_cast<std::size_t>(f)];
            for (std::size_t i = 0; i < 4; ++i) {
                const auto w = toWindow(out.matrix, box::issuedCorner(frame.settings.flip, f, static_cast<int>(i)),
                                        frame.width, frame.height);
                corners[i] = {w[0], w[1]};
                out.boxDepths[static_cast<std::size_t>(f)][i] = w[2];
            }
            judge(
                frame, 4, [&](std::size_t i) -> const WindowPoint& { return corners[i]; }, true, false, &out);
        }
        for (std::size_t r = 0; r < 2; ++r) {
            for (std::size_t i = 0; i < 4; ++i) {
                const auto w =
                    toWindow(out.matrix, (r == 0 ? box::topRim : box::bottomRim)[i], frame.width, frame.height);
                out.boxRims[r][i] = {w[0], w[1]};
                out.boxRimDepths[r][i] = w[2];
            }
        }
        return out;
    }
    // A model: every point once, then each polygon's corners from those.
    const mesh::Mesh& m = *frame.model;
    out.onScreen.reserve(m.points.size());
    out.depths.reserve(m.points.size());
    for (const mesh::Point& p : m.points) {
        const auto w = toWindow(out.matrix, p.data(), frame.width, frame.height);
        out.onScreen.push_back({w[0], w[1]});
        out.depths.push_back(w[2]);
    }
    out.faces.reserve(m.polygons);
    for (const mesh::Element& e : m.elements) {
        if (!e.polyline) {
            judge(
                frame, e.count,
                [&](std::size_t i) -> const WindowPoint& { return out.onScreen[m.corners[e.first + i]]; }, false,
                e.mirrored, &out);
        }
    }
    return out;
}

std::uint64_t frameGeometriesMade()
{
    return made;
}
