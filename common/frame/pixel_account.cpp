#include "pixel_account.h"

#include <cmath>
#include <cstdio>

#include "box.h"
#include "box_mesh.h"
#include "mesh.h"

namespace pixel {

namespace {

using Point = std::array<double, 2>;

// What GL's rasteriser is given of one corner: where it lands, its depth,
// its clip w (for colours interpolated in perspective) and its colour.
struct Corner {
    Point at;
    double depth;
    double w;
    mesh::Rgb colour;
};

// A point's clip w under the frame's matrix (column-major, as GL's).
double clipW(const Mat4& m, const float* p)
{
    return static_cast<double>(m[3]) * p[0] + static_cast<double>(m[7]) * p[1] + static_cast<double>(m[11]) * p[2] +
           static_cast<double>(m[15]);
}

// Twice the signed area of (a, b, p): > 0 while p lies left of a -> b.
double edge(const Point& a, const Point& b, const Point& p)
{
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

// GL's tie rule for a point on an edge: it belongs to the triangle whose
// edge is a top or a left one (the triangle taken counter-clockwise).
bool topLeft(const Point& a, const Point& b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    return dy < 0 || (dy == 0 && dx > 0);
}

// Whether p lies in the triangle, and its barycentric weights there.
bool inTriangle(Point a, Point b, Point c, const Point& p, std::array<double, 3>* weights, bool* swapped)
{
    double area = edge(a, b, c);
    *swapped = area < 0;
    if (*swapped) {
        std::swap(a, b);
        area = -area;
    }
    if (area == 0) {
        return false;
    }
    const double w0 = edge(b, c, p), w1 = edge(c, a, p), w2 = edge(a, b, p);
    const auto on = [](double e, const Point& u, const Point& v) {
        return e > 0 || (e == 0 && topLeft(u, v));
    };
    if (!on(w0, b, c) || !on(w1, c, a) || !on(w2, a, b)) {
        return false;
    }
    *weights = {w0 / area, w1 / area, w2 / area};
    if (*swapped) {
        std::swap((*weights)[0], (*weights)[1]);
    }
    return true;
}

// Colours interpolated as GL interpolates them: in perspective, by the
// weights divided by each corner's w.
mesh::Rgb blend(const std::array<const Corner*, 3>& c, const std::array<double, 3>& weights)
{
    double q[3], sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        q[i] = weights[i] / c[i]->w;
        sum += q[i];
    }
    mesh::Rgb out{};
    for (std::size_t k = 0; k < 3; ++k) {
        double v = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            v += q[i] * static_cast<double>(c[i]->colour[k]);
        }
        out[k] = static_cast<float>(v / sum);
    }
    return out;
}

struct Hit {
    double depth = 0;
    mesh::Rgb colour{};
};

// A polygon drawn as a fan from its first corner: the first triangle that
// holds the centre.
bool coversFace(const std::vector<Corner>& corners, const Point& p, bool smooth, const mesh::Rgb& flat, Hit* hit)
{
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
        const std::array<const Corner*, 3> t = {corners.data(), &corners[i], &corners[i + 1]};
        std::array<double, 3> weights{};
        bool swapped = false;
        if (inTriangle(t[0]->at, t[1]->at, t[2]->at, p, &weights, &swapped)) {
            hit->depth = weights[0] * t[0]->depth + weights[1] * t[1]->depth + weights[2] * t[2]->depth;
            hit->colour = smooth ? blend(t, weights) : flat;
            return true;
        }
    }
    return false;
}

