/*
 * Builds small meshes in memory and turns them into the bytes of OBJ, MTL, STL and glTF files. The
 * builders fill a Mesh whose corner numbers start at 1, as OBJ's do, so the code that looks up a
 * point by its number subtracts one. Two functions take a finished mesh and spoil its winding in a
 * known way. The STL writer needs the spoilt mesh and the intact one together, since it takes the
 * corner order from the first and the normals from the second. The two list functions at the end
 * of each half gather the results, ready to be written under their names.
 */
#include "samples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "box.h"
#include "gltf.h"
#include "winding.h"

namespace samples {

namespace {

constexpr double pi = 3.14159265358979323846;

// Six significant digits, with tiny values written as 0. The cosine of a quarter turn comes out
// near 6e-17 in doubles and would otherwise print as 6.12323e-17; negative zero also passes the
// test and loses its sign.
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
        // The number offered is the one the point would get if new, counted before the push. For a
        // point already seen, emplace changes nothing and the older number is returned. Points
        // match only when all three coordinates are exactly equal.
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
    // Paired with box::faceQuads by position. boxMaterials() takes its names from that table
    // instead, so the two must agree for each usemtl to find its newmtl.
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
        // An OBJ polyline is not closed by itself, so the first corner is repeated: four points
        // give five entries.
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
    // Corner i gets vertex number i + 1. For i = 5 (binary 101) the point is (1, -1, 1), number 6.
    // The face 1 3 4 2 is thus corners 0, 2, 3, 1, all at z = -1, running counter-clockwise when
    // seen from below, which is outside.
    for (int i = 0; i < 8; ++i) {
        m.vertices.push_back({(i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0});
    }
    // Corner i is at x = bit 0, y = bit 1, z = bit 2.
    m.faces = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
    return m;
}

// The sound second half would be (a, c, d). With (a, d, c) both triangles run along their shared
// diagonal from c to a, while neighbours that agree run along an edge in opposite directions. The
// quad 1 3 4 2 becomes 1 3 4 and 1 2 4. Each face must have four corners, and the mesh no face
// materials, since those are one per face and the faces double.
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
            // The minus sign on z is what makes the quads below face out. At u = v = 0 the step
            // around goes to -z and the step across to +y, and their cross product points to +x,
            // away from the tube.
            m.vertices.push_back({r * std::cos(u), small * std::sin(v), -r * std::sin(u)});
        }
    }
    const auto at = [&](int i, int j) {
        // The remainders join the last row and column to the first without repeating vertices,
        // which keeps the torus closed. With 24 by 12, at(23, 11) is 288 and at(24, 12) is 1
        // again. Face numbers follow the same formula: quad (i, j) is face i * across + j + 1.
        return (i % around) * across + (j % across) + 1;
    };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < across; ++j) {
            m.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return m;
}

// Works on its own copy, so the caller's mesh stays as it was. Each number must lie between 1 and
// the number of faces.
Mesh turned(Mesh mesh, const std::vector<int>& faces)
{
    for (const int f : faces) {
        std::vector<int>& c = mesh.faces[static_cast<std::size_t>(f - 1)];
        // Filled apart from c, because corners of c are still to be read while the new order is
        // built.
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
            // The cross-section turns by u / 2, so a full trip makes half a turn: at u = 2 pi the
            // cosine is -1 and the edge s = -half arrives where s = +half began. Segment i owns
            // vertices 2i + 1 (s = -half) and 2i + 2 (s = +half).
            const double r = radius + s * std::cos(u / 2);
            m.vertices.push_back({r * std::cos(u), s * std::sin(u / 2), -r * std::sin(u)});
        }
    }
    for (int i = 0; i < segments; ++i) {
        // Each quad of the band as two triangles; the last joins the first
        // edge turned over.
        const bool last = i + 1 == segments;
        const int a = 2 * i + 1, b = 2 * i + 2;
        // With 24 segments the last quad has a = 47, b = 48, c = 1, d = 2. Elsewhere one quad runs
        // along the shared edge from d to c and the next runs back. Here the last quad goes from 2
        // to 1, and so does the first, so the winding conflicts at this seam.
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
    // Every line of the comment needs its own "# ", or a reader would take it for a statement. An
    // empty comment still gives one such line, as the test lets from equal the size.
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
    // usemtl holds until the next one, so it is written only when the name changes.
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
    // Written after the faces, so that the lines' material does not colour them.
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
    // Faces 40 and 41 are quads (3, 3) and (3, 4), which share an edge. Both being turned, they
    // agree with each other and conflict only with the faces around them.
    Mesh t = turned(torus(24, 12), {5, 40, 41, 130, 231});
    t.comment += "\nFaces 5, 40, 41, 130 and 231 are turned the wrong way.";
    out.push_back({"torus-turned", "a torus with five faces turned", t});
    out.push_back({"moebius", "a Moebius strip, one-sided", moebius(24)});
    return out;
}

