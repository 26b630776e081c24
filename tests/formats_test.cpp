// glTF and STL models judged by the winding rule and fixed, byte for byte:
// STL's facets named by number (and line), its stored normals checked
// against the winding and turned with the facet where they would point
// against it; glTF judged in world space, a mirroring node's triangles
// reversed, a mesh's uses agreeing before a triangle is turned, and the
// fix rewriting exactly the bytes of the indices (or records) it swaps.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats.h"
#include "samples.h"
#include "stl_bytes.h"

namespace {

using Tri = std::array<int, 3>;

// A closed cube of edge 2, its front sides out, as twelve triangles.
const std::array<std::array<float, 3>, 8> cubePoints = {
    {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}};
std::vector<Tri> cubeTriangles()
{
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::vector<Tri> out;
    for (const auto& q : quads) {
        out.push_back({q[0], q[1], q[2]});
        out.push_back({q[0], q[2], q[3]});
    }
    return out;
}
std::vector<Tri> turnedAt(std::vector<Tri> t, std::initializer_list<int> which)
{
    for (const int i : which) {
        std::swap(t[static_cast<std::size_t>(i)][0], t[static_cast<std::size_t>(i)][1]);
    }
    return t;
}

std::array<float, 3> normalOf(const Tri& t)
{
    const auto& a = cubePoints[static_cast<std::size_t>(t[0])];
    const auto& b = cubePoints[static_cast<std::size_t>(t[1])];
    const auto& c = cubePoints[static_cast<std::size_t>(t[2])];
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}

// ASCII STL, each facet's stored normal its own winding's unless negated
// (`against`), lines ended with `eol`.
std::string asciiStl(const std::vector<Tri>& tris, const std::vector<int>& against, const std::string& eol)
{
    std::string s = "solid cube" + eol;
    for (std::size_t i = 0; i < tris.size(); ++i) {
        auto n = normalOf(tris[i]);
        if (std::find(against.begin(), against.end(), static_cast<int>(i)) != against.end()) {
            n = {-n[0], -n[1], -n[2]};
        }
        char line[128];
        std::snprintf(line, sizeof line, "  facet normal %g %g %g", n[0], n[1], n[2]);
        s.append(line).append(eol).append("    outer loop").append(eol);
        for (const int k : tris[i]) {
            const auto& p = cubePoints[static_cast<std::size_t>(k)];
            std::snprintf(line, sizeof line, "      vertex %g %g %g", p[0], p[1], p[2]);
            s.append(line).append(eol);
        }
        s.append("    endloop").append(eol).append("  endfacet").append(eol);
    }
    return s + "endsolid cube" + eol;
}

// The same as binary STL, its header beginning "solid" (padded with
// spaces), each facet's attribute word its own.
std::string binaryStl(const std::vector<Tri>& tris, const std::vector<int>& against)
{
    std::vector<BinaryFacet> facets;
    for (std::size_t i = 0; i < tris.size(); ++i) {
        auto n = normalOf(tris[i]);
        if (std::find(against.begin(), against.end(), static_cast<int>(i)) != against.end()) {
            n = {-n[0], -n[1], -n[2]};
        }
        BinaryFacet f{{n[0], n[1], n[2]}, static_cast<std::uint16_t>(0x8000u | (i * 2654435761u & 0x7FFFu))};
        for (std::size_t v = 0; v < 3; ++v) {
            const auto& p = cubePoints[static_cast<std::size_t>(tris[i][v])];
            std::copy(p.begin(), p.end(), f.numbers.begin() + static_cast<std::ptrdiff_t>(3 + 3 * v));
        }
        facets.push_back(f);
    }
    std::string header = "solid but binary";
    header.resize(80, ' ');
    return ::binaryStl(header, facets, static_cast<std::uint32_t>(facets.size()));
}

struct Checked {
    std::vector<std::string> lines; // findings, formatted
    winding::Analysis analysis;
    formats::Model model;
};

Checked check(const std::string& bytes, const std::string& name, const formats::Beside& beside = {})
{
    Checked c;
    c.model = formats::read(bytes, name, beside);
    EXPECT_TRUE(c.model.model.ok) << name;
    for (const obj::Diagnostic& d : c.model.model.diagnostics) {
        c.lines.push_back(obj::format(name, d));
    }
    if (c.model.model.ok) {
        c.analysis = formats::analyse(c.model);
        for (const obj::Diagnostic& d : c.analysis.findings) {
            c.lines.push_back(obj::format(name, d));
        }
    }
    return c;
}

bool anyBegins(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// The lines of a text, each ended by `eol` (dropped).
std::vector<std::string> linesOf(const std::string& text, const std::string& eol)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(eol, at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + eol.size();
    }
    return out;
}

} // namespace