// A line strip segment by segment: the first segment whose pixels hold the
// centre.
bool coversLine(const std::vector<Corner>& corners, const Point& p, bool smooth, const mesh::Rgb& flat, Hit* hit)
{
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const Corner& a = corners[i];
        const Corner& b = corners[i + 1];
        const double dx = b.at[0] - a.at[0], dy = b.at[1] - a.at[1];
        const bool xMajor = std::fabs(dx) >= std::fabs(dy);
        const double major = xMajor ? dx : dy;
        if (major == 0) {
            continue;
        }
        const double t = ((xMajor ? p[0] : p[1]) - (xMajor ? a.at[0] : a.at[1])) / major;
        if (t < 0 || t >= 1) {
            continue;
        }
        // How far the line passes from the centre, across: within half a
        // pixel (one of two ties, as the diamond GL steps through decides).
        const double across = (xMajor ? a.at[1] + t * dy : a.at[0] + t * dx) - (xMajor ? p[1] : p[0]);
        if (across <= -0.5 || across > 0.5) {
            continue;
        }
        hit->depth = a.depth + t * (b.depth - a.depth);
        if (smooth) {
            // In perspective, along the line by t / w.
            const double qa = (1 - t) / a.w, qb = t / b.w;
            for (std::size_t k = 0; k < 3; ++k) {
                hit->colour[k] = static_cast<float>(
                    (qa * static_cast<double>(a.colour[k]) + qb * static_cast<double>(b.colour[k])) / (qa + qb));
            }
        } else {
            hit->colour = flat;
        }
        return true;
    }
    return false;
}

// The depth test and the buffers, fragment by fragment.
void test(const FrameParams& frame, Account* a, Fragment* f)
{
    f->held = a->depth;
    if (frame.settings.depth == DepthOrder::Off) {
        f->test = Test::Off;
    } else if (stored(f->depth) < stored(a->depth)) {
        f->test = Test::Pass;
        a->depth = f->depth;
    } else {
        f->test = Test::Fail;
    }
    if (f->test != Test::Fail) {
        a->shownDraw = f->draw;
        a->shown = f->rgb;
    }
}

const char* const rimNames[2] = {"top rim", "bottom rim"};

} // namespace

Rgb8 toRgb8(const std::array<float, 3>& c)
{
    Rgb8 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const float v = std::fmin(1.0f, std::fmax(0.0f, c[i]));
        const float scaled = v * 255.0f;
        out[i] = static_cast<std::uint8_t>(std::nearbyint(scaled));
    }
    return out;
}

std::uint32_t stored(double depth)
{
    const double d = std::fmin(1.0, std::fmax(0.0, depth));
    return static_cast<std::uint32_t>(std::lround(d * 16777215.0));
}

Account account(const FrameGeometry& g, int x, int y)
{
    const FrameParams& frame = g.frame;
    Account a;
    a.x = x;
    a.y = y;
    const Point p = {x + 0.5, frame.height - y - 0.5};
    const bool smooth = frame.settings.shading == Shading::Smooth;
    const bool bySides = frame.settings.colour == ColourBy::Sides;
    const mesh::Mesh& m = frame.model != nullptr ? *frame.model : mesh::box();
    int draw = 0;
    std::size_t polygon = 0, polyline = 0;
    std::vector<Corner> corners;
    const bool box = frame.model == nullptr;
    for (std::size_t k = 0; k < m.elements.size(); ++k) {
        const mesh::Element& e = m.elements[k];
        ++draw;
        const std::size_t thisPolygon = polygon, thisPolyline = polyline;
        ++(e.polyline ? polyline : polygon);
        // A model's element whose corners all lie more than a pixel to one
        // side of the centre covers it not: most of a large model, passed
        // over before anything is made of it.
        if (!box) {
            double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
            for (std::uint32_t i = 0; i < e.count; ++i) {
                const WindowPoint& at = g.onScreen[m.corners[e.first + i]];
                for (std::size_t d = 0; d < 2; ++d) {
                    low[d] = std::fmin(low[d], at[d]);
                    high[d] = std::fmax(high[d], at[d]);
                }
            }
            if (p[0] < low[0] - 1 || p[0] > high[0] + 1 || p[1] < low[1] - 1 || p[1] > high[1] + 1) {
                continue;
            }
        }
        corners.clear();
        for (std::uint32_t i = 0; i < e.count; ++i) {
            Corner c{};
            if (box && !e.polyline) {
                // As issued: a flipped face's corners turned round.
                const std::size_t f = thisPolygon;
                const unsigned flipped = frame.settings.flip & (1u << f);
                const std::uint32_t from =
                    flipped != 0 ? static_cast<std::uint32_t>(box::flippedCorner(static_cast<int>(i))) : i;
                c.at = g.boxCorners[f][i];
                c.depth = g.boxDepths[f][i];
                c.w = clipW(g.matrix, box::issuedCorner(frame.settings.flip, static_cast<int>(f), static_cast<int>(i)));
                c.colour = m.cornerColours[e.first + from];
            } else if (box) {
                c.at = g.boxRims[thisPolyline][i % 4];
                c.depth = g.boxRimDepths[thisPolyline][i % 4];
                c.w = clipW(g.matrix, (thisPolyline == 0 ? box::topRim : box::bottomRim)[i % 4]);
                c.colour = e.colour;
            } else {
                const std::uint32_t point = m.corners[e.first + i];
                c.at = g.onScreen[point];
                c.depth = g.depths[point];
                c.w = clipW(g.matrix, m.points[point].data());
                c.colour = m.cornerColours[e.first + i];
            }
            corners.push_back(c);
        }
        Fragment f;
        f.draw = draw;
        f.line = e.polyline;
        f.fileLine = e.line;
        Hit hit;
        bool covers = false;
        if (e.polyline) {
            covers = coversLine(corners, p, smooth, e.colour, &hit);
        } else {
            const FaceOnScreen& face = g.faces[thisPolygon];
            f.face = static_cast<int>(thisPolygon);
            f.culled = face.culled;
            f.front = face.frontShown;
            // An edge-on face covers no pixel, whatever its verdict.
            covers = !face.edgeOn && coversFace(corners, p, smooth && !bySides, e.colour, &hit);
            if (bySides) {
                hit.colour = {0, 0, 0};
                for (std::size_t i = 0; i < 3; ++i) {
                    hit.colour[i] = (f.front ? frontSideColour : backSideColour)[i];
                }
            }
        }
        if (!covers) {
            continue;
        }
        if (e.polyline) {
            f.name = box ? rimNames[thisPolyline] : "line " + std::to_string(thisPolyline + 1);
        } else {
            f.name = box ? filledFaceNames[thisPolygon] : mesh::polygonName(m, static_cast<std::uint32_t>(thisPolygon));
        }
        if (!f.culled) {
            f.depth = hit.depth;
            f.rgb = toRgb8(hit.colour);
            test(frame, &a, &f);
        } else {
            f.rgb = toRgb8(hit.colour);
        }
        a.fragments.push_back(std::move(f));
    }
    return a;
}

