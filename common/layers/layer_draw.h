// What the layers share: window points and colours, the pen that turns
// lines, arrows, hatching and digits into the layers' lines and triangles,
// and the box's faces on the screen. Only the layers' own files include it.
#ifndef QUELVOR_LAYER_DRAW_H
#define QUELVOR_LAYER_DRAW_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "layers.h"
#include "view.h"

namespace layer {

using Point2 = std::array<double, 2>;
using Rgb = std::array<float, 3>;

constexpr Rgb white = {1, 1, 1};
constexpr Rgb labelBack = {0.1f, 0.1f, 0.1f};
constexpr double arrowUnits = 6; // the normal arrows' length in model units
constexpr double dashOn = 6;     // dashed lines: pixels drawn, then left out
constexpr double dashOff = 4;
constexpr double pi = 3.14159265358979323846;

inline Rgb rgb(const float* c)
{
    return {c[0], c[1], c[2]};
}

struct Shapes {
    LayerShapes* out;

    void line(const Point2& a, const Point2& b, const Rgb& c) const
    {
        out->lines.push_back({static_cast<float>(a[0]),
                              static_cast<float>(a[1]),
                              static_cast<float>(b[0]),
                              static_cast<float>(b[1]),
                              {c[0], c[1], c[2]}});
    }

    // A line broken into pieces `on` pixels long, `off` apart.
    void broken(const Point2& a, const Point2& b, const Rgb& c, double on, double off) const
    {
        const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
        for (double s = 0; s < length; s += on + off) {
            const double e = std::min(length, s + on);
            line({a[0] + (b[0] - a[0]) * s / length, a[1] + (b[1] - a[1]) * s / length},
                 {a[0] + (b[0] - a[0]) * e / length, a[1] + (b[1] - a[1]) * e / length}, c);
        }
    }

    void dashed(const Point2& a, const Point2& b, const Rgb& c) const { broken(a, b, c, dashOn, dashOff); }
    void dotted(const Point2& a, const Point2& b, const Rgb& c) const { broken(a, b, c, dotOn, dotOff); }

    void triangle(const Point2& a, const Point2& b, const Point2& c, const Rgb& colour) const
    {
        out->triangles.push_back({{static_cast<float>(a[0]), static_cast<float>(b[0]), static_cast<float>(c[0])},
                                  {static_cast<float>(a[1]), static_cast<float>(b[1]), static_cast<float>(c[1])},
                                  {colour[0], colour[1], colour[2]}});
    }

    // An arrow from a to b with a head of `size` pixels: filled, or open.
    void arrow(const Point2& a, const Point2& b, const Rgb& c, double size, bool solid) const
    {
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double length = std::hypot(dx, dy);
        if (length < 1) {
            // Seen end on: a small cross where it stands.
            line({b[0] - 3, b[1] - 3}, {b[0] + 3, b[1] + 3}, c);
            line({b[0] - 3, b[1] + 3}, {b[0] + 3, b[1] - 3}, c);
            return;
        }
        const double ux = dx / length, uy = dy / length;
        const double head = std::min(size, length * 0.6);
        const Point2 base = {b[0] - ux * head, b[1] - uy * head};
        const Point2 left = {base[0] - uy * head * 0.5, base[1] + ux * head * 0.5};
        const Point2 right = {base[0] + uy * head * 0.5, base[1] - ux * head * 0.5};
        if (solid) {
            line(a, base, c);
            triangle(b, left, right, c);
        } else {
            dashed(a, base, c);
            line(b, left, c);
            line(left, right, c);
            line(right, b, c);
        }
    }

    // The part of segment a-b inside the convex polygon, or inside the
    // rectangle lo-hi: false when none of it is.
    template <std::size_t N>
    static bool clip(Point2* a, Point2* b, const std::array<Point2, N>& polygon)
    {
        double area = 0;
        for (std::size_t i = 0; i < N; ++i) {
            area += polygon[i][0] * polygon[(i + 1) % N][1] - polygon[(i + 1) % N][0] * polygon[i][1];
        }
        const double orient = area >= 0 ? 1 : -1;
        double t0 = 0, t1 = 1;
        for (std::size_t i = 0; i < N; ++i) {
            const Point2& p = polygon[i];
            const Point2& q = polygon[(i + 1) % N];
            // Inside this side while `side` is not negative; it is affine along a-b.
            const auto side = [&](const Point2& x) {
                return orient * ((q[0] - p[0]) * (x[1] - p[1]) - (q[1] - p[1]) * (x[0] - p[0]));
            };
            const double fa = side(*a), fb = side(*b);
            if (fa < 0 && fb < 0) {
                return false;
            }
            if (fa < 0) {
                t0 = std::max(t0, fa / (fa - fb));
            } else if (fb < 0) {
                t1 = std::min(t1, fa / (fa - fb));
            }
        }
        if (t0 >= t1) {
            return false;
        }
        const Point2 from = *a, to = *b;
        *a = {from[0] + (to[0] - from[0]) * t0, from[1] + (to[1] - from[1]) * t0};
        *b = {from[0] + (to[0] - from[0]) * t1, from[1] + (to[1] - from[1]) * t1};
        return true;
    }

