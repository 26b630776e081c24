#include "model_frame.h"

#include <array>
#include <cmath>
#include <cstdint>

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
        if (e.polyline) {
            continue;
        }
        double twice = 0;
        for (std::uint32_t i = 0; i < e.count; ++i) {
            const auto& a = onScreen[m.corners[e.first + i]];
            const auto& b = onScreen[m.corners[e.first + (i + 1) % e.count]];
            twice += a[0] * b[1] - b[0] * a[1];
        }
        ModelFace face;
        face.screenArea = twice / 2;
        face.edgeOn = std::abs(face.screenArea) < edgeOnPixels;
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
