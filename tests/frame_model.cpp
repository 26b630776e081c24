#include "frame_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace model {

const std::array<FaceInfo, FaceCount> faces = {{
    {"top", {0, 1, 0}, {0, 0, 255}},
    {"bottom", {0, -1, 0}, {255, 178, 255}},
    {"front", {0, 0, 1}, {0, 255, 0}},
    {"right", {1, 0, 0}, {255, 0, 255}},
}};

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double halfEdge = 10.0;
constexpr double halfView = 25.0;
constexpr double bandRadius = 1.0;   // pixels too close to an edge to judge
constexpr double sampleMargin = 2.5; // keep rim samples this far from anything else
constexpr double sampleSpacing = 4.0;

Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(double s, Vec3 a)
{
    return {s * a.x, s * a.y, s * a.z};
}

// The cosine and sine of an angle in degrees. A frame turns every pixel
// through the same few angles (the spin both ways and the tilt both ways),
// so the last four are kept: the same values, without working them out
// again for each pixel.
void cosSin(double angleDeg, double* c, double* s)
{
    struct Kept {
        double angle, c, s;
    };
    constexpr double none = std::numeric_limits<double>::quiet_NaN(); // equal to no angle
    thread_local Kept kept[4] = {{none, 0, 0}, {none, 0, 0}, {none, 0, 0}, {none, 0, 0}};
    thread_local int next = 0;
    for (const Kept& k : kept) {
        if (k.angle == angleDeg && std::signbit(k.angle) == std::signbit(angleDeg)) {
            *c = k.c;
            *s = k.s;
            return;
        }
    }
    const double t = angleDeg * pi / 180.0;
    *c = std::cos(t);
    *s = std::sin(t);
    kept[next] = {angleDeg, *c, *s};
    next = (next + 1) % 4;
}

// Right-handed rotation of v by angle about the unit axis a (Rodrigues).
Vec3 rotate(Vec3 v, Vec3 a, double angleDeg)
{
    double c = 1, s = 0;
    cosSin(angleDeg, &c, &s);
    const double d = a.x * v.x + a.y * v.y + a.z * v.z;
    const Vec3 cross = {a.y * v.z - a.z * v.y, a.z * v.x - a.x * v.z, a.x * v.y - a.y * v.x};
    return c * v + s * cross + (d * (1 - c)) * a;
}

struct Segment2 {
    double ax, ay, bx, by;
};

double distanceToSegment(double px, double py, const Segment2& s)
{
    const double dx = s.bx - s.ax;
    const double dy = s.by - s.ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - s.ax) * dx + (py - s.ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = s.ax + t * dx - px;
    const double ey = s.ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// A face's outward normal, of the box as it is or mirrored in x (where the
// right face lies at x = -10, facing -x).
Vec3 outward(Face f, bool mirrored)
{
    const Vec3 n = faces[f].outward;
    return mirrored ? Vec3{-n.x, n.y, n.z} : n;
}

// The four corners of a face in cyclic order, built from its plane alone.
std::array<Vec3, 4> faceCorners(Face f, bool mirrored = false)
{
    const Vec3 n = outward(f, mirrored);
    // The two axes that span the face's plane.
    const Vec3 u = n.x != 0 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 w = n.z != 0 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    const Vec3 c = halfEdge * n;
    const Vec3 hu = halfEdge * u;
    const Vec3 hw = halfEdge * w;
    return {c + hu + hw, c - hu + hw, c - hu - hw, c + hu - hw};
}

// The eight rim edges: the sides of the squares at y = +10 and y = -10.
std::array<std::array<Vec3, 2>, 8> rimEdges()
{
    std::array<std::array<Vec3, 2>, 8> edges{};
    const double square[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    int k = 0;
    for (double y : {halfEdge, -halfEdge}) {
        for (int i = 0; i < 4; ++i) {
            const double* a = square[i];
            const double* b = square[(i + 1) % 4];
            edges[k++] = {Vec3{a[0] * halfEdge, y, a[1] * halfEdge}, Vec3{b[0] * halfEdge, y, b[1] * halfEdge}};
        }
    }
    return edges;
}

// A convex quad's sides, worked out once for the many pixels tested against
// it: each side's start, direction and length, and which way round it runs.
struct QuadSides {
    double ax[4], ay[4], ex[4], ey[4], len[4];
    double orient = 1;
    bool degenerate = false;
};

QuadSides quadSides(const std::array<Vec3, 4>& w)
{
    QuadSides q;
    double area2 = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec3& a = w[i];
        const Vec3& b = w[(i + 1) % 4];
        area2 += a.x * b.y - b.x * a.y;
    }
    q.orient = area2 >= 0 ? 1.0 : -1.0;
    for (int i = 0; i < 4; ++i) {
        const Vec3& a = w[i];
        const Vec3& b = w[(i + 1) % 4];
        q.ax[i] = a.x;
        q.ay[i] = a.y;
        q.ex[i] = b.x - a.x;
        q.ey[i] = b.y - a.y;
        q.len[i] = std::sqrt(q.ex[i] * q.ex[i] + q.ey[i] * q.ey[i]);
        q.degenerate = q.degenerate || q.len[i] < 1e-12;
    }
    return q;
}

// Signed distance of a point inside a convex polygon to its nearest side:
// positive inside, negative outside.
double insideDistance(double px, double py, const QuadSides& q)
{
    if (q.degenerate) {
        return -1e300;
    }
    double nearest = 1e300;
    for (int i = 0; i < 4; ++i) {
        const double d = q.orient * (q.ex[i] * (py - q.ay[i]) - q.ey[i] * (px - q.ax[i])) / q.len[i];
        nearest = std::min(nearest, d);
    }
    return nearest;
}

double insideDistance(double px, double py, const std::array<Vec3, 4>& w)
{
    return insideDistance(px, py, quadSides(w));
}

} // namespace

