/*
 * Works out in software which colour each pixel of a frame should have when a small OBJ model is
 * drawn, then checks a real frame against that. The text is parsed into faces and polylines, which
 * are centred and scaled, turned and projected, and cut into triangles that are filled one by one
 * against a depth per pixel. Pixels near outlines, where rasterisers may differ, are marked as not
 * judged, and the comparison skips them. Placement is recomputed from the model on each call, so
 * the prediction and the query functions agree on where a corner lands without sharing state.
 */
#include "mesh_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "probe.h"

namespace meshmodel {

namespace {

using model::Rgb8;
using model::Vec3;

// Okabe and Ito's colours as they publish them, black turned light grey.
constexpr Rgb8 palette[] = {{230, 159, 0}, {86, 180, 233}, {0, 158, 115},   {240, 228, 66},
                            {0, 114, 178}, {213, 94, 0},   {204, 121, 167}, {191, 191, 191}};

constexpr double modelEdge = 20;    // a model's largest extent, placed
constexpr double bandRadius = 1.0;  // pixels this close to an edge are not judged
constexpr double sliverPixels = 50; // a triangle smaller than this may go either way: its edges get a band

// The vertex an index names: 1 the first, -1 the last so far.
Vec3 vertexAt(const std::vector<Vec3>& v, const std::string& token)
{
    const long i = std::strtol(token.c_str(), nullptr, 10); // up to the first '/'
    // Positive indices count from 1, negative ones back from the latest vertex: with four read,
    // "2/7" gives slot 1 and "-1" gives 4 - 1 = slot 3. The index must name a vertex already read,
    // as nothing checks the range.
    return v[static_cast<std::size_t>(i > 0 ? i - 1 : static_cast<long>(v.size()) + i)];
}

// One triangle in two spaces: window corners decide coverage and facing, eye-space corners give
// the depth.
struct Triangle {
    Vec3 eye[3];
    Vec3 win[3];
    double area = 0; // window pixels, positive counter-clockwise
};

// Eye-space z where the pixel's ray meets the triangle's plane: straight
// along -z in the orthographic view, from the eye in perspective.
double depthAt(const Triangle& t, Projection projection, double ex, double ey)
{
    const Vec3 a = t.eye[0];
    const Vec3 u = {t.eye[1].x - a.x, t.eye[1].y - a.y, t.eye[1].z - a.z};
    const Vec3 w = {t.eye[2].x - a.x, t.eye[2].y - a.y, t.eye[2].z - a.z};
    // The cross product of two edges is the plane's normal; its length does not matter, since it
    // cancels in both divisions below.
    const Vec3 n = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    if (projection == Projection::Ortho) {
        // Solves n · (p - a) = 0 for z. With a = (0, 0, 5), n = (1, 0, 2) and the point (4, 0), z
        // = 5 - 4 / 2 = 3. Callers drop triangles of zero window area before asking for a depth.
        return a.z - (n.x * (ex - a.x) + n.y * (ey - a.y)) / n.z;
    }
    const Vec3 eye = {0, 0, model::eyeZ};
    // At s = 1 the ray is at (ex, ey, 0), so ex and ey are taken as the point where it crosses the
    // plane z = 0.
    const Vec3 along = {ex, ey, -model::eyeZ};
    const double s = (n.x * (a.x - eye.x) + n.y * (a.y - eye.y) + n.z * (a.z - eye.z)) /
                     (n.x * along.x + n.y * along.y + n.z * along.z);
    return eye.z + s * along.z;
}

// Clears judged for the pixels whose centre lies within bandRadius of the segment a to b. For a
// level edge at y = 10, rows 9 and 10 have centres 0.5 away and are cleared, while rows 8 and 11
// are 1.5 away and stay judged.
void band(Picture* p, const Vec3& a, const Vec3& b)
{
    // The margin of 2 exceeds bandRadius plus the half pixel to a centre, so the box misses no
    // pixel of the band. Clamping to the picture leaves the loops empty for a segment wholly
    // outside it.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - 2)));
    const int x1 = std::min(p->width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + 2)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - 2)));
    const int y1 = std::min(p->height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + 2)));
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // t is the nearest point along the segment, held to 0..1 so that the band ends round
            // the corners and does not run on along the line. Two equal ends would divide by zero,
            // so they are treated as a single point.
            const double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
            if (ex * ex + ey * ey <= bandRadius * bandRadius) {
                p->judged[static_cast<std::size_t>(y) * static_cast<std::size_t>(p->width) +
                          static_cast<std::size_t>(x)] = false;
            }
        }
    }
}

} // namespace

