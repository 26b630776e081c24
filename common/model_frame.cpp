/*
 * Projects each of a model's points into window pixels once, then measures every polygon from
 * those projected corners. The signed area decides which side shows, the culling setting decides
 * whether that side is removed, and each polygon adds to just one of the counts edgeOn, culled and
 * drawn.
 */
#include "model_frame.h"

#include <array>
#include <cstddef>

#include "layers.h"
#include "mesh.h"
#include "view.h"

ModelFrame modelFrame(const FrameParams& frame)
{
    const mesh::Mesh& m = *frame.model;
    const Mat4 matrix = frameMatrix(frame);
    const bool ccwIsFront = frame.settings.frontFace == FrontFace::Ccw;
    // Every point once, then each polygon's corners from those.
    ModelFrame out;
    std::vector<std::array<double, 2>>& onScreen = out.onScreen;
    onScreen.reserve(m.points.size());
    for (const mesh::Point& p : m.points) {
        const auto w = toWindow(matrix, p.data(), frame.width, frame.height);
        onScreen.push_back({w[0], w[1]});
    }
    out.faces.reserve(m.polygons);
    for (const mesh::Element& e : m.elements) {
        // Polylines have no sides, so an index into out.faces counts polygons only, not elements.
        if (e.polyline) {
            continue;
        }
        const ScreenArea area = screenArea(
            e.count, [&](std::size_t i) -> const std::array<double, 2>& { return onScreen[m.corners[e.first + i]]; });
        ModelFace face;
        face.screenArea = area.area;
        face.edgeOn = area.edgeOn;
        // An area of -12 under a cw front gives false == false, so the front shows.
        face.frontShown = (face.screenArea > 0) == ccwIsFront;
        face.culled = !face.edgeOn && cullingRemoves(frame.settings.culling, face.frontShown);
        if (face.edgeOn) {
            ++out.edgeOn;
        } else if (face.culled) {
            ++out.culled;
        } else {
            ++out.drawn;
            ++(face.frontShown ? out.frontsDrawn : out.backsDrawn);
        }
        out.faces.push_back(face);
    }
    return out;
}