    static bool clip(Point2* a, Point2* b, const Point2& lo, const Point2& hi)
    {
        return clip(a, b, std::array<Point2, 4>{lo, Point2{hi[0], lo[1]}, hi, Point2{lo[0], hi[1]}});
    }

    // A line `width` pixels wide, as two triangles.
    void band(const Point2& a, const Point2& b, double width, const Rgb& c) const
    {
        const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
        if (length < 1e-9) {
            return;
        }
        const double nx = -(b[1] - a[1]) / length * width / 2, ny = (b[0] - a[0]) / length * width / 2;
        const Point2 a0 = {a[0] + nx, a[1] + ny}, a1 = {a[0] - nx, a[1] - ny};
        const Point2 b0 = {b[0] + nx, b[1] + ny}, b1 = {b[0] - nx, b[1] - ny};
        triangle(a0, a1, b1, c);
        triangle(a0, b1, b0, c);
    }

    // Parallel lines at 45 degrees over a convex polygon, hatchSpacing
    // apart, each with a black line beside it so that it reads on any
    // colour.
    template <std::size_t N>
    void hatch(const std::array<Point2, N>& quad, const Rgb& c) const
    {
        double lo = 1e300, hi = -1e300;
        for (const Point2& p : quad) {
            lo = std::min(lo, p[0] - p[1]);
            hi = std::max(hi, p[0] - p[1]);
        }
        // Lines x - y = k, k a whole multiple of the spacing (times the
        // square root of 2, so that the spacing is across the lines).
        const double step = hatchSpacing * std::sqrt(2.0);
        for (double k = std::ceil(lo / step) * step; k <= hi; k += step) {
            const double reach = 1e5;
            for (const double shift : {1.0, 0.0}) { // the black one a pixel across, then the colour
                Point2 a = {k + shift - reach, -reach}, b = {k + shift + reach, reach};
                if (clip(&a, &b, quad)) {
                    line(a, b, shift == 0 ? c : Rgb{0, 0, 0});
                }
            }
        }
    }

    // The digits 1 to 9 as strokes on a 4 x 6 pixel grid, times `scale`,
    // on a dark box so that they read on any colour. The box's edges lie on
    // whole pixels (every engine then fills the same pixels), the strokes on
    // pixel centres.
    void digit(int n, const LayerShapes::Label& box, double scale) const
    {
        static const double strokes[9][7][4] = {
            {{2, 0, 2, 6}, {1, 5, 2, 6}, {1, 0, 3, 0}},
            {{0, 5, 1, 6}, {1, 6, 3, 6}, {3, 6, 4, 5}, {4, 5, 0, 0}, {0, 0, 4, 0}},
            {{0, 6, 4, 6}, {4, 6, 2, 4}, {2, 4, 4, 2}, {4, 2, 3, 0}, {3, 0, 0, 0}},
            {{3, 0, 3, 6}, {3, 6, 0, 2}, {0, 2, 4, 2}},
            {{4, 6, 0, 6}, {0, 6, 0, 3}, {0, 3, 3, 3}, {3, 3, 4, 2}, {4, 2, 4, 1}, {4, 1, 3, 0}, {3, 0, 0, 0}},
            {{4, 6, 1, 6}, {1, 6, 0, 5}, {0, 5, 0, 0}, {0, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 0, 3}},
            {{0, 6, 4, 6}, {4, 6, 1, 0}},
            {{0, 0, 4, 0}, {4, 0, 4, 6}, {4, 6, 0, 6}, {0, 6, 0, 0}, {0, 3, 4, 3}},
            {{4, 3, 0, 3}, {0, 3, 0, 6}, {0, 6, 4, 6}, {4, 6, 4, 0}, {4, 0, 0, 0}},
        };
        const Point2 lo = {box.x0, box.y0}, hi = {box.x1, box.y1};
        triangle(lo, {hi[0], lo[1]}, hi, labelBack);
        triangle(lo, hi, {lo[0], hi[1]}, labelBack);
        const Point2 o = {box.x0 + labelPad(scale) + 0.5, box.y0 + labelPad(scale) + 0.5};
        for (const double* s : strokes[n - 1]) {
            if (s[0] != s[2] || s[1] != s[3]) {
                line({o[0] + s[0] * scale, o[1] + s[1] * scale}, {o[0] + s[2] * scale, o[1] + s[3] * scale}, white);
            }
        }
    }