namespace {

// Lowest byte first whatever the machine's own order: 2 in four bytes is 02 00 00 00. At most four
// bytes, as a larger shift would exceed the width of v.
void putLe(std::string* s, std::uint32_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k) {
        *s += static_cast<char>((v >> (8 * k)) & 0xFF);
    }
}

void putFloat(std::string* s, double v)
{
    const auto f = static_cast<float>(v);
    std::uint32_t bits = 0;
    // Copies the float's bits rather than its value: 1.0 is 3F800000, stored as 00 00 80 3F.
    std::memcpy(&bits, &f, 4);
    putLe(s, bits, 4);
}

// Okabe and Ito's colours, linear, one a face.
std::array<double, 3> faceColour(std::size_t f)
{
    static const unsigned char srgb[6][3] = {{230, 159, 0},  {86, 180, 233}, {0, 158, 115},
                                             {240, 228, 66}, {0, 114, 178},  {204, 121, 167}};
    std::array<double, 3> out{};
    for (std::size_t k = 0; k < 3; ++k) {
        // The table holds sRGB bytes, while glTF takes COLOR_0 as linear: 230 becomes 0.902, then
        // about 0.79. Colours repeat after six faces.
        const double c = srgb[f % 6][k] / 255.0;
        out[k] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return out;
}

} // namespace

std::string mirroredGltf(const Mesh& closed)
{
    // Unindexed: each triangle's corners its own, in its face's colour.
    std::string positions, colours;
    int count = 0;
    for (std::size_t f = 0; f < closed.faces.size(); ++f) {
        const std::vector<int>& c = closed.faces[f];
        // A fan from the first corner: a quad gives (c0, c1, c2) and (c0, c2, c3), and a face of
        // under three corners gives nothing. A cube makes 12 triangles, so count reaches 36.
        for (std::size_t k = 1; k + 1 < c.size(); ++k) {
            for (const int corner : {c[0], c[k], c[k + 1]}) {
                for (const double v : closed.vertices[static_cast<std::size_t>(corner - 1)]) {
                    putFloat(&positions, v);
                }
                for (const double v : faceColour(f)) {
                    putFloat(&colours, v);
                }
                ++count;
            }
        }
    }
    // Positions first, then colours, as the two bufferViews below say. For the cube each part is
    // 36 * 3 * 4 = 432 bytes, so the colours start at 432, a multiple of four as floats require.
    const std::string data = positions + colours;
    const std::string n = std::to_string(count);
    // The min and max are fixed text, so the mesh must span exactly -1 to 1 on each axis, as
    // cube() does. The scale of -1 gives the second node a negative determinant, for which glTF
    // reverses the winding, so both cubes face out from the same data.
    return "{\n"
           "  \"asset\": {\"version\": \"2.0\", \"generator\": \"quelvor-sample-models\"},\n"
           "  \"scene\": 0,\n"
           "  \"scenes\": [{\"nodes\": [0, 1]}],\n"
           "  \"nodes\": [\n"
           "    {\"name\": \"plain\", \"mesh\": 0, \"translation\": [-1.5, 0, 0]},\n"
           "    {\"name\": \"mirrored\", \"mesh\": 0, \"translation\": [1.5, 0, 0], \"scale\": [-1, 1, 1]}\n"
           "  ],\n"
           "  \"meshes\": [{\"name\": \"cube\", \"primitives\": [\n"
           "    {\"attributes\": {\"POSITION\": 0, \"COLOR_0\": 1}}\n"
           "  ]}],\n"
           "  \"accessors\": [\n"
           "    {\"bufferView\": 0, \"componentType\": 5126, \"count\": " +
           n +
           ", \"type\": \"VEC3\", \"min\": [-1, -1, -1], \"max\": [1, 1, 1]},\n"
           "    {\"bufferView\": 1, \"componentType\": 5126, \"count\": " +
           n +
           ", \"type\": \"VEC3\"}\n"
           "  ],\n"
           "  \"bufferViews\": [\n"
           "    {\"buffer\": 0, \"byteOffset\": 0, \"byteLength\": " +
           std::to_string(positions.size()) +
           "},\n"
           "    {\"buffer\": 0, \"byteOffset\": " +
           std::to_string(positions.size()) + ", \"byteLength\": " + std::to_string(colours.size()) +
           "}\n"
           "  ],\n"
           "  \"buffers\": [{\"byteLength\": " +
           std::to_string(data.size()) + ", \"uri\": \"data:application/octet-stream;base64," + gltf::base64(data) +
           "\"}]\n"
           "}\n";
}

