// One frame's geometry, worked out once from its parameters: the matrices,
// each face's corners in window pixels with their window depth, the side it
// shows, whether culling removes it and whether it is seen edge-on. The
// renderers, the layers, the words and the explorer's overlay all read this
// one value, so that what they draw and say cannot disagree.
//
// The faces are the box's four (top, bottom, front, right), each corner in
// the order issued (a flipped face's turned round), or a model's polygons in
// the order written, its points each once.
//
// GL's own rule decides the side: a face whose corners, as issued, run
// counter-clockwise on the screen shows its counter-clockwise side, which is
// its front side under a ccw front face and its back side under cw.
#ifndef QUELVOR_FRAME_GEOMETRY_H
#define QUELVOR_FRAME_GEOMETRY_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame_params.h"
#include "view.h"

// A face is seen edge-on when its plane holds the line of sight: its signed
// area on the screen is then zero but for rounding. Its corners reach the
// screen through single-precision matrices (GL's and these alike), each
// window coordinate off by a few units in the last place of the largest of
// them, which moves the area by up to about that much times the face's
// perimeter. So a face is edge-on while its area is at most edgeOnShare of
// its largest corner coordinate times its perimeter (both in pixels),
// whatever its size: a face merely small on the screen is not edge-on, GL
// still decides its side and draws or culls it. (Faces built edge-on at
// random angles, places and sizes down to a thousandth of a unit, in either
// projection and at window sides from 97 to 8192 pixels, came to at most
// 0.65 of 2^-24 times that product; this allows four times 2^-24.)
constexpr double edgeOnShare = 4.0 / 16777216.0;

struct ScreenArea {
    double area = 0;     // signed, in square pixels: > 0 counter-clockwise
    bool edgeOn = false; // zero but for rounding, as above
};

// The shoelace formula over `count` corners in window pixels, corner(i)
// giving the i-th as x, y (indexable), in the order issued.
template <typename CornerAt>
ScreenArea screenArea(std::size_t count, const CornerAt& corner)
{
    double twice = 0, largest = 0, perimeter = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& a = corner(i);
        const auto& b = corner((i + 1) % count);
        twice += a[0] * b[1] - b[0] * a[1];
        largest = std::max({largest, std::abs(a[0]), std::abs(a[1])});
        perimeter += std::abs(b[0] - a[0]) + std::abs(b[1] - a[1]); // at least the edge's length
    }
    ScreenArea out;
    out.area = twice / 2;
    out.edgeOn = std::abs(out.area) <= edgeOnShare * largest * perimeter;
    return out;
}

using WindowPoint = std::array<double, 2>; // x right, y up, in window pixels

struct FaceOnScreen {
    double screenArea = 0; // square pixels; positive while its corners run counter-clockwise
    bool edgeOn = false;   // its plane holds the line of sight: neither side shows
    bool frontShown = false;
    bool culled = false; // by the frame's culling and front-face settings (never an edge-on face)
};

struct FrameGeometry {
    FrameParams frame; // what it was made from

    // Model to eye space, and model to clip space as the fixed pipeline
    // composes it (projection * modelView).
    Mat4 modelView{};
    Mat4 matrix{};

    // The box's faces' corners, as issued, and their window depth (the
    // depth test's, in [0, 1] within the view volume); empty for a model.
    std::array<std::array<WindowPoint, 4>, 4> boxCorners{};
    std::array<std::array<double, 4>, 4> boxDepths{};
    // The box's rims, the top's corners then the bottom's, in the order of
    // box::topRim and box::bottomRim; likewise.
    std::array<std::array<WindowPoint, 4>, 2> boxRims{};
    std::array<std::array<double, 4>, 2> boxRimDepths{};

    // A model's points, each once, in window pixels and depth; empty for
    // the box.
    std::vector<WindowPoint> onScreen;
    std::vector<double> depths;

    // The box's four faces, or the model's polygons in the order written.
    std::vector<FaceOnScreen> faces;
    std::size_t drawn = 0, culled = 0, edgeOn = 0;
    std::size_t frontsDrawn = 0, backsDrawn = 0; // of the faces drawn
};

// The frame's geometry: of frame.model when it is set, else of the box.
FrameGeometry frameGeometry(const FrameParams& frame);

// How many frame geometries this process has made: each frame drawn and
// described should make one.
std::uint64_t frameGeometriesMade();

#endif
