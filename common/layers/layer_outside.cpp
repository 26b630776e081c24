// The outside layer: the box (or a student's model in its place) seen from
// a fixed viewpoint outside it, drawn faces filled and culled ones outlined, with the viewer's direction as an
// arrow (orthographic) or the eye as a point with the edges of its viewing
// pyramid (perspective).
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "box.h"
#include "layer_draw.h"
#include "mesh.h"

namespace layer {

// The inset: the box or the model turned by the demo (tilt and spin) but
// not by the student's view, seen from above and to the right of the
// viewer, who is drawn as an arrow along their direction of view.
void outsideLayer(const FrameParams& frame, const FrameGeometry* model, const Shapes& draw)
{
    LayerShapes& out = *draw.out;
    const bool alone = frame.outside == OutsideView::Alone;
    const int side = alone ? std::min(frame.width, frame.height) : insetSide(frame);
    out.insetSide = side;
    out.insetLeft = alone ? (frame.width - side) / 2 : frame.width - side;
    out.insetBottom = alone ? (frame.height - side) / 2 : frame.height - side;
    const Mat4 camera = multiply(rotationMatrix(insetPitch, 1, 0, 0), rotationMatrix(insetYaw, 0, 1, 0));
    const Mat4 scene = multiply(camera, turnMatrix(frame.angle, frame.settings.mirror));
    const double scale = side / insetUnits;
    const Point2 centre = {out.insetLeft + side / 2.0, out.insetBottom + side / 2.0};
    const auto project = [&](const Mat4& m, const std::array<double, 3>& p) {
        const double x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        const double y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        const double z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
        return std::array<double, 3>{centre[0] + scale * x, centre[1] + scale * y, z};
    };

    const Point2 lo = {static_cast<double>(out.insetLeft), static_cast<double>(out.insetBottom)};
    const Point2 hi = {lo[0] + side, lo[1] + side};
    draw.triangle(lo, {hi[0], lo[1]}, hi, {0.16f, 0.16f, 0.18f});
    draw.triangle(lo, hi, {lo[0], hi[1]}, {0.16f, 0.16f, 0.18f});
    const Rgb border = {0.6f, 0.6f, 0.6f};
    draw.line({lo[0] + 0.5, lo[1] + 0.5}, {lo[0] + 0.5, hi[1] - 0.5}, border);
    draw.line({lo[0] + 0.5, lo[1] + 0.5}, {hi[0] - 0.5, lo[1] + 0.5}, border);

    // Every face as its corners' places in the inset, its colour and
    // whether culling removed it: the box's four, or the model's polygons.
    struct InsetFace {
        std::uint32_t first, count; // into `corners`
        Rgb colour;
        bool culled;
        double depth = 0;
    };
    std::vector<std::array<double, 3>> points;
    std::vector<std::uint32_t> corners;
    std::vector<InsetFace> faces;
    if (model != nullptr) {
        const mesh::Mesh& m = *frame.model;
        points.reserve(m.points.size());
        for (const mesh::Point& p : m.points) {
            points.push_back(project(scene, {p[0], p[1], p[2]}));
        }
        corners = m.corners;
        std::size_t k = 0;
        for (const mesh::Element& e : m.elements) {
            if (!e.polyline) {
                faces.push_back({e.first, e.count, e.colour, model->faces[k++].culled});
            }
        }
    } else {
        for (std::uint32_t f = 0; f < 4; ++f) {
            for (const float* c : box::faceQuads[f].corners) {
                corners.push_back(static_cast<std::uint32_t>(points.size()));
                points.push_back(project(scene, {c[0], c[1], c[2]}));
            }
            faces.push_back({4 * f, 4, rgb(box::faceQuads[f].colour), out.faces[f].culled});
        }
    }
    // Farthest face first: drawn ones filled, culled ones outlined.
    for (InsetFace& face : faces) {
        for (std::uint32_t i = 0; i < face.count; ++i) {
            face.depth += points[corners[face.first + i]][2] / face.count;
        }
    }
    std::stable_sort(faces.begin(), faces.end(),
                     [](const InsetFace& a, const InsetFace& b) { return a.depth < b.depth; });
    for (const InsetFace& face : faces) {
        const auto at = [&](std::uint32_t i) {
            const auto& p = points[corners[face.first + i % face.count]];
            return Point2{p[0], p[1]};
        };
        if (face.culled) {
            for (std::uint32_t i = 0; i < face.count; ++i) {
                draw.line(at(i), at(i + 1), face.colour);
            }
        } else {
            for (std::uint32_t i = 1; i + 1 < face.count; ++i) { // a fan, as GL fills it
                draw.triangle(at(0), at(i), at(i + 1), face.colour);
            }
        }
    }

    if (frame.settings.projection == Projection::Perspective) {
        // The eye as a point where it is, and the four edges of its viewing
        // pyramid out to the far plane, cut at the inset's border.
        const Mat4 view = viewTurnMatrix(frame);
        const auto toScene = [&](double x, double y, double z) { // the view's axes, back in the scene
            return std::array<double, 3>{view[0] * x + view[1] * y + view[2] * z,
                                         view[4] * x + view[5] * y + view[6] * z,
                                         view[8] * x + view[9] * y + view[10] * z};
        };
        const auto eye = project(camera, eyeInScene(frame));
        const FrustumView v = frustumView(frame.width, frame.height);
        const double reach = farDistance / nearDistance; // near-plane extents out to the far plane
        const Rgb pyramid = {0.85f, 0.85f, 0.85f};
        for (const auto& [x, y] : {std::pair{v.left, v.bottom}, std::pair{v.right, v.bottom}, std::pair{v.right, v.top},
                                   std::pair{v.left, v.top}}) {
            const auto far = project(camera, toScene(x * reach, y * reach, eyeDistance - farDistance));
            Point2 a = {eye[0], eye[1]}, b = {far[0], far[1]};
            if (Shapes::clip(&a, &b, lo, hi)) {
                draw.line(a, b, pyramid);
            }
        }
        const double r = std::max(2.0, side / 60.0);
        draw.triangle({eye[0] - r, eye[1]}, {eye[0], eye[1] - r}, {eye[0] + r, eye[1]}, white);
        draw.triangle({eye[0] - r, eye[1]}, {eye[0] + r, eye[1]}, {eye[0], eye[1] + r}, white);
        return;
    }
    // The viewer looks along -z of the view; in the scene, before the
    // student's turn, that is the inverse (the transpose) of the turn
    // applied to (0, 0, -1).
    const Mat4 view = viewTurnMatrix(frame);
    const std::array<double, 3> look = {-view[2], -view[6], -view[10]};
    const auto from = project(camera, {-look[0] * viewerFrom, -look[1] * viewerFrom, -look[2] * viewerFrom});
    const auto to = project(camera, {-look[0] * viewerTo, -look[1] * viewerTo, -look[2] * viewerTo});
    draw.arrow({from[0], from[1]}, {to[0], to[1]}, white, 8, true);
}

} // namespace layer