// Only v, f and l lines count; others are ignored. Corners are resolved to positions as soon as
// they are read, so a vertex must come before the face or polyline that uses it.
Model readObj(const std::string& text)
{
    Model m;
    std::vector<Vec3> vertices;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            Vec3 v{};
            words >> v.x >> v.y >> v.z;
            vertices.push_back(v);
        } else if (kind == "f" || kind == "l") {
            std::vector<Vec3> corners;
            // A token starting with '#' ends the list, so a trailing comment is not parsed as
            // indices.
            for (std::string token; words >> token && token[0] != '#';) {
                corners.push_back(vertexAt(vertices, token));
            }
            if (kind == "f") {
                // Colours follow the order of faces and repeat: with eight in the palette, the
                // ninth face gets the first colour again.
                m.faces.push_back({corners, palette[m.faces.size() % std::size(palette)]});
            } else {
                m.polylines.push_back(corners);
            }
        }
    }
    return m;
}

namespace {

// Where a point of the file goes in the eye's space and in the window: the
// model centred on the bounds of every point a face or a polyline uses, its
// largest extent modelEdge, turned and projected as the box is.
struct Placement {
    Vec3 centre{};
    double scale = 1;
    Vec3 place(const Vec3& v, double angleDeg, int width, int height, Projection projection, Vec3* eye) const
    {
        *eye = model::toEye({(v.x - centre.x) * scale, (v.y - centre.y) * scale, (v.z - centre.z) * scale}, angleDeg);
        return model::toWindow(*eye, width, height, projection);
    }
};

Placement placement(const Model& m)
{
    Vec3 low = m.faces.front().corners.front(), high = low;
    const auto grow = [&](const Vec3& v) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    };
    for (const Face& f : m.faces) {
        std::for_each(f.corners.begin(), f.corners.end(), grow);
    }
    for (const auto& l : m.polylines) {
        std::for_each(l.begin(), l.end(), grow);
    }
    const double extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    // A model whose points all coincide has no extent; scale 1 avoids the division by zero.
    return {{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2}, extent > 0 ? modelEdge / extent : 1.0};
}

} // namespace

// One list of window corners for each face, in the model's order. No mirror is applied here,
// unlike in predict.
std::vector<std::vector<Vec3>> facesInWindow(const Model& m, int width, int height, double angleDeg,
                                             Projection projection)
{
    const Placement at = placement(m);
    std::vector<std::vector<Vec3>> out;
    Vec3 eye{};
    for (const Face& f : m.faces) {
        out.emplace_back();
        for (const Vec3& v : f.corners) {
            out.back().push_back(at.place(v, angleDeg, width, height, projection, &eye));
        }
    }
    return out;
}

// The corners centred and scaled only, before any turn, mirror or projection.
std::vector<std::vector<Vec3>> facesPlaced(const Model& m)
{
    const Placement at = placement(m);
    std::vector<std::vector<Vec3>> out;
    for (const Face& f : m.faces) {
        out.emplace_back();
        for (const Vec3& v : f.corners) {
            out.back().push_back(
                {(v.x - at.centre.x) * at.scale, (v.y - at.centre.y) * at.scale, (v.z - at.centre.z) * at.scale});
        }
    }
    return out;
}