Vec3 toEye(const Vec3& model, double angleDeg)
{
    const double s = 1.0 / std::sqrt(3.0);
    const Vec3 spun = rotate(model, {s, s, s}, angleDeg);
    return rotate(spun, {1, 0, 0}, -30.0);
}

Vec3 toWindow(const Vec3& eye, int width, int height, Projection projection)
{
    const double aspect = static_cast<double>(width) / height;
    const double hx = width > height ? halfView * aspect : halfView;
    const double hy = width > height ? halfView : halfView / aspect;
    // Similar triangles: a point nearer the eye than the box's centre looks
    // larger, by the ratio of the two distances from the eye.
    const double k = projection == Projection::Perspective ? eyeZ / (eyeZ - eye.z) : 1.0;
    return {(k * eye.x / hx + 1.0) * width / 2.0, (k * eye.y / hy + 1.0) * height / 2.0, eye.z};
}

double inwardFacing(Face face, double angleDeg, Projection projection, bool mirrored)
{
    const Vec3 inward = toEye(-1.0 * outward(face, mirrored), angleDeg);
    if (projection == Projection::Ortho) {
        return inward.z;
    }
    // The eye sees the inner side exactly while it lies on the inner side
    // of the face's plane.
    const Vec3 toViewer = Vec3{0, 0, eyeZ} - toEye(halfEdge * outward(face, mirrored), angleDeg);
    const double distance = std::sqrt(toViewer.x * toViewer.x + toViewer.y * toViewer.y + toViewer.z * toViewer.z);
    return (inward.x * toViewer.x + inward.y * toViewer.y + inward.z * toViewer.z) / distance;
}

FaceSet facesFilled(double angleDeg, Projection projection, bool mirrored)
{
    FaceSet set{};
    for (int f = 0; f < FaceCount; ++f) {
        set[f] = inwardFacing(static_cast<Face>(f), angleDeg, projection, mirrored) > 0;
    }
    return set;
}

std::string describe(const FaceSet& set)
{
    std::string s;
    for (int f = 0; f < FaceCount; ++f) {
        if (set[f]) {
            s += (s.empty() ? "" : "+") + std::string(faces[f].name);
        }
    }
    return s.empty() ? "none" : s;
}

