// The wound-wrong layer, for a student's model: each face quelvor-winding
// would turn hatched in red while it is drawn, whichever side of it shows
// (outlined dashed in red while culling removes it), and each edge along
// which two neighbours run the same way drawn thick: red on a black band.
// A face picked by its line in the file is outlined thick in white.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "layer_draw.h"
#include "mesh.h"

namespace layer {

void woundWrongLayer(const FrameParams& frame, const FrameGeometry& faces, const Shapes& draw)
{
    const mesh::Mesh& m = *frame.model;
    const std::vector<Point2>& onScreen = faces.onScreen;
    const Rgb red = rgb(mistakeColour);
    const Rgb black = {0, 0, 0};
    // The edges first, so that the hatching reads over them.
    for (const auto& [a, b] : m.seams) {
        draw.band(onScreen[a], onScreen[b], seamWidth + 2, black);
        draw.band(onScreen[a], onScreen[b], seamWidth, red);
    }
    std::size_t k = 0; // the polygon's number
    for (const mesh::Element& e : m.elements) {
        if (e.polyline || m.turn.empty()) {
            continue;
        }
        const FaceOnScreen& face = faces.faces[k];
        if (m.turn[k++] && !face.edgeOn) {
            const auto at = [&](std::uint32_t i) {
                return onScreen[m.corners[e.first + i % e.count]];
            };
            if (face.culled) {
                // (A picked face's outline takes the place of its dashes.)
                for (std::uint32_t i = 0; i < e.count && e.line != frame.pickedLine; ++i) {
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
    // Last, so that nothing of this layer covers it: the face picked by its
    // line, on a black band, in lines side by side (lines are drawn over
    // every band, and these after the hatching and the dashes).
    const Rgb picked = rgb(pickedColour);
    for (const mesh::Element& e : m.elements) {
        if (e.polyline || e.line != frame.pickedLine) {
            continue;
        }
        for (std::uint32_t i = 0; i < e.count; ++i) {
            const Point2 a = onScreen[m.corners[e.first + i]];
            const Point2 b = onScreen[m.corners[e.first + (i + 1) % e.count]];
            draw.band(a, b, seamWidth + 2, black);
            const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
            if (length <= 0) {
                continue;
            }
            const double nx = -(b[1] - a[1]) / length, ny = (b[0] - a[0]) / length;
            for (double off = -(seamWidth - 1) / 2; off <= (seamWidth - 1) / 2; off += 1) {
                draw.line({a[0] + off * nx, a[1] + off * ny}, {b[0] + off * nx, b[1] + off * ny}, picked);
            }
        }
    }
}

} // namespace layer