namespace {

// Each face's triangles (a fan from its first corner) placed, mirrored and
// projected, with the side each shows and whether culling removes it:
// onFace(f, window corners) once a face, then onTriangle(f, triangle,
// front, culled) for each of its triangles.
template <typename OnFace, typename OnTriangle>
void forEachTriangle(const Model& m, int width, int height, double angleDeg, const Settings& settings,
                     const OnFace& onFace, const OnTriangle& onTriangle)
{
    // A mirror in x about the placed model's centre, before it turns. Its
    // faces then run the other way round on the screen; under glTF's rule
    // the front face is reversed with them.
    const bool mirrored = settings.mirror == Mirror::X;
    const Placement at = placement(m);
    const auto place = [&](const Vec3& v, Vec3* eye) {
        // Reflecting before placing keeps the bounds, and so the centre and scale, unchanged:
        // about a centre of 2, x = 4 becomes 0.
        const Vec3 seen = mirrored ? Vec3{2 * at.centre.x - v.x, v.y, v.z} : v;
        return at.place(seen, angleDeg, width, height, settings.projection, eye);
    };
    // The inequality acts as an exclusive or: a mirror under the glTF rule flips which winding is
    // the front, while under another rule the setting stands as given.
    const bool ccwIsFront =
        (settings.frontFace == FrontFace::Ccw) != (mirrored && settings.mirrorRule == MirrorRule::Gltf);
    for (std::size_t n = 0; n < m.faces.size(); ++n) {
        const Face& f = m.faces[n];
        std::vector<Vec3> eye(f.corners.size()), win(f.corners.size());
        for (std::size_t i = 0; i < f.corners.size(); ++i) {
            win[i] = place(f.corners[i], &eye[i]);
        }
        onFace(n, win);
        // Corners 0 1 2 3 give the triangles 0 1 2 and 0 2 3. A face with fewer than three corners
        // gives none, though onFace has still been called for it.
        for (std::size_t k = 1; k + 1 < f.corners.size(); ++k) {
            Triangle t{{eye[0], eye[k], eye[k + 1]}, {win[0], win[k], win[k + 1]}, 0};
            t.area = ((t.win[1].x - t.win[0].x) * (t.win[2].y - t.win[0].y) -
                      (t.win[2].x - t.win[0].x) * (t.win[1].y - t.win[0].y)) /
                     2;
            // A zero area counts as not counter-clockwise, so front means nothing for it; both
            // users of this walk skip such triangles.
            const bool front = (t.area > 0) == ccwIsFront;
            const bool culled = settings.culling == Culling::Back    ? !front
                                : settings.culling == Culling::Front ? front
                                                                     : false;
            onTriangle(n, t, front, culled);
        }
    }
}

// Whether the point is on the inner side of all three edges. Multiplying by the area's sign makes
// one test serve both windings. A point exactly on an edge is inside, so it belongs to both
// triangles that share the edge.
bool holds(const Triangle& t, double px, double py)
{
    const double orient = t.area > 0 ? 1 : -1;
    for (int e = 0; e < 3; ++e) {
        const Vec3& a = t.win[e];
        const Vec3& b = t.win[(e + 1) % 3];
        if (orient * ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x)) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// Fills triangles in the model's order with a depth for each pixel, then masks the outlines.
Picture predict(const Model& m, int width, int height, double angleDeg, const Settings& settings)
{
    Picture p;
    p.width = width;
    p.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    p.colour.assign(pixels, model::black);
    p.judged.assign(pixels, true);

    // A depth here has meaning only once held is set for that pixel; until then the 0 is a filler
    // and must not be compared.
    std::vector<double> heldZ(pixels, 0.0);
    std::vector<bool> held(pixels, false);
    bool drawnAny = false, sliver = false;
    std::vector<Vec3> corners;
    // Closes the face whose corners are held. It counts as drawn if one of its triangles was
    // neither culled nor flat, even when hidden or off the window. The band follows the face's
    // outline, not the fan's inner diagonals, where the colour should not change.
    const auto endFace = [&] {
        p.facesDrawn += drawnAny ? 1 : 0;
        if (drawnAny || sliver) {
            for (std::size_t i = 0; i < corners.size(); ++i) {
                band(&p, corners[i], corners[(i + 1) % corners.size()]);
            }
        }
    };
    forEachTriangle(
        m, width, height, angleDeg, settings,
        [&](std::size_t n, const std::vector<Vec3>& win) {
            // A face is closed when the next one starts, so the first has nothing before it to
            // close.
            if (n > 0) {
                endFace();
            }
            drawnAny = sliver = false;
            corners = win;
        },
        [&](std::size_t n, const Triangle& t, bool front, bool culled) {
            // Noted before the culling test on purpose: so small a triangle may be seen from
            // either side, so even a culled one gets its face a band.
            sliver = sliver || std::abs(t.area) < sliverPixels;
            if (culled || t.area == 0) {
                return;
            }
            drawnAny = true;
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min({t.win[0].x, t.win[1].x, t.win[2].x}))));
            const int x1 =
                std::min(width - 1, static_cast<int>(std::ceil(std::max({t.win[0].x, t.win[1].x, t.win[2].x}))));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min({t.win[0].y, t.win[1].y, t.win[2].y}))));
            const int y1 =
                std::min(height - 1, static_cast<int>(std::ceil(std::max({t.win[0].y, t.win[1].y, t.win[2].y}))));
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    if (!holds(t, px, py)) {
                        continue;
                    }
                    double ex = 0, ey = 0;
                    model::toEyeXY(px, py, width, height, &ex, &ey);
                    const double z = depthAt(t, settings.projection, ex, ey);
                    const std::size_t i =
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
                    // The first triangle to reach a pixel always takes it; later ones must pass
                    // the chosen depth rule against the depth held.
                    if (!held[i] || model::replaces(settings.depth, z, heldZ[i])) {
                        held[i] = true;
                        heldZ[i] = z;
                        p.colour[i] = settings.colour == ColourBy::Faces ? m.faces[n].colour
                                      : front                            ? model::frontSideBlue
                                                                         : model::backSideVermillion;
                    }
                }
            }
        });
    // No further face arrives to close the last one, so it is closed here.
    if (!m.faces.empty()) {
        endFace();
    }
    const bool mirrored = settings.mirror == Mirror::X;
    const Placement at = placement(m);
    // Polylines add no colour to the prediction; the pixels along them are only left unjudged,
    // whether or not a face hides them. They go through the same mirror and placement as the
    // faces.
    for (const auto& l : m.polylines) {
        Vec3 eye{};
        for (std::size_t i = 1; i < l.size(); ++i) {
            const auto place = [&](const Vec3& v) {
                const Vec3 seen = mirrored ? Vec3{2 * at.centre.x - v.x, v.y, v.z} : v;
                return at.place(seen, angleDeg, width, height, settings.projection, &eye);
            };
            band(&p, place(l[i - 1]), place(l[i]));
        }
    }
    return p;
}