// Facets named by number from 1 (and, ASCII, by the line of their "facet
// normal"); a stored normal against its winding warned of, the warnings
// capped; the fix swaps the turned facets' first two vertex lines whole and
// negates a normal that would point against the new winding, every other
// byte kept (CRLF and CR-only endings too, and a byte order mark).
TEST(FormatsTest, AsciiStlIsJudgedByFacetAndFixedLineByLine)
{
    for (const std::string eol : {"\n", "\r\n", "\r", "\n with a byte order mark"}) {
        const bool mark = eol.size() > 2;
        const std::string ending = mark ? "\n" : eol;
        const std::vector<Tri> wrong = turnedAt(cubeTriangles(), {2, 7});
        // Facets 3 and 8 wound wrong, facet 3 stored with its own (wrong)
        // winding's normal, facet 8's negated (the right way, against its
        // winding), and seven right facets with a normal against them.
        const std::string text = (mark ? "\xEF\xBB\xBF" : "") + asciiStl(wrong, {0, 1, 3, 4, 5, 6, 7, 8}, ending);
        const Checked c = check(text, "cube.stl");
        EXPECT_TRUE(anyBegins(c.lines, "cube.stl:16: error: facet 3 is wound against its neighbours")) << eol.size();
        EXPECT_TRUE(anyBegins(c.lines, "cube.stl:51: error: facet 8 is wound against its neighbours"));
        EXPECT_TRUE(anyBegins(c.lines, "cube.stl:2: warning: facet 1's stored normal points against its winding"));
        EXPECT_TRUE(anyBegins(c.lines, "cube.stl: warning: 3 more warnings like the ones above (normal against"))
            << "eight against, five kept: " << ::testing::PrintToString(c.lines);
        EXPECT_EQ(c.analysis.toTurn, 2u);

        const formats::Fixed f = formats::fixed(c.model, text, c.analysis.turn, "fixed.stl");
        ASSERT_TRUE(f.ok) << f.why;
        const std::vector<std::string> before = linesOf(text, ending), after = linesOf(f.bytes, ending);
        ASSERT_EQ(before.size(), after.size());
        std::vector<int> changed;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] != after[i]) {
                changed.push_back(static_cast<int>(i + 1));
            }
        }
        // Facet 3: its normal (now against) negated, its vertices 1 and 2
        // swapped; facet 8: its vertices only (its normal agrees now).
        EXPECT_EQ(changed, (std::vector<int>{16, 18, 19, 53, 54})) << ::testing::PrintToString(after);
        EXPECT_EQ(after[18 - 1], before[19 - 1]);
        EXPECT_EQ(after[19 - 1], before[18 - 1]);
        EXPECT_NE(after[16 - 1].find("facet normal -0 -0 4"), std::string::npos) << after[16 - 1];
        const Checked again = check(f.bytes, "fixed.stl");
        EXPECT_EQ(again.analysis.toTurn, 0u);
    }
}