FaceSet frontsTowardViewer(double angleDeg, const Settings& settings)
{
    FaceSet set{};
    for (int f = 0; f < FaceCount; ++f) {
        const bool mirrored = settings.mirror == Mirror::X;
        const bool innerTowardViewer = inwardFacing(static_cast<Face>(f), angleDeg, settings.projection, mirrored) > 0;
        // A face turned inside out has its corners the other way round:
        // its front side is its outer side. So has every face of the box in
        // a mirror, unless the front face is reversed for it (glTF's rule).
        const bool flipped = (settings.flip & (1u << f)) != 0;
        const bool mirrorTurns = mirrored && settings.mirrorRule == MirrorRule::Ignore;
        set[f] = ((innerTowardViewer != (settings.frontFace == FrontFace::Cw)) != flipped) != mirrorTurns;
    }
    return set;
}

FaceSet facesDrawn(double angleDeg, const Settings& settings)
{
    FaceSet set{};
    const FaceSet fronts = frontsTowardViewer(angleDeg, settings);
    for (int f = 0; f < FaceCount; ++f) {
        const bool frontTowardViewer = fronts[f];
        switch (settings.culling) {
        case Culling::Back:
            set[f] = frontTowardViewer;
            break;
        case Culling::Front:
            set[f] = !frontTowardViewer;
            break;
        case Culling::None:
            set[f] = true;
            break;
        }
    }
    return set;
}

namespace {

// A face's plane in eye space at one angle: its inward normal and its centre.
struct FacePlane {
    Vec3 n, c;
};

FacePlane facePlane(Face f, double angleDeg, bool mirrored)
{
    return {toEye(-1.0 * outward(f, mirrored), angleDeg), toEye(halfEdge * outward(f, mirrored), angleDeg)};
}

// Where the ray of a pixel meets a face's plane, in eye space. The ray
// passes through (ex, ey) in the plane z = 0 through the box's centre:
// straight along -z in the orthographic view, from the eye in perspective.
Vec3 onFacePlane(const FacePlane& plane, Projection projection, double ex, double ey)
{
    const Vec3& n = plane.n;
    const Vec3& c = plane.c;
    if (projection == Projection::Ortho) {
        return {ex, ey, c.z - (n.x * (ex - c.x) + n.y * (ey - c.y)) / n.z};
    }
    const Vec3 eye = {0, 0, eyeZ};
    const Vec3 along = Vec3{ex, ey, 0} - eye;
    const Vec3 toPlane = c - eye;
    const double s =
        (n.x * toPlane.x + n.y * toPlane.y + n.z * toPlane.z) / (n.x * along.x + n.y * along.y + n.z * along.z);
    return eye + s * along;
}

// Eye space back to the model: the tilt undone, then the spin.
Vec3 toModel(const Vec3& eye, double angleDeg)
{
    const double s = 1.0 / std::sqrt(3.0);
    return rotate(rotate(eye, {1, 0, 0}, 30.0), {s, s, s}, -angleDeg);
}

} // namespace