namespace {

void appendString(std::string* out, const std::string& s)
{
    *out += '"';
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            *out += '\\';
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            *out += escaped;
        } else {
            *out += c;
        }
    }
    *out += '"';
}

std::string rgbJson(const Rgb8& c)
{
    return "[" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + "]";
}

} // namespace

std::string toJson(const std::vector<Account>& accounts)
{
    static const char* const tests[] = {"pass", "fail", "off"};
    std::string out = "[";
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const Account& a = accounts[i];
        out += i == 0 ? "\n" : ",\n";
        out += "{\"x\": " + std::to_string(a.x) + ", \"y\": " + std::to_string(a.y) + ",\n \"fragments\": [";
        for (std::size_t k = 0; k < a.fragments.size(); ++k) {
            const Fragment& f = a.fragments[k];
            out += k == 0 ? "\n  " : ",\n  ";
            out += "{\"draw\": " + std::to_string(f.draw) + ", \"kind\": " + (f.line ? "\"line\"" : "\"face\"") +
                   ", \"name\": ";
            appendString(&out, f.name);
            if (f.fileLine > 0) {
                out += ", \"line\": " + std::to_string(f.fileLine);
            }
            out += std::string(", \"culled\": ") + (f.culled ? "true" : "false") +
                   ", \"side\": " + (f.front ? "\"front\"" : "\"back\"");
            if (!f.culled) {
                char depth[32];
                std::snprintf(depth, sizeof depth, "%.6f", f.depth);
                out += std::string(", \"depth\": ") + depth + ", \"test\": \"" + tests[static_cast<int>(f.test)] +
                       "\", \"rgb\": " + rgbJson(f.rgb);
            }
            out += "}";
        }
        out += a.fragments.empty() ? "],\n" : "\n ],\n";
        out += " \"shown\": {\"draw\": " + (a.shownDraw == 0 ? std::string("null") : std::to_string(a.shownDraw)) +
               ", \"rgb\": " + rgbJson(a.shown) + "}}";
    }
    out += accounts.empty() ? "]\n" : "\n]\n";
    return out;
}

} // namespace pixel