// Binary, its header beginning with "solid": told apart by its size. A
// turned facet's two vertices swap, its normal negated only if it would
// point against the new winding; its attribute word, the header and the
// count kept; no other byte changes.
TEST(FormatsTest, BinaryStlIsFixedFacetByFacetKeepingEveryOtherByte)
{
    const std::vector<Tri> wrong = turnedAt(cubeTriangles(), {2, 7});
    const std::string bytes = binaryStl(wrong, {7});
    const Checked c = check(bytes, "cube.stl");
    EXPECT_TRUE(c.model.stl.binary);
    EXPECT_TRUE(anyBegins(c.lines, "cube.stl: error: facet 3 is wound against its neighbours"));
    EXPECT_TRUE(anyBegins(c.lines, "cube.stl: warning: facet 8's stored normal points against its winding"));
    const formats::Fixed f = formats::fixed(c.model, bytes, c.analysis.turn, "fixed.stl");
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.bytes.size(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool inTurned = i >= 84 && ((i - 84) / 50 == 2 || (i - 84) / 50 == 7) && (i - 84) % 50 < 36;
        if (!inTurned) {
            ASSERT_EQ(f.bytes[i], bytes[i]) << "byte " << i;
        }
    }
    const formats::Model fixedModel = formats::read(f.bytes, "fixed.stl", {});
    ASSERT_TRUE(fixedModel.model.ok);
    // Facet 3 stored with its own winding's normal: negated with it.
    // Facet 8's pointed the right way already: kept.
    const stl::Facet three = stl::binaryFacet(f.bytes, 2);
    const stl::Facet eight = stl::binaryFacet(f.bytes, 7);
    EXPECT_EQ(three.normal, normalOf(cubeTriangles()[2]));
    EXPECT_EQ(eight.normal, normalOf(cubeTriangles()[7]));
    EXPECT_EQ(three.vertex[0], stl::binaryFacet(bytes, 2).vertex[1]);
    EXPECT_EQ(stl::binaryFacet(bytes, 2).vertex[0], stl::read(bytes).facets[2].vertex[0]);
    EXPECT_EQ(formats::analyse(fixedModel).toTurn, 0u);
    EXPECT_TRUE(
        std::none_of(fixedModel.model.diagnostics.begin(), fixedModel.model.diagnostics.end(),
                     [](const obj::Diagnostic& d) { return d.text.find("stored normal") != std::string::npos; }));
}