namespace {

// The box at one angle, projected: each face's corners in eye space and in
// the window, how far its inner side faces the viewer, and the lines that
// get an edge band (face edges that may show, then the eight rims).
struct Projected {
    std::array<std::array<Vec3, 4>, FaceCount> eyeCorners{};
    std::array<std::array<Vec3, 4>, FaceCount> winCorners{};
    std::array<QuadSides, FaceCount> sides{};
    std::array<FacePlane, FaceCount> planes{};
    std::array<double, FaceCount> facing{};
    std::vector<Segment2> edges;
    std::size_t faceEdgeCount = 0; // edges[faceEdgeCount + r] is rim r
    std::array<std::array<Vec3, 2>, 8> rimEye{};
};

Projected project(const Prediction* out, int width, int height, double angleDeg)
{
    const Projection projection = out->settings.projection;
    const bool mirrored = out->settings.mirror == Mirror::X;
    Projected pr;
    for (int f = 0; f < FaceCount; ++f) {
        const auto corners = faceCorners(static_cast<Face>(f), mirrored);
        pr.facing[f] = inwardFacing(static_cast<Face>(f), angleDeg, projection, mirrored);
        for (int i = 0; i < 4; ++i) {
            pr.eyeCorners[f][i] = toEye(corners[i], angleDeg);
            pr.winCorners[f][i] = toWindow(pr.eyeCorners[f][i], width, height, projection);
        }
        pr.sides[f] = quadSides(pr.winCorners[f]);
        pr.planes[f] = facePlane(static_cast<Face>(f), angleDeg, mirrored);
        // A face about to turn in or out is a sliver: keep its pr.edges in the
        // band whichever side of edge-on it is.
        if (out->filled[f] || std::abs(pr.facing[f]) < 0.05) {
            for (int i = 0; i < 4; ++i) {
                const Vec3& a = pr.winCorners[f][i];
                const Vec3& b = pr.winCorners[f][(i + 1) % 4];
                pr.edges.push_back({a.x, a.y, b.x, b.y});
            }
        }
    }
    pr.faceEdgeCount = pr.edges.size();
    const auto rims = rimEdges();
    for (int r = 0; r < 8; ++r) {
        pr.rimEye[r] = {toEye(rims[r][0], angleDeg), toEye(rims[r][1], angleDeg)};
        const Vec3 a = toWindow(pr.rimEye[r][0], width, height, projection);
        const Vec3 b = toWindow(pr.rimEye[r][1], width, height, projection);
        pr.edges.push_back({a.x, a.y, b.x, b.y});
    }

    return pr;
}

void fitRightGradient(const Projected& pr, Prediction* out)
{
    // The right face's model z over the window, from three of its corners:
    // corners 0 and 1 lie at z = +10, 2 and 3 at z = -10 (see faceCorners).
    // In perspective it is no affine function of the window: colourAt finds
    // it along the pixel's ray instead.
    if (out->settings.colour == ColourBy::Sides) {
        return; // one colour a side: nothing blends
    }
    if (out->settings.shading == Shading::Smooth && out->settings.projection == Projection::Perspective) {
        out->rightGradient = true;
        out->rightNormal = pr.planes[Right].n;
        out->rightCentre = pr.planes[Right].c;
    } else if (out->settings.shading == Shading::Smooth) {
        const auto& w = pr.winCorners[Right];
        const double z[3] = {halfEdge, halfEdge, -halfEdge};
        const double det = (w[1].x - w[0].x) * (w[2].y - w[0].y) - (w[2].x - w[0].x) * (w[1].y - w[0].y);
        if (std::abs(det) > 1e-9) {
            const double a = ((z[1] - z[0]) * (w[2].y - w[0].y) - (z[2] - z[0]) * (w[1].y - w[0].y)) / det;
            const double b = ((w[1].x - w[0].x) * (z[2] - z[0]) - (w[2].x - w[0].x) * (z[1] - z[0])) / det;
            out->rightGradient = true;
            out->rightZ[0] = a;
            out->rightZ[1] = b;
            out->rightZ[2] = z[0] - a * w[0].x - b * w[0].y;
        }
    }
}

void fillFaces(const Projected& pr, int width, int height, Prediction* out)
{
    // Drawn faces, in drawing order: a pixel whose centre lies inside a
    // face's quad takes that face unless the depth rule keeps the one
    // already there.
    std::vector<double> heldZ(out->pixels.size(), 0.0);
    for (int f = 0; f < FaceCount; ++f) {
        if (!out->filled[f] || std::abs(pr.facing[f]) < 1e-12) {
            continue;
        }
        const auto& w = pr.winCorners[f];
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (const Vec3& c : w) {
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y);
            y1 = std::max(y1, c.y);
        }
        const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
        const int ix1 = std::min(width - 1, static_cast<int>(std::ceil(x1)));
        const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
        const int iy1 = std::min(height - 1, static_cast<int>(std::ceil(y1)));
        for (int y = iy0; y <= iy1; ++y) {
            for (int x = ix0; x <= ix1; ++x) {
                if (insideDistance(x + 0.5, y + 0.5, pr.sides[f]) <= 0) {
                    continue;
                }
                const std::size_t i = static_cast<std::size_t>(y) * width + x;
                double ex = 0, ey = 0;
                toEyeXY(x + 0.5, y + 0.5, width, height, &ex, &ey);
                const double z = onFacePlane(pr.planes[f], out->settings.projection, ex, ey).z;
                if (out->pixels[i] == background || replaces(out->settings.depth, z, heldZ[i])) {
                    out->pixels[i] = static_cast<std::int8_t>(f);
                    heldZ[i] = z;
                }
            }
        }
    }
}

