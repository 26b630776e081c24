// The layers' shapes, in window pixels.
#include "layers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "box.h"
#include "view.h"

namespace {

using Point2 = std::array<double, 2>;
using Rgb = std::array<float, 3>;

constexpr Rgb white = {1, 1, 1};
constexpr Rgb labelBack = {0.1f, 0.1f, 0.1f};
constexpr double arrowUnits = 6; // the normal arrows' length in model units
constexpr double dashOn = 6;     // dashed lines: pixels drawn, then left out
constexpr double dashOff = 4;
constexpr double pi = 3.14159265358979323846;

Rgb rgb(const float* c)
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

    // Parallel lines at 45 degrees over a convex quad, hatchSpacing apart,
    // each with a black line beside it so that it reads on any colour.
    void hatch(const std::array<Point2, 4>& quad, const Rgb& c) const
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

    // The digits 1 to 4 as strokes on a 4 x 6 pixel grid, times `scale`,
    // on a dark box so that they read on any colour. The box's edges lie on
    // whole pixels (every engine then fills the same pixels), the strokes on
    // pixel centres.
    void digit(int n, const LayerShapes::Label& box, double scale) const
    {
        static const double strokes[4][5][4] = {
            {{2, 0, 2, 6}, {1, 5, 2, 6}, {1, 0, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
            {{0, 5, 1, 6}, {1, 6, 3, 6}, {3, 6, 4, 5}, {4, 5, 0, 0}, {0, 0, 4, 0}},
            {{0, 6, 4, 6}, {4, 6, 2, 4}, {2, 4, 4, 2}, {4, 2, 3, 0}, {3, 0, 0, 0}},
            {{3, 0, 3, 6}, {3, 6, 0, 2}, {0, 2, 4, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}},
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

// The side of the outside view's square inset, in pixels.
int insetSide(const FrameParams& frame)
{
    return std::min(frame.width, frame.height) * insetShareTwelfths / 12;
}

bool overlap(const LayerShapes::Label& a, const LayerShapes::Label& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Where a corner's number goes: inside its face, a quarter of the way from
// the corner to the centre; if that box would cover a number placed before,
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

// Corner i of face f in the order it is issued: turned round when the face
// is flipped.
const float* issuedCorner(unsigned flip, int f, int i)
{
    return box::faceQuads[f].corners[(flip & (1u << f)) != 0 ? box::flippedCorner(i) : i];
}

// The corners of face f in window pixels, in the order issued.
std::array<Point2, 4> screenCorners(const Mat4& m, const FrameParams& frame, int f)
{
    std::array<Point2, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto w =
            toWindow(m, issuedCorner(frame.settings.flip, f, static_cast<int>(i)), frame.width, frame.height);
        out[i] = {w[0], w[1]};
    }
    return out;
}

// The quad's signed area: the shoelace formula.
double signedArea(const std::array<Point2, 4>& p)
{
    double twice = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point2& a = p[i];
        const Point2& b = p[(i + 1) % 4];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return twice / 2;
}

// The normal of a quad's counter-clockwise side as issued, in model space.
std::array<float, 3> ccwNormal(unsigned flip, int f)
{
    const float* c[3] = {issuedCorner(flip, f, 0), issuedCorner(flip, f, 1), issuedCorner(flip, f, 2)};
    const double u[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const double v[3] = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return {static_cast<float>(n[0] / length), static_cast<float>(n[1] / length), static_cast<float>(n[2] / length)};
}

std::array<float, 3> centreOf(int f)
{
    std::array<float, 3> c{};
    for (const float* corner : box::faceQuads[f].corners) {
        for (std::size_t k = 0; k < 3; ++k) {
            c[k] += corner[k] / 4;
        }
    }
    return c;
}

// The view-direction test's idea of a front face: its front normal, turned
// into eye space, points toward the viewer's side of the view direction
// (positive z), as if the eye were infinitely far away along the view axis.
bool viewTestFront(const Mat4& modelView, const std::array<float, 3>& frontNormal)
{
    return modelView[2] * frontNormal[0] + modelView[6] * frontNormal[1] + modelView[10] * frontNormal[2] > 0;
}

// The face layers: which faces culling removed, the normals and the winding.
void faceLayers(const FrameParams& frame, const Mat4& m, const Shapes& draw)
{
    LayerShapes& out = *draw.out;
    const bool ccwIsFront = frame.settings.frontFace == FrontFace::Ccw;
    const Mat4 modelView = modelViewMatrix(frame);
    for (int f = 0; f < 4; ++f) {
        LayerShapes::Face& face = out.faces[static_cast<std::size_t>(f)];
        const std::array<Point2, 4> corners = screenCorners(m, frame, f);
        // The front side's normal: the counter-clockwise side's under a ccw
        // front face, the other one under cw.
        const std::array<float, 3> n = ccwNormal(frame.settings.flip, f);
        const float sign = ccwIsFront ? 1.0f : -1.0f;
        const std::array<float, 3> frontNormal = {sign * n[0], sign * n[1], sign * n[2]};

        // GL's rule: the sign of the area on the screen makes the quad a
        // front or a back face; culling removes the side it names.
        face.screenArea = signedArea(corners);
        const bool front = (face.screenArea > 0) == ccwIsFront;
        face.culled = cullingRemoves(frame.settings.culling, front);
        face.turn = face.screenArea > 0 ? 1 : -1;
        face.viewTestCulled = cullingRemoves(frame.settings.culling, viewTestFront(modelView, frontNormal));

        const std::array<float, 3> c = centreOf(f);
        const float tipModel[3] = {c[0] + sign * n[0] * static_cast<float>(arrowUnits),
                                   c[1] + sign * n[1] * static_cast<float>(arrowUnits),
                                   c[2] + sign * n[2] * static_cast<float>(arrowUnits)};
        const float tailModel[3] = {c[0], c[1], c[2]};
        const auto tail = toWindow(m, tailModel, frame.width, frame.height);
        const auto tip = toWindow(m, tipModel, frame.width, frame.height);
        face.tail[0] = tail[0];
        face.tail[1] = tail[1];
        face.tip[0] = tip[0];
        face.tip[1] = tip[1];
        face.towardViewer = front;

        const Rgb colour = rgb(box::faceQuads[f].colour);
        if ((frame.layers & layerNormals) != 0) {
            if (face.culled) {
                for (std::size_t i = 0; i < 4; ++i) {
                    draw.dashed(corners[i], corners[(i + 1) % 4], colour);
                }
            }
            draw.arrow({tail[0], tail[1]}, {tip[0], tip[1]}, rgb(arrowColour), 9, face.towardViewer);
        }
        if ((frame.layers & layerViewTest) != 0 && face.viewTestCulled != face.culled &&
            std::abs(face.screenArea) >= edgeOnPixels) {
            if (face.culled) {
                // Kept by the wrong test: outlined, the outline doubled
                // inward so that it reads over the rims.
                const Point2 centre = {tail[0], tail[1]};
                for (const double inset : {0.0, 1.5}) {
                    std::array<Point2, 4> q = corners;
                    for (Point2& p : q) {
                        const double d = std::hypot(centre[0] - p[0], centre[1] - p[1]);
                        if (d > 0) {
                            p = {p[0] + (centre[0] - p[0]) * inset / d, p[1] + (centre[1] - p[1]) * inset / d};
                        }
                    }
                    for (std::size_t i = 0; i < 4; ++i) {
                        draw.line(q[i], q[(i + 1) % 4], rgb(mistakeColour));
                    }
                }
            } else {
                draw.hatch(corners, rgb(mistakeColour)); // culled by the wrong test
            }
        }
        if ((frame.layers & layerWinding) != 0) {
            const double scale = std::max(2.0, std::round(std::min(frame.width, frame.height) / 200.0));
            // The outside view's inset is no place for a number either.
            std::vector<LayerShapes::Label> taken = out.labels;
            if ((frame.layers & layerOutside) != 0 && frame.outside == OutsideView::Inset) {
                const int side = insetSide(frame);
                taken.push_back({-1, -1, static_cast<double>(frame.width - side - 2),
                                 static_cast<double>(frame.height - side - 2), static_cast<double>(frame.width),
                                 static_cast<double>(frame.height)});
            }
            for (std::size_t i = 0; i < 4; ++i) {
                LayerShapes::Label l = placeLabel(corners[i], {tail[0], tail[1]}, scale, taken);
                taken.push_back(l);
                l.face = f;
                l.corner = static_cast<int>(i);
                out.labels.push_back(l);
                draw.digit(static_cast<int>(i) + 1, l, scale);
            }
            // Three quarters of a circle round the centre, the way the
            // corners run, with a head at its end.
            const double radius = std::max(8.0, std::sqrt(std::abs(face.screenArea)) * 0.15);
            const int steps = 18;
            Point2 previous{};
            for (int k = 0; k <= steps; ++k) {
                const double a = face.turn * 1.5 * pi * k / steps;
                const Point2 p = {tail[0] + radius * std::cos(a), tail[1] + radius * std::sin(a)};
                if (k > 0 && k < steps) {
                    draw.line(previous, p, white);
                } else if (k == steps) {
                    draw.arrow(previous, p, white, 7, true);
                }
                previous = p;
            }
        }
    }
}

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

// What the depth test or the draw order hid. The box is convex: every other
// face and every rim lies on the inner side of a face's plane. So where face
// `by` overlaps one of them on the screen, `by` is the farther exactly while
// the eye sees its inner side, and it wins there under the reversed order
// exactly then, under the usual order exactly otherwise; with the depth test
// off, whatever is drawn later wins (faces in order, the rims last).
void hiddenParts(const FrameParams& frame, const Mat4& m, LayerShapes* out)
{
    std::array<std::array<Point2, 4>, 4> corners{};
    std::array<bool, 4> innerTowardEye{};
    for (int f = 0; f < 4; ++f) {
        const auto i = static_cast<std::size_t>(f);
        corners[i] = screenCorners(m, frame, f);
        innerTowardEye[i] = (out->faces[i].screenArea > 0) != ((frame.settings.flip & (1u << f)) != 0);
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
        return !face.culled && std::abs(face.screenArea) >= edgeOnPixels;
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
            const auto a = toWindow(m, ends[0], frame.width, frame.height);
            const auto b = toWindow(m, ends[1], frame.width, frame.height);
            Point2 p = {a[0], a[1]}, q = {b[0], b[1]};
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

// The inset: the box turned by the demo (tilt and spin) but not by the
// student's view, seen from above and to the right of the viewer, who is
// drawn as an arrow along their direction of view.
void outsideLayer(const FrameParams& frame, const Shapes& draw)
{
    LayerShapes& out = *draw.out;
    const bool alone = frame.outside == OutsideView::Alone;
    const int side = alone ? std::min(frame.width, frame.height) : insetSide(frame);
    out.insetSide = side;
    out.insetLeft = alone ? (frame.width - side) / 2 : frame.width - side;
    out.insetBottom = alone ? (frame.height - side) / 2 : frame.height - side;
    const Mat4 camera = multiply(rotationMatrix(insetPitch, 1, 0, 0), rotationMatrix(insetYaw, 0, 1, 0));
    const Mat4 scene = multiply(camera, turnMatrix(frame.angle));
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

    // Farthest face first: drawn ones filled, culled ones outlined.
    std::array<std::pair<double, int>, 4> order{};
    std::array<std::array<Point2, 4>, 4> corners{};
    for (int f = 0; f < 4; ++f) {
        double depth = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const float* c = box::faceQuads[f].corners[i];
            const auto p = project(scene, {c[0], c[1], c[2]});
            corners[static_cast<std::size_t>(f)][i] = {p[0], p[1]};
            depth += p[2];
        }
        order[static_cast<std::size_t>(f)] = {depth, f};
    }
    std::sort(order.begin(), order.end());
    for (const auto& [depth, f] : order) {
        const auto& q = corners[static_cast<std::size_t>(f)];
        const Rgb colour = rgb(box::faceQuads[f].colour);
        if (out.faces[static_cast<std::size_t>(f)].culled) {
            for (std::size_t i = 0; i < 4; ++i) {
                draw.line(q[i], q[(i + 1) % 4], colour);
            }
        } else {
            draw.triangle(q[0], q[1], q[2], colour);
            draw.triangle(q[0], q[2], q[3], colour);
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

// Distance from (x, y) to the segment a-b.
double distance(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

} // namespace

LayerShapes layerShapes(const FrameParams& frame)
{
    LayerShapes out;
    const Shapes draw{&out};
    const Mat4 m = frameMatrix(frame);
    if (frame.outside == OutsideView::Alone) {
        // The faces' verdicts, for the outside view to fill and outline
        // them, with nothing else drawn.
        FrameParams bare = frame;
        bare.layers = 0;
        faceLayers(bare, m, draw);
        outsideLayer(frame, draw);
        return out;
    }
    faceLayers(frame, m, draw);
    hiddenParts(frame, m, &out);
    if ((frame.layers & layerHidden) != 0) {
        hiddenLayer(out, draw);
    }
    if ((frame.layers & layerOutside) != 0 && frame.outside == OutsideView::Inset) {
        outsideLayer(frame, draw);
    }
    return out;
}

std::string viewTestMistakes(const FrameParams& frame)
{
    FrameParams bare = frame;
    bare.layers = 0; // the faces' verdicts alone
    const LayerShapes shapes = layerShapes(bare);
    std::vector<std::string> names[2]; // wrongly culled, wrongly kept
    for (int f = 0; f < 4; ++f) {
        const LayerShapes::Face& face = shapes.faces[static_cast<std::size_t>(f)];
        if (face.viewTestCulled == face.culled || std::abs(face.screenArea) < edgeOnPixels) {
            continue;
        }
        names[face.viewTestCulled ? 0 : 1].emplace_back(box::faceQuads[f].name);
    }
    std::string text;
    for (int k = 0; k < 2; ++k) {
        if (!names[k].empty()) {
            text += std::string(text.empty() ? "the view-direction test would wrongly " : "; and wrongly ") +
                    (k == 0 ? "cull the " : "keep the ") + listInWords(names[k]) +
                    (names[k].size() > 1 ? " faces" : " face");
        }
    }
    return text.empty() ? text : text + " here";
}

std::vector<bool> LayerShapes::mask(int width, int height) const
{
    std::vector<bool> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), false);
    const auto mark = [&](double x0, double y0, double x1, double y1, const Line* l) {
        for (int y = std::max(0, static_cast<int>(std::floor(y0))); y <= std::min(height - 1, static_cast<int>(y1));
             ++y) {
            for (int x = std::max(0, static_cast<int>(std::floor(x0))); x <= std::min(width - 1, static_cast<int>(x1));
                 ++x) {
                if (l == nullptr || distance(x + 0.5, y + 0.5, l->x0, l->y0, l->x1, l->y1) < 2.5) {
                    out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                        true;
                }
            }
        }
    };
    for (const Line& l : lines) {
        mark(std::min(l.x0, l.x1) - 3, std::min(l.y0, l.y1) - 3, std::max(l.x0, l.x1) + 3, std::max(l.y0, l.y1) + 3,
             &l);
    }
    for (const Triangle& t : triangles) {
        mark(std::min({t.x[0], t.x[1], t.x[2]}) - 2.5, std::min({t.y[0], t.y[1], t.y[2]}) - 2.5,
             std::max({t.x[0], t.x[1], t.x[2]}) + 2.5, std::max({t.y[0], t.y[1], t.y[2]}) + 2.5, nullptr);
    }
    if (insetSide > 0) {
        mark(insetLeft - 2, insetBottom - 2, width, height, nullptr);
    }
    return out;
}