// Lists the faces over a window point in the model's order, not by depth, and includes culled ones
// with their flag. x and y are window coordinates, so the centre of pixel (3, 5) is (3.5, 5.5).
std::vector<Covering> coveringAt(const Model& m, int width, int height, double angleDeg, const Settings& settings,
                                 double x, double y)
{
    std::vector<Covering> out;
    double ex = 0, ey = 0;
    model::toEyeXY(x, y, width, height, &ex, &ey);
    forEachTriangle(
        m, width, height, angleDeg, settings, [](std::size_t, const std::vector<Vec3>&) {},
        [&](std::size_t n, const Triangle& t, bool front, bool culled) {
            // A face's triangles come one after another, so looking at the last entry is enough to
            // list a face once, even for a point on a diagonal shared by two of them.
            if (t.area != 0 && (out.empty() || out.back().face != n) && holds(t, x, y)) {
                out.push_back({n, culled, front, depthAt(t, settings.projection, ex, ey)});
            }
        });
    return out;
}

Verdict compare(const Picture& expected, const Image& actual)
{
    Verdict v;
    if (actual.width != expected.width || actual.height != expected.height) {
        // Frames of different size cannot be matched pixel by pixel, so this counts as one error
        // and no pixel is looked at.
        v.wrong = 1;
        v.first = "the frame is " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                  ", the model's " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
        return v;
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(expected.width) + static_cast<std::size_t>(x);
            if (!expected.judged[i]) {
                continue;
            }
            ++v.checked;
            // The count rises only on a mismatch, and the text is written only while it was still
            // 0, so first describes the earliest wrong pixel in row order.
            if (!sameColour(actual.at(x, y), expected.colour[i]) && v.wrong++ == 0) {
                v.first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                          colourText(expected.colour[i]) + ", found " + colourText(actual.at(x, y));
            }
        }
    }
    return v;
}

} // namespace meshmodel