void markEdgeBand(const Projected& pr, int width, int height, Prediction* out)
{
    // The band around every edge and rim, walked along its major axis.
    for (const Segment2& s : pr.edges) {
        const bool xMajor = std::abs(s.bx - s.ax) >= std::abs(s.by - s.ay);
        const double lo = xMajor ? std::min(s.ax, s.bx) : std::min(s.ay, s.by);
        const double hi = xMajor ? std::max(s.ax, s.bx) : std::max(s.ay, s.by);
        const int limitMajor = xMajor ? width : height;
        const int limitMinor = xMajor ? height : width;
        for (int m = std::max(0, static_cast<int>(std::floor(lo - 2)));
             m <= std::min(limitMajor - 1, static_cast<int>(std::ceil(hi + 2))); ++m) {
            const double c = m + 0.5;
            const double span = xMajor ? s.bx - s.ax : s.by - s.ay;
            double t = span != 0 ? (c - (xMajor ? s.ax : s.ay)) / span : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const double minor = xMajor ? s.ay + t * (s.by - s.ay) : s.ax + t * (s.bx - s.ax);
            for (int n = std::max(0, static_cast<int>(std::floor(minor - 3)));
                 n <= std::min(limitMinor - 1, static_cast<int>(std::ceil(minor + 3))); ++n) {
                const int x = xMajor ? m : n;
                const int y = xMajor ? n : m;
                if (distanceToSegment(x + 0.5, y + 0.5, s) <= bandRadius) {
                    out->pixels[static_cast<std::size_t>(y) * width + x] = edgeBand;
                }
            }
        }
    }
}

void sampleRims(const Projected& pr, int width, int height, Prediction* out)
{
    // Points along each rim. The rims are drawn after the faces: a point
    // shows unless the face that won its pixel keeps it out under the depth
    // rule (with the depth test off, nothing does). Corners, crossings and
    // pr.edges of faces are left out->
    for (int r = 0; r < 8; ++r) {
        const Segment2& s = pr.edges[pr.faceEdgeCount + r];
        const double len = std::hypot(s.bx - s.ax, s.by - s.ay);
        const int steps = static_cast<int>(len / sampleSpacing);
        for (int k = 1; k < steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            const double px = s.ax + t * (s.bx - s.ax);
            const double py = s.ay + t * (s.by - s.ay);
            if (t * len < 3 || (1 - t) * len < 3 || px < 2 || py < 2 || px > width - 2 || py > height - 2) {
                continue;
            }
            bool clear = true;
            for (std::size_t e = 0; e < pr.edges.size() && clear; ++e) {
                if (e != pr.faceEdgeCount + static_cast<std::size_t>(r) &&
                    distanceToSegment(px, py, pr.edges[e]) < sampleMargin) {
                    clear = false;
                }
            }
            if (!clear) {
                continue;
            }
            // The rim's point under (px, py): a fraction t of the way on
            // the screen is a fraction u of the way in space, the same in
            // the orthographic view and nearer the far end in perspective.
            const Vec3& p0 = pr.rimEye[r][0];
            const Vec3& p1 = pr.rimEye[r][1];
            double u = t;
            if (out->settings.projection == Projection::Perspective) {
                const double d0 = eyeZ - p0.z, d1 = eyeZ - p1.z; // distances from the eye along the view
                u = t * d0 / ((1 - t) * d1 + t * d0);
            }
            const Vec3 eye = p0 + u * (p1 - p0);
            double ex = 0, ey = 0;
            toEyeXY(px, py, width, height, &ex, &ey);
            int winner = -1;
            double winnerZ = 0;
            bool slanted = false;
            for (int f = 0; f < FaceCount; ++f) {
                if (!out->filled[f] || insideDistance(px, py, pr.sides[f]) <= 0) {
                    continue;
                }
                slanted = slanted || std::abs(pr.facing[f]) < 0.05;
                const double z = onFacePlane(pr.planes[f], out->settings.projection, ex, ey).z;
                if (winner < 0 || replaces(out->settings.depth, z, winnerZ)) {
                    winner = f;
                    winnerZ = z;
                }
            }
            if (slanted) {
                continue; // a face seen almost edge-on
            }
            RimSample sample{px, py, true, winner, r};
            if (winner >= 0) {
                if (out->settings.depth != DepthOrder::Off && std::abs(winnerZ - eye.z) < 0.05) {
                    continue; // too close in depth to call
                }
                const Rgb8 shown = colourAt(*out, static_cast<std::int8_t>(winner), px, py);
                if (shown.g > 160 && shown.r < 96) {
                    continue; // green on (nearly) green
                }
                sample.mustShow = replaces(out->settings.depth, eye.z, winnerZ);
            }
            out->samples.push_back(sample);
        }
    }
}

} // namespace