namespace {

// A glTF with the cube's triangles as one mesh, used by the nodes given
// (each a JSON node object holding "mesh": 0), its indices of `indexType`
// (5121, 5123, 5125) or none, in a .bin beside it, a data: URI or a .glb.
enum class Container { External, DataUri, Glb };

std::string base64Of(const std::string& b)
{
    static const char d[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < b.size(); i += 3) {
        std::uint32_t v = 0;
        const std::size_t n = std::min<std::size_t>(3, b.size() - i);
        for (std::size_t k = 0; k < 3; ++k) {
            v = v << 8 | (k < n ? static_cast<unsigned char>(b[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? d[(v >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

struct Gltf {
    std::string file; // the .gltf or .glb
    std::string bin;  // External: the buffer file's bytes
};

Gltf meshesGltf(const std::vector<std::vector<Tri>>& meshes, const std::string& nodes, Container container,
                int mode = 4);

Gltf cubeGltf(const std::vector<Tri>& tris, const std::string& nodes, Container container, int mode = 4)
{
    return meshesGltf({tris}, nodes, container, mode);
}

// Each mesh its own indices (a view and an accessor of its own), all on
// the cube's eight points.
Gltf meshesGltf(const std::vector<std::vector<Tri>>& meshes, const std::string& nodes, Container container, int mode)
{
    std::string buffer;
    for (const auto& p : cubePoints) {
        for (const float c : p) {
            appendFloat(&buffer, c);
        }
    }
    const std::size_t positions = buffer.size();
    std::string views = "\"bufferViews\":[{\"buffer\":0,\"byteLength\":" + std::to_string(positions) + "}";
    std::string accessors = "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":8,\"type\":\"VEC3\"}";
    std::string meshList;
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        const std::vector<Tri>& tris = meshes[m];
        std::vector<int> indices;
        if (mode == 4) {
            for (const Tri& t : tris) {
                indices.insert(indices.end(), t.begin(), t.end());
            }
        } else { // a strip of the first two triangles' corners
            indices = {tris[0][0], tris[0][1], tris[0][2], tris[1][2]};
        }
        const std::size_t from = buffer.size();
        for (const int i : indices) {
            buffer += static_cast<char>(i);
            buffer += '\0';
        }
        views += ",{\"buffer\":0,\"byteOffset\":" + std::to_string(from) +
                 ",\"byteLength\":" + std::to_string(buffer.size() - from) + "}";
        accessors += ",\n{\"bufferView\":" + std::to_string(m + 1) +
                     ",\"componentType\":5123,\"count\":" + std::to_string(indices.size()) + ",\"type\":\"SCALAR\"}";
        meshList += std::string(m == 0 ? "" : ",\n") +
                    "{\"primitives\":[\n{\"attributes\":{\"POSITION\":0},\"indices\":" + std::to_string(m + 1) +
                    ",\"mode\":" + std::to_string(mode) + "}]}";
    }
    views += "],\n";
    accessors += "],\n";
    const std::string uri = container == Container::External ? ",\"uri\":\"cube.bin\""
                            : container == Container::DataUri
                                ? ",\"uri\":\"data:application/octet-stream;base64," + base64Of(buffer) + "\""
                                : "";
    const std::string json = "{\"asset\":{\"version\":\"2.0\"},\n\"scene\":0,\"scenes\":[{\"nodes\":[" +
                             [&] {
                                 std::string list;
                                 int count = 0;
                                 for (std::size_t at = nodes.find("\"mesh\""); at != std::string::npos;
                                      at = nodes.find("\"mesh\"", at + 1)) { // each node a root
                                     list += (count == 0 ? "" : ",") + std::to_string(count);
                                     ++count;
                                 }
                                 return list;
                             }() +
                             "]}],\n\"nodes\":[" + nodes + "],\n\"meshes\":[" + meshList +
                             "],\n\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) + uri + "}],\n" +
                             views + accessors + "\"extras\":{}}\n";
    Gltf out;
    if (container != Container::Glb) {
        out.file = json;
        out.bin = container == Container::External ? buffer : "";
        return out;
    }
    out.file = samples::glb(json, buffer);
    return out;
}

formats::Beside besideOf(const std::map<std::string, std::string>& files)
{
    return [files](const std::string& name) -> std::optional<std::string> {
        const auto it = files.find(name);
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

const char* const plainAndMirrored = "{\"mesh\":0,\"translation\":[-3,0,0]},{\"mesh\":0,\"translation\":[3,0,0],"
                                     "\"scale\":[-1,1,1]}";

} // namespace

// Judged in world space, use by use: a cube used plainly and under a
// mirror is consistent in both uses (the mirrored one judged with its
// triangles reversed); a triangle wound wrong is wrong in both, named by
// mesh, primitive and triangle from 0, with the primitive's line; a cube
// wound inward as a whole is inward plainly but outward in a mirror: its
// uses disagree, it is reported and nothing is turned.
TEST(FormatsTest, GltfIsJudgedUseByUseInWorldSpace)
{
    const Gltf right = cubeGltf(cubeTriangles(), plainAndMirrored, Container::DataUri);
    Checked c = check(right.file, "cube.gltf");
    EXPECT_EQ(c.analysis.toTurn, 0u) << ::testing::PrintToString(c.lines);
    EXPECT_EQ(c.analysis.parts.size(), 2u);

    const Gltf wrong = cubeGltf(turnedAt(cubeTriangles(), {3}), plainAndMirrored, Container::DataUri);
    c = check(wrong.file, "cube.gltf");
    EXPECT_EQ(c.analysis.toTurn, 2u);
    EXPECT_TRUE(anyBegins(c.lines, "cube.gltf:5: error: mesh 0 primitive 0 triangle 3 (as node 0 uses it) is wound "
                                   "against its neighbours"))
        << ::testing::PrintToString(c.lines);
    EXPECT_TRUE(anyBegins(c.lines, "cube.gltf:5: error: mesh 0 primitive 0 triangle 3 (as node 1 uses it)"));

    // A cube wound inward as a whole stays inward in a mirror (its
    // triangles judged reversed): both uses turn it.
    std::vector<Tri> inward = cubeTriangles();
    for (Tri& t : inward) {
        std::swap(t[0], t[1]);
    }
    c = check(cubeGltf(inward, plainAndMirrored, Container::DataUri).file, "cube.gltf");
    EXPECT_EQ(c.analysis.toTurn, 24u);

    // The cube's top (its triangles 6 and 7, a mesh of its own, wound
    // inward) closes the rest of the cube in node 0's use, where it is to be
    // turned, and lies alone in node 2's, where nothing is: its uses
    // disagree, and it is reported, not turned.
    const std::vector<Tri> all = cubeTriangles();
    std::vector<Tri> rest;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i != 6 && i != 7) {
            rest.push_back(all[i]);
        }
    }
    const std::vector<Tri> top = turnedAt({all[6], all[7]}, {0, 1});
    c = check(
        meshesGltf({top, rest}, "{\"mesh\":0},{\"mesh\":1},{\"mesh\":0,\"translation\":[5,0,0]}", Container::DataUri)
            .file,
        "cube.gltf");
    EXPECT_EQ(c.analysis.toTurn, 0u) << ::testing::PrintToString(c.lines);
    EXPECT_TRUE(anyBegins(c.lines, "cube.gltf:5: error: mesh 0 primitive 0 triangle 0: its uses disagree (node 0 "
                                   "would turn it, node 2 would not): it is not turned"))
        << ::testing::PrintToString(c.lines);
    EXPECT_FALSE(anyBegins(c.lines, "cube.gltf:5: error: mesh 0 primitive 0 triangle 0 (as node 0 uses it) is wound"));

    // The whole cube wound inward, its top again alone: the closed part is
    // inward as a whole, but its top's two triangles are not turned, and the
    // part's finding says so.
    std::vector<Tri> inwardRest, inwardTop = {all[6], all[7]};
    for (const Tri& t : rest) {
        inwardRest.push_back({t[1], t[0], t[2]});
    }
    for (Tri& t : inwardTop) {
        std::swap(t[0], t[1]);
    }
    c = check(meshesGltf({inwardTop, inwardRest}, "{\"mesh\":0},{\"mesh\":1},{\"mesh\":0,\"translation\":[5,0,0]}",
                         Container::DataUri)
                  .file,
              "cube.gltf");
    EXPECT_EQ(c.analysis.toTurn, 10u);
    EXPECT_EQ(c.analysis.unresolved, 2u);
    EXPECT_TRUE(std::any_of(c.lines.begin(), c.lines.end(), [](const std::string& l) {
        return l.find("is closed and wound inward as a whole: every face's front side faces in; 10 of its 12 are "
                      "turned, the others' uses disagree") != std::string::npos;
    })) << ::testing::PrintToString(c.lines);
}

// The fix swaps the first two indices of each triangle to turn, once
// however many nodes use it: a .glb comes out the same size with its JSON
// chunk untouched; a .gltf with a buffer beside it gets the output's own
// .bin, its JSON changed only in that buffer's uri; a data: URI is written
// anew. A triangle to turn inside a strip is refused.
TEST(FormatsTest, GltfFixesSwapExactlyTheIndicesOfEachTriangleToTurn)
{
    const std::vector<Tri> wrong = turnedAt(cubeTriangles(), {3, 10});
    const Gltf right = cubeGltf(cubeTriangles(), plainAndMirrored, Container::External);
    for (const Container container : {Container::Glb, Container::External, Container::DataUri}) {
        const Gltf g = cubeGltf(wrong, plainAndMirrored, container);
        const std::string name = container == Container::Glb ? "cube.glb" : "cube.gltf";
        const Checked c = check(g.file, name, besideOf({{"cube.bin", g.bin}}));
        ASSERT_EQ(c.analysis.toTurn, 4u) << name;
        const formats::Fixed f = formats::fixed(c.model, g.file, c.analysis.turn, "out/fixed." + name.substr(5));
        ASSERT_TRUE(f.ok) << f.why;
        if (container == Container::Glb) {
            ASSERT_EQ(f.bytes.size(), g.file.size());
            const std::size_t bin = c.model.gltf.binOffset;
            EXPECT_EQ(f.bytes.substr(0, bin), g.file.substr(0, bin)) << "the header or the JSON chunk changed";
            const Gltf expected = cubeGltf(cubeTriangles(), plainAndMirrored, Container::Glb);
            EXPECT_EQ(f.bytes.substr(bin), expected.file.substr(bin));
            EXPECT_TRUE(f.beside.empty());
        } else if (container == Container::External) {
            ASSERT_EQ(f.beside.size(), 1u);
            EXPECT_EQ(f.beside[0].first, "fixed.bin");
            EXPECT_EQ(f.beside[0].second, right.bin);
            std::string json = g.file;
            json.replace(json.find("\"cube.bin\""), 10, "\"fixed.bin\"");
            EXPECT_EQ(f.bytes, json);
        } else {
            EXPECT_EQ(f.bytes, cubeGltf(cubeTriangles(), plainAndMirrored, Container::DataUri).file);
        }
        const Checked again = check(f.bytes, name, besideOf({{"fixed.bin", right.bin}}));
        EXPECT_EQ(again.analysis.toTurn, 0u) << name;
    }

    // A strip of two triangles, the second wound against the first: named,
    // and not fixed.
    std::vector<Tri> strip = cubeTriangles();
    const Gltf g = cubeGltf(strip, "{\"mesh\":0}", Container::DataUri, 5);
    const Checked c = check(g.file, "strip.gltf");
    std::vector<bool> turn(c.model.model.faces.size(), false);
    ASSERT_EQ(turn.size(), 2u);
    turn[1] = true;
    const formats::Fixed f = formats::fixed(c.model, g.file, turn, "fixed.gltf");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.why, "mesh 0 primitive 0 triangle 1 is to be turned, but it lies in a triangle strip, where turning it "
                     "would turn its neighbours too: nothing is written");
}

// The format by the name's extension, else by the bytes.
TEST(FormatsTest, TheFormatIsTheNamesOrElseTheBytes)
{
    const std::string binary = binaryStl(cubeTriangles(), {});
    const struct {
        const char* name;
        std::string bytes;
        formats::Format format;
    } cases[] = {
        {"a.OBJ", "solid", formats::Format::Obj},
        {"a.Stl", "v 0 0 0", formats::Format::Stl},
        {"a.glb", "", formats::Format::Gltf},
        {"a.gltf", "{}", formats::Format::Gltf},
        {"model", "glTF....", formats::Format::Gltf},
        {"model", binary, formats::Format::Stl},
        {"model", "  solid x\nendsolid x\n", formats::Format::Stl},
        {"model", "v 0 0 0\n", formats::Format::Obj},
        {"model", "\n  {\"asset\": {}}", formats::Format::Gltf},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formats::formatOf(c.name, c.bytes), c.format) << c.name;
    }
}

// A small file whose nodes use one mesh many times asks for a copy of its
// vertices for each use: counted before anything is made, and refused past
// the most a scene may draw (here 2,000 uses of 60,000 vertices stored
// nowhere, in 31 KB).
TEST(FormatsTest, AGltfSceneThatWouldDrawTooMuchIsRefusedBeforeAnythingIsMade)
{
    std::string nodes, roots;
    for (int i = 0; i < 2000; ++i) {
        nodes += std::string(i == 0 ? "" : ",") + "{\"mesh\":0}";
        roots += (i == 0 ? "" : ",") + std::to_string(i);
    }
    const std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + roots +
                             "]}],\"nodes\":[" + nodes +
                             "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
                             "\"accessors\":[{\"componentType\":5126,\"count\":60000,\"type\":\"VEC3\"}]}";
    const formats::Model m = formats::read(json, "many.gltf", {});
    EXPECT_FALSE(m.model.ok);
    ASSERT_FALSE(m.model.diagnostics.empty());
    EXPECT_EQ(obj::format("many.gltf", m.model.diagnostics.back()),
              "many.gltf: error: its scene draws 240000000 vertices and corners, its meshes' uses counted each: more "
              "than 4000000 for " +
                  std::to_string(json.size()) + " bytes (a mesh used by many nodes is drawn once for each)");
    EXPECT_TRUE(m.model.positions.empty());
}

// Two primitives that read the same indices: a triangle to turn in one is
// turned in the other too, so it is turned once where both are to be
// turned, and the fix is refused where the other keeps it.
TEST(FormatsTest, IndicesThatTwoPrimitivesReadAreTurnedOnlyWhereBothAgree)
{
    // Meshes 0 and 2 read the same index accessor.
    const auto withSharedMesh = [](const Gltf& g) {
        std::string json = g.file;
        const std::size_t end = json.find("],\n\"buffers\"");
        json.insert(end, ",\n{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}");
        return json;
    };
    const std::vector<Tri> all = cubeTriangles();
    // Both wound wrong at triangle 3, each a closed cube of its own.
    const std::string both = withSharedMesh(
        meshesGltf({turnedAt(all, {3}), all}, "{\"mesh\":0},{\"mesh\":2,\"translation\":[5,0,0]}", Container::DataUri));
    Checked c = check(both, "shared.gltf");
    EXPECT_EQ(c.analysis.toTurn, 2u) << ::testing::PrintToString(c.lines);
    formats::Fixed f = formats::fixed(c.model, both, c.analysis.turn, "fixed.gltf");
    ASSERT_TRUE(f.ok) << f.why;
    EXPECT_EQ(check(f.bytes, "fixed.gltf").analysis.toTurn, 0u) << "turned twice, or not at all";

    // The cube's top closes the rest in mesh 0's use (to be turned) and lies
    // alone in mesh 2's (kept): the bytes they share cannot be both.
    std::vector<Tri> rest;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i != 6 && i != 7) {
            rest.push_back(all[i]);
        }
    }
    const std::string split = withSharedMesh(
        meshesGltf({turnedAt({all[6], all[7]}, {0, 1}), rest},
                   "{\"mesh\":0},{\"mesh\":1},{\"mesh\":2,\"translation\":[5,0,0]}", Container::DataUri));
    c = check(split, "shared.gltf");
    EXPECT_EQ(c.analysis.toTurn, 2u) << ::testing::PrintToString(c.lines);
    f = formats::fixed(c.model, split, c.analysis.turn, "fixed.gltf");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.why, "mesh 2 primitive 0 triangle 0 reads the same bytes as a triangle to be turned, and would "
                     "change with it, though it is to be kept: nothing is written");

