// The hidden-parts layer: what the depth test (or, without it, the draw
// order) hid: each part of a rim that lost, dotted in a colour of its own,
// and each part of a drawn face that another face covers, outlined dotted in
// the face's own colour.
#include <cstddef>
#include <vector>

#include "box.h"
#include "layer_draw.h"

namespace layer {

namespace {

// The signed area of a polygon: positive counter-clockwise.
double polygonArea(const std::vector<Point2>& p)
{
    double twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        twice += p[i][0] * p[(i + 1) % p.size()][1] - p[(i + 1) % p.size()][0] * p[i][1];
    }
    return twice / 2;
}

// The part of convex polygon `subject` inside convex quad `clipper`
// (Sutherland and Hodgman: one side of the clipper at a time).
std::vector<Point2> intersect(const std::array<Point2, 4>& subjectQuad, const std::array<Point2, 4>& clipper)
{
    std::vector<Point2> out(subjectQuad.begin(), subjectQuad.end());
    const double orient = signedArea(clipper) >= 0 ? 1 : -1;
    for (std::size_t i = 0; i < 4 && !out.empty(); ++i) {
        const Point2& a = clipper[i];
        const Point2& b = clipper[(i + 1) % 4];
        const auto side = [&](const Point2& p) {
            return orient * ((b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]));
        };
        std::vector<Point2> kept;
        for (std::size_t k = 0; k < out.size(); ++k) {
            const Point2& p = out[k];
            const Point2& q = out[(k + 1) % out.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) {
                kept.push_back(p);
            }
            if ((sp >= 0) != (sq >= 0)) {
                const double t = sp / (sp - sq);
                kept.push_back({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
            }
        }
        out = kept;
    }
    return out;
}

// Whether face f's plane holds the point: the faces lie in the planes
// x, y or z = +-10, so one coordinate is shared by all four corners.
bool inFacePlane(int f, const float* p)
{
    const float* const* c = box::faceQuads[f].corners;
    for (std::size_t k = 0; k < 3; ++k) {
        if (c[0][k] == c[1][k] && c[0][k] == c[2][k] && c[0][k] == c[3][k]) {
            return p[k] == c[0][k];
        }
    }
    return false;
}

// Edge r of the rims as the demo draws them: the top loop's four sides,
// then the bottom's.
std::array<const float*, 2> rimEdge(int r)
{
    const auto& loop = r < 4 ? box::topRim : box::bottomRim;
    return {loop[r % 4], loop[(r % 4 + 1) % 4]};
}

} // namespace

// What the depth test or the draw order hid. The box is convex: every other
// face and every rim lies on the inner side of a face's plane. So where face
// `by` overlaps one of them on the screen, `by` is the farther exactly while
// the eye sees its inner side, and it wins there under the reversed order
// exactly then, under the usual order exactly otherwise; with the depth test
// off, whatever is drawn later wins (faces in order, the rims last).
void hiddenParts(const FrameParams& frame, const FrameGeometry& geometry, LayerShapes* out)
{
    const FaceCorners& corners = geometry.boxCorners;
    // A face's corners run counter-clockwise on the screen while its inner
    // side is toward the eye; the other way round when it is flipped, or
    // when the box is mirrored.
    std::array<bool, 4> innerTowardEye{};
    const bool mirrored = frame.settings.mirror != Mirror::None;
    for (int f = 0; f < 4; ++f) {
        const auto i = static_cast<std::size_t>(f);
        innerTowardEye[i] = ((out->faces[i].screenArea > 0) != ((frame.settings.flip & (1u << f)) != 0)) != mirrored;
    }
    const auto wins = [&](int by, int drawnBefore) { // drawnBefore: the other face, or 4 for a rim
        switch (frame.settings.depth) {
        case DepthOrder::Reversed:
            return innerTowardEye[static_cast<std::size_t>(by)];
        case DepthOrder::Usual:
            return !innerTowardEye[static_cast<std::size_t>(by)];
        case DepthOrder::Off:
            return by > drawnBefore;
        }
        return false;
    };
    const auto shown = [&](int f) {
        const LayerShapes::Face& face = out->faces[static_cast<std::size_t>(f)];
        return !face.culled && !face.edgeOn;
    };
    for (int by = 0; by < 4; ++by) {
        if (!shown(by)) {
            continue;
        }
        const auto& cover = corners[static_cast<std::size_t>(by)];
        for (int f = 0; f < 4; ++f) {
            if (f == by || !shown(f) || !wins(by, f)) {
                continue;
            }
            const std::vector<Point2> part = intersect(corners[static_cast<std::size_t>(f)], cover);
            if (part.size() >= 3 && std::abs(polygonArea(part)) >= 1) {
                out->hiddenFaces.push_back({f, by, part});
            }
        }
        if (!wins(by, 4)) {
            continue;
        }
        for (int r = 0; r < 8; ++r) {
            const auto ends = rimEdge(r);
            if (inFacePlane(by, ends[0]) && inFacePlane(by, ends[1])) {
                continue; // the rim runs along this face's own edge
            }
            const auto& rim = geometry.boxRims[static_cast<std::size_t>(r / 4)];
            Point2 p = rim[static_cast<std::size_t>(r % 4)], q = rim[static_cast<std::size_t>((r % 4 + 1) % 4)];
            if (Shapes::clip(&p, &q, cover) && std::hypot(q[0] - p[0], q[1] - p[1]) >= 0.5) {
                out->hiddenRims.push_back({r, by, p[0], p[1], q[0], q[1]});
            }
        }
    }
}

// The hidden parts, dotted: rims in their own colour, faces in theirs.
void hiddenLayer(const LayerShapes& shapes, const Shapes& draw)
{
    for (const LayerShapes::HiddenFace& h : shapes.hiddenFaces) {
        const Rgb colour = rgb(box::faceQuads[h.face].colour);
        for (std::size_t i = 0; i < h.outline.size(); ++i) {
            draw.dotted(h.outline[i], h.outline[(i + 1) % h.outline.size()], colour);
        }
    }
    for (const LayerShapes::HiddenRim& h : shapes.hiddenRims) {
        // A black line of dots a pixel aside, so that they read on any face.
        const double length = std::hypot(h.x1 - h.x0, h.y1 - h.y0);
        const double ax = (h.y0 - h.y1) / length, ay = (h.x1 - h.x0) / length;
        draw.dotted({h.x0 + ax, h.y0 + ay}, {h.x1 + ax, h.y1 + ay}, {0, 0, 0});
        draw.dotted({h.x0, h.y0}, {h.x1, h.y1}, rgb(hiddenRimColour));
    }
}

} // namespace layer
