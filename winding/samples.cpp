#include "samples.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "box.h"
#include "winding.h"

namespace samples {

namespace {

constexpr double pi = 3.14159265358979323846;

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", std::abs(v) < 1e-12 ? 0.0 : v);
    return text;
}

// Vertex numbers of the box's points, each point written once.
struct Points {
    Mesh* mesh;
    std::map<std::array<double, 3>, int> numbers;

    int operator()(const float* p)
    {
        const std::array<double, 3> key = {p[0], p[1], p[2]};
        const auto [at, added] = numbers.emplace(key, static_cast<int>(mesh->vertices.size()) + 1);
        if (added) {
            mesh->vertices.push_back(key);
        }
        return at->second;
    }
};

} // namespace

Mesh box()
{
    Mesh m;
    m.comment = "The open box of Quelvor's demo: four filled faces, each wound counter-clockwise\n"
                "as seen from inside, so that its front side is its inner side; two rims.";
    m.library = "box.mtl";
    Points point{&m, {}};
    static const char* const materials[] = {"top", "bottom", "front", "right"};
    for (int f = 0; f < 4; ++f) {
        std::vector<int> corners;
        for (const float* c : box::faceQuads[f].corners) {
            corners.push_back(point(c));
        }
        m.faces.push_back(corners);
        m.faceMaterial.emplace_back(materials[f]);
    }
    for (const auto& rim : {box::topRim, box::bottomRim}) {
        std::vector<int> loop;
        loop.reserve(5);
        for (int i = 0; i < 4; ++i) {
            loop.push_back(point(rim[i]));
        }
        loop.push_back(loop.front());
        m.lines.push_back(loop);
    }
    m.lineMaterial = "rim";
    return m;
}

std::string boxMaterials()
{
    std::string out = "# The colours of Quelvor's box: each face's flat colour and the rims'.\n";
    const auto material = [&](const char* name, const float* rgb) {
        out += std::string("newmtl ") + name + "\nKd " + number(rgb[0]) + " " + number(rgb[1]) + " " + number(rgb[2]) +
               "\n";
    };
    for (const box::FaceQuad& q : box::faceQuads) {
        material(q.name, q.colour);
    }
    material("rim", box::green);
    return out;
}

Mesh cube()
{
    Mesh m;
    m.comment = "A closed cube of edge 2, each face wound counter-clockwise as seen from outside:\n"
                "every front side faces out.";
    for (int i = 0; i < 8; ++i) {
        m.vertices.push_back({(i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0});
    }
    // Corner i is at x = bit 0, y = bit 1, z = bit 2.
    m.faces = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
    return m;
}

Mesh splitWrong(const Mesh& quads)
{
    Mesh m = quads;
    m.comment = "The closed cube with each quad (a, b, c, d) split into the triangles (a, b, c)\n"
                "and (a, d, c): the second of each pair is wound the other way, against its\n"
                "neighbours. With culling on, half the cube vanishes.";
    m.faces.clear();
    for (const std::vector<int>& q : quads.faces) {
        m.faces.push_back({q[0], q[1], q[2]});
        m.faces.push_back({q[0], q[3], q[2]});
    }
    return m;
}

Mesh torus(int around, int across)
{
    Mesh m;
    m.comment =
        "A closed torus of " + std::to_string(around) + " by " + std::to_string(across) + " quads, front sides out.";
    const double big = 3, small = 1;
    for (int i = 0; i < around; ++i) {
        const double u = 2 * pi * i / around;
        for (int j = 0; j < across; ++j) {
            const double v = 2 * pi * j / across;
            const double r = big + small * std::cos(v);
            m.vertices.push_back({r * std::cos(u), small * std::sin(v), -r * std::sin(u)});
        }
    }
    const auto at = [&](int i, int j) {
        return (i % around) * across + (j % across) + 1;
    };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < across; ++j) {
            m.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return m;
}

Mesh turned(Mesh mesh, const std::vector<int>& faces)
{
    for (const int f : faces) {
        std::vector<int>& c = mesh.faces[static_cast<std::size_t>(f - 1)];
        std::vector<int> out(c.size());
        const auto n = static_cast<std::uint32_t>(c.size());
        for (std::uint32_t i = 0; i < n; ++i) {
            out[i] = c[winding::turnedCorner(i, n)];
        }
        c = out;
    }
    return mesh;
}

Mesh moebius(int segments)
{
    Mesh m;
    m.comment = "A Moebius strip of " + std::to_string(2 * segments) +
                " triangles: it has one side only, so no winding of its faces can agree\n"
                "everywhere.";
    const double radius = 3, half = 1;
    for (int i = 0; i < segments; ++i) {
        const double u = 2 * pi * i / segments;
        for (const double s : {-half, half}) {
            const double r = radius + s * std::cos(u / 2);
            m.vertices.push_back({r * std::cos(u), s * std::sin(u / 2), -r * std::sin(u)});
        }
    }
    for (int i = 0; i < segments; ++i) {
        // Each quad of the band as two triangles; the last joins the first
        // edge turned over.
        const bool last = i + 1 == segments;
        const int a = 2 * i + 1, b = 2 * i + 2;
        const int c = last ? 1 : 2 * i + 4, d = last ? 2 : 2 * i + 3;
        m.faces.push_back({a, d, c});
        m.faces.push_back({a, c, b});
    }
    return m;
}

std::string toObj(const Mesh& m)
{
    std::string out;
    std::size_t from = 0;
    while (from <= m.comment.size()) {
        const std::size_t to = m.comment.find('\n', from);
        out += "# " + m.comment.substr(from, to == std::string::npos ? std::string::npos : to - from) + "\n";
        if (to == std::string::npos) {
            break;
        }
        from = to + 1;
    }
    out += "# Made by quelvor-sample-models.\n";
    if (!m.library.empty()) {
        out += "mtllib " + m.library + "\n";
    }
    for (const auto& v : m.vertices) {
        out += "v " + number(v[0]) + " " + number(v[1]) + " " + number(v[2]) + "\n";
    }
    std::string material;
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        if (!m.faceMaterial.empty() && m.faceMaterial[f] != material) {
            material = m.faceMaterial[f];
            out += "usemtl " + material + "\n";
        }
        out += "f";
        for (const int c : m.faces[f]) {
            out += " " + std::to_string(c);
        }
        out += "\n";
    }
    if (!m.lines.empty() && !m.lineMaterial.empty()) {
        out += "usemtl " + m.lineMaterial + "\n";
    }
    for (const std::vector<int>& l : m.lines) {
        out += "l";
        for (const int c : l) {
            out += " " + std::to_string(c);
        }
        out += "\n";
    }
    return out;
}

std::vector<Sample> all()
{
    std::vector<Sample> out;
    out.push_back({"box", "the demo's open box", box()});
    out.push_back({"cube", "a closed cube, wound outward", cube()});
    out.push_back({"cube-split-wrong", "a cube split into triangles the wrong way", splitWrong(cube())});
    Mesh t = turned(torus(24, 12), {5, 40, 41, 130, 231});
    t.comment += "\nFaces 5, 40, 41, 130 and 231 are turned the wrong way.";
    out.push_back({"torus-turned", "a torus with five faces turned", t});
    out.push_back({"moebius", "a Moebius strip, one-sided", moebius(24)});
    return out;
}

} // namespace samples