Prediction predict(int width, int height, double angleDeg, const Settings& settings)
{
    Prediction out;
    out.width = width;
    out.height = height;
    out.angle = angleDeg;
    out.settings = settings;
    out.filled = facesDrawn(angleDeg, settings);
    out.frontShown = frontsTowardViewer(angleDeg, settings);
    out.pixels.assign(static_cast<std::size_t>(width) * height, background);

    const Projected pr = project(&out, width, height, angleDeg);
    fitRightGradient(pr, &out);
    fillFaces(pr, width, height, &out);
    markEdgeBand(pr, width, height, &out);
    sampleRims(pr, width, height, &out);
    return out;
}

Rgb8 colourAt(const Prediction& p, std::int8_t cls, double x, double y)
{
    if (cls < 0) {
        return black;
    }
    if (p.settings.colour == ColourBy::Sides) {
        return p.frontShown[cls] ? frontSideBlue : backSideVermillion;
    }
    if (cls == Right && p.rightGradient) {
        double z = p.rightZ[0] * x + p.rightZ[1] * y + p.rightZ[2];
        if (p.settings.projection == Projection::Perspective) {
            double ex = 0, ey = 0;
            toEyeXY(x, y, p.width, p.height, &ex, &ey);
            z = toModel(onFacePlane({p.rightNormal, p.rightCentre}, Projection::Perspective, ex, ey), p.angle).z;
        }
        const double t = std::clamp((halfEdge - z) / (2 * halfEdge), 0.0, 1.0); // 0 green, 1 magenta
        const auto level = [](double v) {
            return static_cast<std::uint8_t>(std::lround(255.0 * v));
        };
        return {level(t), level(1 - t), level(t)};
    }
    return faces[cls].colour;
}

int faceAt(double x, double y, int width, int height, double angleDeg, double margin, bool mirrored)
{
    const FaceSet filled = facesFilled(angleDeg, Projection::Ortho, mirrored);
    for (int f = 0; f < FaceCount; ++f) {
        if (!filled[f]) {
            continue;
        }
        std::array<Vec3, 4> w = faceCorners(static_cast<Face>(f), mirrored);
        for (Vec3& c : w) {
            c = toWindow(toEye(c, angleDeg), width, height);
        }
        if (insideDistance(x, y, w) >= margin) {
            return f;
        }
    }
    return -1;
}

std::array<Vec3, 4> faceCornersInWindow(Face face, double angleDeg, int width, int height, Projection projection,
                                        bool mirrored)
{
    std::array<Vec3, 4> out = faceCorners(face, mirrored);
    for (Vec3& c : out) {
        c = toWindow(toEye(c, angleDeg), width, height, projection);
    }
    return out;
}

// Window (x, y) back to eye-space x and y in the plane through the box's
// centre, where both projections span the same 50 units.
void toEyeXY(double x, double y, int width, int height, double* ex, double* ey)
{
    const double aspect = static_cast<double>(width) / height;
    const double hx = width > height ? halfView * aspect : halfView;
    const double hy = width > height ? halfView : halfView / aspect;
    *ex = (2.0 * x / width - 1.0) * hx;
    *ey = (2.0 * y / height - 1.0) * hy;
}

// Of two fragments at one pixel, does the one at eye z `candidate`, drawn
// later, replace the one at `held`? The depth test keeps the first of equals.
bool replaces(DepthOrder depth, double candidate, double held)
{
    switch (depth) {
    case DepthOrder::Reversed:
        return candidate < held; // the farther wins
    case DepthOrder::Usual:
        return candidate > held; // the nearer wins
    case DepthOrder::Off:
        return true; // the later wins
    }
    return true;
}

} // namespace model