    static double labelPad(double scale) { return 2 * scale; }

    // The box of a digit whose strokes are centred near `at`.
    static LayerShapes::Label labelAt(const Point2& at, double scale)
    {
        const double w = 4 * scale, h = 6 * scale, pad = labelPad(scale);
        const double x = std::floor(at[0] - w / 2) - pad, y = std::floor(at[1] - h / 2) - pad;
        return {-1, -1, x, y, x + w + 2 * pad + 1, y + h + 2 * pad + 1};
    }
};

// Each face's corners in window pixels, in the order issued (the frame's
// geometry has them), read by every layer.
using FaceCorners = std::array<std::array<Point2, 4>, 4>;

// The box's face verdicts as the layers report them (out->faces: area,
// culling, the normal arrow, the view-direction test), from the frame's
// geometry.
void faceVerdicts(const FrameParams& frame, const FrameGeometry& geometry, LayerShapes* out);

// The normal arrow of a face (its tail and tip): from its centre along the
// normal of its front side, arrowUnits long, in model space.
void placeArrow(const FrameParams& frame, const Mat4& m, const std::array<float, 3>& centre,
                const std::array<float, 3>& frontNormal, LayerShapes::Face* face);

// The side of the outside view's square inset, in pixels.
int insetSide(const FrameParams& frame);

// The quad's signed area: the shoelace formula.
double signedArea(const std::array<Point2, 4>& p);

// Which way the front side's normal runs from the normal of a face's
// counter-clockwise side in model space (+1 along it, -1 against it).
// `ownMirror`: the face is mirrored by a transform of its own, already in
// its points; the mirror setting is in the frame's matrices, where it turns
// the counter-clockwise side to the other side on the screen.
inline double frontNormalSign(const Settings& s, bool ownMirror)
{
    const bool matrixMirror = s.mirror != Mirror::None;
    return ccwShowsFront(s, ownMirror != matrixMirror) != matrixMirror ? 1 : -1;
}

// The view-direction test's idea of a front face (see layer_faces.cpp).
bool viewTestFront(const Mat4& modelView, const std::array<float, 3>& frontNormal);

// Each layer's marks for face f, in the order the face's marks are drawn.
void normalsLayer(int f, const std::array<Point2, 4>& corners, const Shapes& draw);
void viewTestLayer(int f, const std::array<Point2, 4>& corners, const Shapes& draw);
void windingLayer(const FrameParams& frame, int f, const std::array<Point2, 4>& corners, const Shapes& draw);

// What the winding layer numbers: a face's corners in the order GL takes
// them and its centre, in window pixels, and its signed area there.
struct WindingFace {
    int index; // the box's face, or the model's polygon in the order written
    std::vector<Point2> corners;
    Point2 centre;
    double screenArea;
};
void windingMarks(const FrameParams& frame, const WindingFace& face, const Shapes& draw);

// What the depth test or the draw order hid (out->hiddenRims and
// hiddenFaces), and those parts dotted.
void hiddenParts(const FrameParams& frame, const FrameGeometry& geometry, LayerShapes* out);
void hiddenLayer(const LayerShapes& shapes, const Shapes& draw);

// The outside view, in its inset or alone in the frame: of the box, or of
// the frame's model (its verdicts in `model`).
void outsideLayer(const FrameParams& frame, const FrameGeometry* model, const Shapes& draw);

// A model's faces quelvor-winding would turn, and the edges where
// neighbours disagree (frame.model).
void woundWrongLayer(const FrameParams& frame, const FrameGeometry& faces, const Shapes& draw);

// The normals, view-test and winding layers over a model (frame.model).
void modelLayers(const FrameParams& frame, const FrameGeometry& faces, const Shapes& draw);

} // namespace layer

#endif