// Both meshes need the same number of faces in the same order, since they are read side by side.
// The facet count runs on across faces.
std::string toStl(const Mesh& mesh, const Mesh& meant, const std::vector<int>& flippedNormals)
{
    std::string out = "solid " + std::string(mesh.comment.substr(0, mesh.comment.find('\n'))) + "\n";
    int facet = 0;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const std::vector<int>& c = mesh.faces[f];
        const std::vector<int>& m = meant.faces[f];
        for (std::size_t k = 1; k + 1 < c.size(); ++k) {
            ++facet;
            // The meant face's normal (Newell's, from all its corners).
            double n[3] = {0, 0, 0};
            for (std::size_t i = 0; i < m.size(); ++i) {
                const auto& a = meant.vertices[static_cast<std::size_t>(m[i] - 1)];
                const auto& b = meant.vertices[static_cast<std::size_t>(m[(i + 1) % m.size()] - 1)];
                n[0] += (a[1] - b[1]) * (a[2] + b[2]);
                n[1] += (a[2] - b[2]) * (a[0] + b[0]);
                n[2] += (a[0] - b[0]) * (a[1] + b[1]);
            }
            // The sum's length is twice the face's area, so a face needs some area for the
            // division to give a normal.
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const double sign =
                std::find(flippedNormals.begin(), flippedNormals.end(), facet) != flippedNormals.end() ? -1.0 : 1.0;
            out += "  facet normal " + number(sign * n[0] / length) + " " + number(sign * n[1] / length) + " " +
                   number(sign * n[2] / length) + "\n    outer loop\n";
            for (const int corner : {c[0], c[k], c[k + 1]}) {
                const auto& v = mesh.vertices[static_cast<std::size_t>(corner - 1)];
                // STL has no vertex numbers, so facets meet only through equal coordinates; a
                // shared vertex prints as the same text each time.
                out += "      vertex " + number(v[0]) + " " + number(v[1]) + " " + number(v[2]) + "\n";
            }
            out += "    endloop\n  endfacet\n";
        }
    }
    return out + "endsolid\n";
}

std::string glb(std::string json, std::string bin)
{
    // Rounds up to a multiple of four: 5 becomes 8, and 8 stays. It comes before the lengths are
    // written, because they count the padding.
    json.resize((json.size() + 3) / 4 * 4, ' ');
    bin.resize((bin.size() + 3) / 4 * 4, '\0');
    std::string out = "glTF";
    putLe(&out, 2, 4);
    // The whole file: a 12-byte header, then two chunks, each with 8 bytes of length and type.
    // Padded parts of 8 and 8 bytes give 44.
    putLe(&out, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()), 4);
    putLe(&out, static_cast<std::uint32_t>(json.size()), 4);
    out += "JSON" + json;
    putLe(&out, static_cast<std::uint32_t>(bin.size()), 4);
    // The explicit length keeps the zero byte, at which a plain C string would end.
    out += std::string("BIN\0", 4) + bin;
    return out;
}

FileSample normalsStl()
{
    const Mesh torusMeant = torus(24, 12);
    Mesh t = turned(torusMeant, {5, 40, 41, 130, 231});
    t.comment = "a torus, five faces wound wrong, their stored normals right; two other normals inverted";
    // Each quad f makes facets 2f - 1 and 2f, so facets 100 and 400 belong to faces 50 and 200,
    // neither of them among the turned five. The two kinds of damage therefore never meet in one
    // face.
    return {"torus-normals.stl", "a torus in STL: five faces wound wrong, two normals inverted",
            toStl(t, torusMeant, {100, 400})};
}

std::vector<FileSample> otherFormats()
{
    return {
        {"cubes-mirrored.gltf", "one cube used twice, the second under a mirror", mirroredGltf(cube())},
        normalsStl(),
    };
}

} // namespace samples
