// The winding layer: each face's corners numbered from 1 in the order GL
// takes them (the box's quads as GL forms them, a model's polygons as
// written), and a curved arrow that turns the way they run on the screen.
#include <cstddef>
#include <vector>

#include "layer_draw.h"

namespace layer {

namespace {

// Closer than labelGap pixels: two numbers side by side would read as one.
bool overlap(const LayerShapes::Label& a, const LayerShapes::Label& b)
{
    return a.x0 < b.x1 + labelGap && b.x0 < a.x1 + labelGap && a.y0 < b.y1 + labelGap && b.y0 < a.y1 + labelGap;
}

// Where a corner's number goes: inside its face, a quarter of the way from
// the corner to the centre; if that box would come near a number placed before,
// further along that way or nearer the corner, then anywhere round the
// corner, nearest first.
LayerShapes::Label placeLabel(const Point2& corner, const Point2& centre, double scale,
                              const std::vector<LayerShapes::Label>& placed)
{
    const auto free = [&](const LayerShapes::Label& l) {
        return std::none_of(placed.begin(), placed.end(), [&](const LayerShapes::Label& p) { return overlap(l, p); });
    };
    for (const double t : {0.25, 0.35, 0.15, 0.45, 0.55, 0.05, 0.65, 0.75}) {
        const LayerShapes::Label l =
            Shapes::labelAt({corner[0] + (centre[0] - corner[0]) * t, corner[1] + (centre[1] - corner[1]) * t}, scale);
        if (free(l)) {
            return l;
        }
    }
    const double step = 3 * scale;
    for (int ring = 1; ring < 60; ++ring) {
        for (int k = 0; k < 8 * ring; ++k) {
            const double a = 2 * pi * k / (8 * ring);
            const LayerShapes::Label l =
                Shapes::labelAt({corner[0] + ring * step * std::cos(a), corner[1] + ring * step * std::sin(a)}, scale);
            if (free(l)) {
                return l;
            }
        }
    }
    return Shapes::labelAt(corner, scale);
}

} // namespace

void windingMarks(const FrameParams& frame, const WindingFace& face, const Shapes& draw)
{
    LayerShapes& out = *draw.out;
    const double scale = std::max(2.0, std::round(std::min(frame.width, frame.height) / 200.0));
    // The outside view's inset is no place for a number either.
    std::vector<LayerShapes::Label> taken = out.labels;
    if ((frame.layers & layerOutside) != 0 && frame.outside == OutsideView::Inset) {
        const int side = insetSide(frame);
        taken.push_back({-1, -1, static_cast<double>(frame.width - side - 2),
                         static_cast<double>(frame.height - side - 2), static_cast<double>(frame.width),
                         static_cast<double>(frame.height)});
    }
    // Past nine corners only the first two are numbered: they show where
    // the order starts and which way it runs.
    const std::size_t n = face.corners.size();
    const std::size_t numbered = n <= 9 ? n : 2;
    for (std::size_t i = 0; i < numbered; ++i) {
        LayerShapes::Label l = placeLabel(face.corners[i], face.centre, scale, taken);
        taken.push_back(l);
        l.face = face.index;
        l.corner = static_cast<int>(i);
        out.labels.push_back(l);
        draw.digit(static_cast<int>(i) + 1, l, scale);
    }
    // Three quarters of a circle round the centre, the way the
    // corners run, with a head at its end.
    const double radius = std::max(8.0, std::sqrt(std::abs(face.screenArea)) * 0.15);
    const int turn = face.screenArea > 0 ? 1 : -1;
    const int steps = 18;
    Point2 previous{};
    for (int k = 0; k <= steps; ++k) {
        const double a = turn * 1.5 * pi * k / steps;
        const Point2 p = {face.centre[0] + radius * std::cos(a), face.centre[1] + radius * std::sin(a)};
        if (k > 0 && k < steps) {
            draw.line(previous, p, white);
        } else if (k == steps) {
            draw.arrow(previous, p, white, 7, true);
        }
        previous = p;
    }
}

void windingLayer(const FrameParams& frame, int f, const std::array<Point2, 4>& corners, const Shapes& draw)
{
    const LayerShapes::Face& face = draw.out->faces[static_cast<std::size_t>(f)];
    windingMarks(frame, {f, {corners.begin(), corners.end()}, {face.tail[0], face.tail[1]}, face.screenArea}, draw);
}

} // namespace layer
