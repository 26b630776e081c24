// The wound-wrong layer, for a student's model: each face quelvor-winding
// would turn hatched in red while it is drawn, whichever side of it shows
// (outlined dashed in red while culling removes it), and each edge along
// which two neighbours run the same way drawn thick: red on a black band.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "layer_draw.h"
#include "mesh.h"
#include "model_frame.h"

namespace layer {

void woundWrongLayer(const FrameParams& frame, const Shapes& draw)
{
    const mesh::Mesh& m = *frame.model;
    const Mat4 matrix = frameMatrix(frame);
    std::vector<Point2> onScreen;
    onScreen.reserve(m.points.size());
    for (const mesh::Point& p : m.points) {
        const auto w = toWindow(matrix, p.data(), frame.width, frame.height);
        onScreen.push_back({w[0], w[1]});
    }
    const Rgb red = rgb(mistakeColour);
    const Rgb black = {0, 0, 0};
    // The edges first, so that the hatching reads over them.
    for (const auto& [a, b] : m.seams) {
        draw.band(onScreen[a], onScreen[b], seamWidth + 2, black);
        draw.band(onScreen[a], onScreen[b], seamWidth, red);
    }
    if (m.turn.empty()) {
        return;
    }
    const ModelFrame faces = modelFrame(frame);
    std::size_t k = 0; // the polygon's number
    for (const mesh::Element& e : m.elements) {
        if (e.polyline) {
            continue;
        }
        const ModelFace& face = faces.faces[k];
        if (m.turn[k++] && !face.edgeOn) {
            const auto at = [&](std::uint32_t i) {
                return onScreen[m.corners[e.first + i % e.count]];
            };
            if (face.culled) {
                for (std::uint32_t i = 0; i < e.count; ++i) {
                    draw.dashed(at(i), at(i + 1), red);
                }
            } else {
                // As GL fills it: a fan of triangles from its first corner.
                for (std::uint32_t i = 1; i + 1 < e.count; ++i) {
                    draw.hatch(std::array<Point2, 3>{at(0), at(i), at(i + 1)}, red);
                }
            }
        }
    }
}

} // namespace layer