    // Two accessors over one buffer view, one for each mesh: the same bytes
    // swapped once, and the fix read back turns both.
    std::string aliased = meshesGltf({turnedAt(all, {3}), turnedAt(all, {3})},
                                     "{\"mesh\":0},{\"mesh\":1,\"translation\":[5,0,0]}", Container::DataUri)
                              .file;
    const std::string second = "{\"bufferView\":2,";
    aliased.replace(aliased.find(second), second.size(), "{\"bufferView\":1,");
    c = check(aliased, "aliased.gltf");
    EXPECT_EQ(c.analysis.toTurn, 2u);
    f = formats::fixed(c.model, aliased, c.analysis.turn, "fixed.gltf");
    ASSERT_TRUE(f.ok) << f.why;
    EXPECT_EQ(f.turned, 2u) << "a triangle of each mesh, their one pair of indices swapped once";
    EXPECT_EQ(check(f.bytes, "fixed.gltf").analysis.toTurn, 0u);
}

// Uses that disagree leave the analysis unclean (quelvor-winding exits 1),
// and a data: URI written without base64 is written anew in base64 under a
// header that says so; a .gltf's every buffer file gets one of the
// output's own, so that it reads them wherever it is written.
TEST(FormatsTest, GltfBuffersAreWrittenSoThatTheOutputReadsThem)
{
    const std::vector<Tri> all = cubeTriangles();
    std::vector<Tri> rest;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i != 6 && i != 7) {
            rest.push_back(all[i]);
        }
    }
    const Checked split =
        check(meshesGltf({turnedAt({all[6], all[7]}, {0, 1}), rest},
                         "{\"mesh\":0},{\"mesh\":1},{\"mesh\":0,\"translation\":[5,0,0]}", Container::DataUri)
                  .file,
              "cube.gltf");
    EXPECT_EQ(split.analysis.unresolved, 2u);
    EXPECT_FALSE(split.analysis.clean());

    // Percent-encoded: the bytes as they are, each %XX.
    const Gltf g = cubeGltf(turnedAt(all, {3}), "{\"mesh\":0}", Container::External);
    std::string percent;
    for (const char ch : g.bin) {
        char code[4];
        std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(ch));
        percent += code;
    }
    std::string text = g.file;
    text.replace(text.find("\"cube.bin\""), 10, "\"data:application/octet-stream," + percent + "\"");
    Checked c = check(text, "cube.gltf");
    ASSERT_EQ(c.analysis.toTurn, 1u) << ::testing::PrintToString(c.lines);
    formats::Fixed f = formats::fixed(c.model, text, c.analysis.turn, "fixed.gltf");
    ASSERT_TRUE(f.ok) << f.why;
    EXPECT_NE(f.bytes.find("\"data:application/octet-stream;base64,"), std::string::npos);
    EXPECT_EQ(check(f.bytes, "fixed.gltf").analysis.toTurn, 0u);

    // Two buffer files, only the second's bytes changed: both written anew
    // beside the output.
    std::string two = g.file;
    two.replace(two.find("\"buffers\":[{"), 12, "\"buffers\":[{\"byteLength\":4,\"uri\":\"pad.bin\"},{");
    two.replace(two.find("{\"buffer\":0,"), 12, "{\"buffer\":1,");
    two.replace(two.find("{\"buffer\":0,"), 12, "{\"buffer\":1,");
    c = check(two, "two.gltf", besideOf({{"cube.bin", g.bin}, {"pad.bin", "PAD!"}}));
    ASSERT_EQ(c.analysis.toTurn, 1u) << ::testing::PrintToString(c.lines);
    f = formats::fixed(c.model, two, c.analysis.turn, "elsewhere/fixed.gltf");
    ASSERT_TRUE(f.ok) << f.why;
    ASSERT_EQ(f.beside.size(), 2u);
    EXPECT_EQ(f.beside[0], std::make_pair(std::string("fixed-0.bin"), std::string("PAD!")));
    EXPECT_EQ(f.beside[1].first, "fixed-1.bin");
    EXPECT_NE(f.bytes.find("\"uri\":\"fixed-0.bin\""), std::string::npos);
    EXPECT_NE(f.bytes.find("\"uri\":\"fixed-1.bin\""), std::string::npos);
    EXPECT_EQ(check(f.bytes, "fixed.gltf",
                    besideOf({{f.beside[0].first, f.beside[0].second}, {f.beside[1].first, f.beside[1].second}}))
                  .analysis.toTurn,
              0u);
}

// A scene that draws nothing is refused, as an OBJ file without a face is:
// no mesh at all, or a mesh of points only (left out with a warning).
TEST(FormatsTest, AGltfSceneThatDrawsNothingIsRefused)
{
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {"{\"asset\":{\"version\":\"2.0\"}}", "m.gltf: error: its scene has no mesh: there is nothing to draw"},
        {"{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":"
         "{\"POSITION\":0},\"mode\":0}]}],\"accessors\":[{\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}]}",
         "m.gltf: error: its scene's meshes have no triangles or lines with positions: there is nothing to draw"},
    };
    for (const auto& c : cases) {
        const formats::Model m = formats::read(c.json, "m.gltf", {});
        EXPECT_FALSE(m.model.ok) << c.json;
        ASSERT_FALSE(m.model.diagnostics.empty());
        EXPECT_EQ(obj::format("m.gltf", m.model.diagnostics.back()), c.error);
    }
}
