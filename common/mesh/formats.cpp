// glTF and STL read into the form the OBJ reader gives, named as their
// own formats count their faces, and written back with faces turned.
#include "formats.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <set>
#include <utility>

#include "place_key.h"

namespace formats {

namespace {

bool endsWith(std::string_view name, std::string_view ext)
{
    if (name.size() < ext.size()) {
        return false;
    }
    for (std::size_t i = 0; i < ext.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[name.size() - ext.size() + i])) != ext[i]) {
            return false;
        }
    }
    return true;
}

std::uint32_t le32(std::string_view b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) {
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
    }
    return v;
}

std::vector<obj::Diagnostic> asObj(const std::vector<mesh::Diagnostic>& found)
{
    std::vector<obj::Diagnostic> out;
    out.reserve(found.size());
    for (const mesh::Diagnostic& d : found) {
        out.push_back({d.line, d.error, d.text});
    }
    return out;
}

// "(1, -0.5, 2)": a vertex by where it is, for formats that do not number
// their vertices.
std::string placeOf(const obj::Vec3& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.9g, %.9g, %.9g)", p.x, p.y, p.z);
    return text;
}

bool noArea(const obj::Vec3& a, const obj::Vec3& b, const obj::Vec3& c)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    return uy * vz - uz * vy == 0 && uz * vx - ux * vz == 0 && ux * vy - uy * vx == 0;
}

// A face of three corners at the end of the model, its corners in
// positions, with its colour and line.
void addTriangle(obj::Model* m, std::array<std::uint32_t, 3> c, obj::Colour colour, int line)
{
    obj::Element e;
    e.kind = obj::Kind::Face;
    e.first = static_cast<std::uint32_t>(m->corners.size());
    e.count = 3;
    e.colour = colour;
    e.hasMaterial = true;
    e.line = line;
    m->corners.insert(m->corners.end(), c.begin(), c.end());
    m->faces.push_back(static_cast<std::uint32_t>(m->elements.size()));
    m->elements.push_back(e);
    m->noArea.push_back(noArea(m->positions[c[0]], m->positions[c[1]], m->positions[c[2]]));
}

// ---- STL ----

void readStl(std::string_view bytes, Model* out)
{
    // (A binary file's facets are read from its bytes, here and when it is
    // fixed, rather than held a second time.)
    out->stl = stl::read(bytes, false);
    const stl::Model& s = out->stl;
    obj::Model& m = out->model;
    m.diagnostics = asObj(s.diagnostics);
    if (!s.ok) {
        return;
    }
    const std::size_t facets = s.binary ? s.binaryFacets : s.facets.size();
    // Welded by exact position (0 and -0 alike): each place once, in the
    // order first met, found through a table of the places' bits.
    const std::size_t n = facets * 3;
    const auto bits = [](float f) {
        std::uint32_t b = 0;
        std::memcpy(&b, &f, 4);
        return b == 0x80000000u ? 0u : b;
    };
    // A closed surface of triangles has about half as many places as
    // facets: the table starts at that and doubles whenever it is half
    // full.
    std::size_t capacity = 16;
    while (capacity < n / 3) {
        capacity *= 2;
    }
    constexpr std::uint32_t empty = UINT32_MAX;
    std::vector<std::uint32_t> table(capacity, empty);
    std::vector<std::array<std::uint32_t, 3>> placeBits;
    placeBits.reserve(n / 6 + 1);
    m.positions.reserve(n / 6 + 1);
    // (Keyed as place_key.h says; the places' order is the order first met
    // whatever the key.)
    const std::uint64_t seed = placekey::fresh();
    const auto slotOf = [&](const std::array<std::uint32_t, 3>& key) {
        const std::uint64_t h = placekey::mix(placekey::mix(seed ^ (std::uint64_t{key[1]} << 32 | key[0])) ^ key[2]);
        std::size_t slot = static_cast<std::size_t>(h) & (capacity - 1);
        while (table[slot] != empty && placeBits[table[slot]] != key) {
            slot = (slot + 1) & (capacity - 1);
        }
        return slot;
    };
    const auto placeOfVertex = [&](const stl::Float3& v) {
        const std::array<std::uint32_t, 3> key = {bits(v[0]), bits(v[1]), bits(v[2])};
        std::size_t slot = slotOf(key);
        if (table[slot] == empty) {
            if (2 * (placeBits.size() + 1) > capacity) {
                capacity *= 2;
                table.assign(capacity, empty);
                for (std::uint32_t k = 0; k < placeBits.size(); ++k) {
                    table[slotOf(placeBits[k])] = k;
                }
                slot = slotOf(key);
            }
            table[slot] = static_cast<std::uint32_t>(m.positions.size());
            placeBits.push_back(key);
            m.positions.push_back({v[0], v[1], v[2]});
        }
        return table[slot];
    };
    m.corners.reserve(n);
    m.elements.reserve(facets);
    m.faces.reserve(facets);
    obj::Findings normals;
    for (std::size_t f = 0; f < facets; ++f) {
        const stl::Facet facet = s.binary ? stl::binaryFacet(bytes, static_cast<std::uint32_t>(f)) : s.facets[f];
        const int line = s.binary ? 0 : s.written[f].line;
        const obj::Colour colour =
            facet.coloured ? obj::Colour{facet.rgb[0] / 255.0f, facet.rgb[1] / 255.0f, facet.rgb[2] / 255.0f}
                           : obj::paletteColour(f);
        const auto& v = facet.vertex;
        const std::uint32_t a = placeOfVertex(v[0]), b = placeOfVertex(v[1]), c = placeOfVertex(v[2]);
        addTriangle(&m, {a, b, c}, colour, line);
        const double ux = v[1][0] - v[0][0], uy = v[1][1] - v[0][1], uz = v[1][2] - v[0][2];
        const double wx = v[2][0] - v[0][0], wy = v[2][1] - v[0][1], wz = v[2][2] - v[0][2];
        const double along = facet.normal[0] * (uy * wz - uz * wy) + facet.normal[1] * (uz * wx - ux * wz) +
                             facet.normal[2] * (ux * wy - uy * wx);
        if (along < 0) {
            normals.add("normal against winding", line, false,
                        mesh::say("facet %'s stored normal points against its winding: the side its corners run "
                                  "counter-clockwise round faces the other way",
                                  {f + 1}));
        }
    }
    std::vector<std::uint32_t>().swap(table);
    std::vector<std::array<std::uint32_t, 3>>().swap(placeBits);
    for (obj::Diagnostic& d : normals.take()) {
        m.diagnostics.push_back(std::move(d));
    }
    m.ok = true;
    out->naming.face = [](std::uint32_t f) {
        return mesh::say("facet %", {f + 1});
    };
    out->naming.faceCount = [](std::uint32_t c) {
        return mesh::say(c == 1 ? "% facet" : "% facets", {c});
    };
}

#if QUELVOR_READS_GLTF
// ---- glTF ----

// A linear colour channel, 0 to 1, in sRGB for the screen.
float toSrgb(float linear)
{
    const float c = std::clamp(linear, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

obj::Colour srgbOf(const gltf::Rgba& base, const gltf::Rgba* vertex)
{
    const auto channel = [&](int k) {
        return toSrgb(base[static_cast<std::size_t>(k)] * (vertex ? (*vertex)[static_cast<std::size_t>(k)] : 1.0f));
    };
    return {channel(0), channel(1), channel(2)};
}

// The vertices and corners a scene draws, its meshes' uses counted each.
std::uint64_t drawnByScene(const gltf::Asset& a)
{
    std::uint64_t drawn = 0;
    for (const gltf::Use& u : a.uses) {
        const gltf::Mesh& mesh = a.meshes[u.mesh];
        for (std::uint32_t pi = mesh.first; pi < mesh.first + mesh.count; ++pi) {
            const gltf::Primitive& p = a.primitives[pi];
            if (p.positions >= 0) {
                drawn += std::uint64_t{p.vertices} + p.slots;
            }
        }
    }
    return drawn;
}

void readGltf(std::string_view bytes, const std::string& name, const Beside& beside, Model* out)
{
    out->gltf = gltf::read(bytes, name, beside ? gltf::Resolver(beside) : gltf::Resolver());
    const gltf::Asset& a = out->gltf;
    obj::Model& m = out->model;
    m.diagnostics = asObj(a.diagnostics);
    if (!a.ok) {
        return;
    }
    std::vector<std::uint32_t> usesOfMesh(a.meshes.size(), 0);
    for (const gltf::Use& u : a.uses) {
        ++usesOfMesh[u.mesh];
    }
    // Every use of a mesh is drawn with its own copy of its vertices: a
    // small file whose nodes use one large mesh many times could ask for
    // more than any machine holds. Counted before anything is made.
    const std::uint64_t drawn = drawnByScene(a);
    // (As much as the file and its buffers justify: sixteen a byte, and at
    // least a few million, for a small file that uses a mesh many times.)
    std::uint64_t given = bytes.size();
    for (const gltf::Buffer& b : a.buffers) {
        given += b.source == gltf::Source::External ? b.data.size() : 0;
    }
    const std::uint64_t limit = std::min(largestScene, std::max(smallScene, 16 * given));
    if (drawn > limit) {
        m.diagnostics.push_back({0, true,
                                 mesh::say("its scene draws % vertices and corners, its meshes' uses counted each: "
                                           "more than % for % bytes (a mesh used by many nodes is drawn once for each)",
                                           {drawn, limit, given})});
        return;
    }
    // A colour for each corner only where some vertex has a colour of its
    // own (COLOR_0); else each face's and line's colour is all there is.
    bool perCorner = false;
    for (const gltf::Use& u : a.uses) {
        const gltf::Mesh& mesh = a.meshes[u.mesh];
        for (std::uint32_t pi = mesh.first; pi < mesh.first + mesh.count; ++pi) {
            perCorner = perCorner || (a.primitives[pi].positions >= 0 && a.primitives[pi].colours >= 0);
        }
    }
    for (std::uint32_t ui = 0; ui < a.uses.size(); ++ui) {
        const gltf::Use& u = a.uses[ui];
        const gltf::Mesh& mesh = a.meshes[u.mesh];
        const auto& t = u.matrix;
        for (std::uint32_t pi = mesh.first; pi < mesh.first + mesh.count; ++pi) {
            const gltf::Primitive& p = a.primitives[pi];
            if (p.positions < 0) {
                continue;
            }
            // Its vertices once for this use, in world space.
            const auto base = static_cast<std::uint32_t>(m.positions.size());
            for (const gltf::Float3& v : a.positionArrays[static_cast<std::size_t>(p.positions)]) {
                m.positions.push_back({t[0] * v[0] + t[4] * v[1] + t[8] * v[2] + t[12],
                                       t[1] * v[0] + t[5] * v[1] + t[9] * v[2] + t[13],
                                       t[2] * v[0] + t[6] * v[1] + t[10] * v[2] + t[14]});
            }
            const std::vector<gltf::Rgba>* colours =
                p.colours >= 0 ? &a.colourArrays[static_cast<std::size_t>(p.colours)] : nullptr;
            const auto colourOf = [&](std::uint32_t vertex) {
                return srgbOf(p.baseColour, colours ? &(*colours)[vertex] : nullptr);
            };
            const int line = a.binary ? 0 : p.line;
            const bool mirrored = u.sign() < 0;
            const std::uint32_t count = gltf::triangleCount(p.mode, p.slots);
            for (std::uint32_t number = 0; number < count; ++number) {
                const std::array<std::uint32_t, 3> slots = gltf::triangleSlots(p.mode, number);
                std::array<std::uint32_t, 3> v{};
                for (std::size_t k = 0; k < 3; ++k) {
                    v[k] = gltf::vertexAt(a, p, slots[k]);
                }
                // A mirrored use's front faces are its clockwise ones: judged
                // with two corners swapped.
                if (mirrored) {
                    std::swap(v[0], v[1]);
                }
                addTriangle(&m, {base + v[0], base + v[1], base + v[2]}, colourOf(v[2]), line);
                out->mirrored.push_back(mirrored);
                out->gltfFaces.push_back({ui, pi, number});
                if (perCorner) {
                    for (const std::uint32_t k : v) {
                        out->cornerColours.push_back(colourOf(k));
                    }
                }
            }
            const std::uint32_t segments = gltf::segmentCount(p.mode, p.slots);
            for (std::uint32_t s = 0; s < segments; ++s) {
                const auto slots = gltf::segmentSlots(p.mode, p.slots, s);
                obj::Element e;
                e.kind = obj::Kind::Polyline;
                e.first = static_cast<std::uint32_t>(m.corners.size());
                e.count = 2;
                e.line = line;
                for (const std::uint32_t slot : slots) {
                    const std::uint32_t vertex = gltf::vertexAt(a, p, slot);
                    m.corners.push_back(base + vertex);
                    if (perCorner) {
                        out->cornerColours.push_back(colourOf(vertex));
                    }
                }
                e.colour = colourOf(gltf::vertexAt(a, p, slots[1]));
                e.hasMaterial = true;
                m.elements.push_back(e);
            }
        }
    }
    if (m.elements.empty()) {
        m.diagnostics.push_back({0, true,
                                 a.uses.empty() ? "its scene has no mesh: there is nothing to draw"
                                                : "its scene's meshes have no triangles or lines with positions: "
                                                  "there is nothing to draw"});
        return;
    }
    m.ok = true;
    // The names, kept apart from the model so that they outlive its moves.
    struct Names {
        std::vector<GltfFace> faces;
        std::vector<std::array<std::uint32_t, 2>> primitive; // mesh, number
        std::vector<std::uint32_t> node;                     // of each use
        std::vector<bool> shared;                            // each use's mesh used more than once
    };
    auto names = std::make_shared<Names>();
    names->faces = out->gltfFaces;
    for (const gltf::Primitive& p : a.primitives) {
        names->primitive.push_back({p.mesh, p.number});
    }
    for (const gltf::Use& u : a.uses) {
        names->node.push_back(u.node);
        names->shared.push_back(usesOfMesh[u.mesh] > 1);
    }
    out->naming.face = [names](std::uint32_t f) {
        const GltfFace& g = names->faces[f];
        const auto& [meshNumber, number] = names->primitive[g.primitive];
        std::string text = mesh::say("mesh % primitive % triangle %", {meshNumber, number, g.triangle});
        return names->shared[g.use] ? text + mesh::say(" (as node % uses it)", {names->node[g.use]}) : text;
    };
    out->naming.faceCount = [](std::uint32_t c) {
        return mesh::say(c == 1 ? "% triangle" : "% triangles", {c});
    };
}
#else
// Built without glTF (a page built with QUELVOR_PAGE_GLTF off): a glTF file
// is refused in words that say where it is read.
void readGltf(std::string_view, const std::string&, const Beside&, Model* out)
{
    out->model.ok = false;
    out->model.diagnostics.push_back({0, true,
                                      "a glTF file: this build reads OBJ and STL only; quelvor-winding, "
                                      "quelvor-frames and quelvor-explore read glTF"});
}
#endif

// ---- Fixing ----

// An edit of a text: bytes [begin, end) replaced.
struct Edit {
    std::size_t begin, end;
    std::string with;
};

std::string applied(std::string_view text, std::vector<Edit> edits)
{
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t at = 0;
    for (const Edit& e : edits) {
        out.append(text.substr(at, e.begin - at));
        out += e.with;
        at = e.end;
    }
    out.append(text.substr(at));
    return out;
}

// Whether a facet's stored normal points against its winding once its
// first two corners are swapped (a zero normal never does).
bool againstOnceTurned(const stl::Facet& facet)
{
    const auto& v = facet.vertex;
    const double ux = v[1][0] - v[0][0], uy = v[1][1] - v[0][1], uz = v[1][2] - v[0][2];
    const double wx = v[2][0] - v[0][0], wy = v[2][1] - v[0][1], wz = v[2][2] - v[0][2];
    const double along = facet.normal[0] * (uy * wz - uz * wy) + facet.normal[1] * (uz * wx - ux * wz) +
                         facet.normal[2] * (ux * wy - uy * wx);
    return along > 0; // with the winding as it was: against it once turned
}

// A binary STL's turned facets turned in its own bytes: each facet read
// before its 50 bytes change, and no other byte touched.
Fixed fixBinaryStl(const Model& m, std::string bytes, const std::vector<bool>& turn)
{
    Fixed out;
    out.bytes = std::move(bytes);
    for (std::size_t f = 0; f < turn.size() && f < m.stl.binaryFacets; ++f) {
        if (!turn[f]) {
            continue;
        }
        ++out.turned;
        const bool negate = againstOnceTurned(stl::binaryFacet(out.bytes, static_cast<std::uint32_t>(f)));
        const std::size_t o = stl::facetOffset(f);
        std::swap_ranges(out.bytes.begin() + static_cast<std::ptrdiff_t>(o + 12),
                         out.bytes.begin() + static_cast<std::ptrdiff_t>(o + 24),
                         out.bytes.begin() + static_cast<std::ptrdiff_t>(o + 24));
        if (negate) {
            for (std::size_t k = 0; k < 3; ++k) { // each number's sign bit, in its last byte
                out.bytes[o + 4 * k + 3] = static_cast<char>(out.bytes[o + 4 * k + 3] ^ '\x80');
            }
        }
    }
    out.ok = true;
    return out;
}

Fixed fixStl(const Model& m, std::string_view bytes, const std::vector<bool>& turn)
{
    Fixed out;
    const stl::Model& s = m.stl;
    if (s.binary) {
        return fixBinaryStl(m, std::string(bytes), turn);
    }
    std::vector<Edit> edits;
    for (std::size_t f = 0; f < turn.size() && f < s.written.size(); ++f) {
        if (!turn[f]) {
            continue;
        }
        ++out.turned;
        const stl::Written& w = s.written[f];
        const auto text = [&](const stl::Span& span) {
            return std::string(bytes.substr(span.begin, span.end - span.begin));
        };
        edits.push_back({w.vertex[0].begin, w.vertex[0].end, text(w.vertex[1])});
        edits.push_back({w.vertex[1].begin, w.vertex[1].end, text(w.vertex[0])});
        if (againstOnceTurned(s.facets[f])) {
            for (const stl::Span& n : w.normal) {
                const char sign = n.end > n.begin ? bytes[n.begin] : ' ';
                if (sign == '-') {
                    edits.push_back({n.begin, n.begin + 1, ""});
                } else if (sign == '+') {
                    edits.push_back({n.begin, n.begin + 1, "-"});
                } else {
                    edits.push_back({n.begin, n.begin, "-"});
                }
            }
        }
    }
    out.bytes = applied(bytes, std::move(edits));
    out.ok = true;
    return out;
}

#if QUELVOR_READS_GLTF
// A file's name as a buffer's uri writes it: a JSON string, each byte
// outside the unreserved ones percent-encoded.
std::string uriOf(const std::string& name)
{
    std::string out = "\"";
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", u);
            out += code;
        }
    }
    return out + "\"";
}

const char* modeName(gltf::Mode mode)
{
    return mode == gltf::Mode::TriangleStrip ? "a triangle strip" : "a triangle fan";
}

// Whether two accessors that the scene's primitives read could share bytes:
// one accessor read by two primitives (or twice by one), or two whose bytes
// overlap in a buffer. Then a fix is read back before it is written.
bool bytesMayBeShared(const gltf::Asset& a)
{
    struct Span {
        std::uint32_t buffer;
        std::uint64_t begin, end;
        std::int32_t accessor;
    };
    std::vector<Span> spans;
    std::set<std::int32_t> seen;
    const auto add = [&](std::int32_t ai) {
        if (ai < 0) {
            return false;
        }
        if (!seen.insert(ai).second) {
            return true; // read twice
        }
        const gltf::Layout& l = a.accessors[static_cast<std::size_t>(ai)];
        if (l.stored && l.count > 0) {
            spans.push_back({l.buffer, l.offset, l.offset + (l.count - 1) * l.stride + l.elementSize, ai});
        }
        if (l.sparse > 0) {
            spans.push_back({l.valueBuffer, l.valueOffset, l.valueOffset + l.sparse * l.elementSize, ai});
        }
        return false;
    };
    for (const gltf::Primitive& p : a.primitives) {
        if (p.positions < 0) {
            continue;
        }
        std::vector<std::int32_t> accessors(p.vertexAccessors.begin(), p.vertexAccessors.end());
        accessors.push_back(p.indexAccessor);
        for (const std::int32_t ai : accessors) {
            if (add(ai)) {
                return true;
            }
        }
    }
    std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) {
        return x.buffer != y.buffer ? x.buffer < y.buffer : x.begin < y.begin;
    });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].buffer == spans[i - 1].buffer && spans[i].begin < spans[i - 1].end) {
            return true;
        }
    }
    return false;
}

// The fixed model read back: every face as it was, but for those turned,
// whose first two corners swap; every line as it was. Where a face differs,
// what went wrong, in words; "" when none does.
std::string readBack(const Model& m, const Fixed& f, const std::vector<bool>& turn, const std::string& outName)
{
    const Beside beside = [&](const std::string& name) -> std::optional<std::string> {
        for (const auto& [file, bytes] : f.beside) {
            if (file == name) {
                return bytes;
            }
        }
        return std::nullopt;
    };
    const Model again = read(f.bytes, outName, beside);
    if (!again.model.ok || again.model.elements.size() != m.model.elements.size() ||
        again.model.corners.size() != m.model.corners.size()) {
        return "read back, the fixed file is not the same model";
    }
    std::size_t face = 0;
    for (std::size_t e = 0; e < m.model.elements.size(); ++e) {
        const obj::Element& was = m.model.elements[e];
        const bool turned = was.kind == obj::Kind::Face && turn[face];
        for (std::uint32_t i = 0; i < was.count; ++i) {
            const std::uint32_t k = turned && i < 2 ? 1 - i : i;
            const obj::Vec3& p = m.model.positions[m.model.corners[was.first + k]];
            const obj::Vec3& q = again.model.positions[again.model.corners[was.first + i]];
            const bool sameColour =
                m.cornerColours.empty() || (m.cornerColours[was.first + k].r == again.cornerColours[was.first + i].r &&
                                            m.cornerColours[was.first + k].g == again.cornerColours[was.first + i].g &&
                                            m.cornerColours[was.first + k].b == again.cornerColours[was.first + i].b);
            if (p.x != q.x || p.y != q.y || p.z != q.z || !sameColour) {
                const std::string name =
                    was.kind == obj::Kind::Face ? m.naming.face(static_cast<std::uint32_t>(face)) : "a line";
                return turned ? name + " reads its bytes twice (two accessors over the same bytes), and would not "
                                       "be turned"
                              : name + " reads the same bytes as a triangle to be turned, and would change with it, "
                                       "though it is to be kept";
            }
        }
        face += was.kind == obj::Kind::Face ? 1 : 0;
    }
    return "";
}

Fixed fixGltf(const Model& m, std::string_view bytes, const std::vector<bool>& turn, const std::string& outName)
{
    Fixed out;
    const gltf::Asset& a = m.gltf;
    std::vector<std::string> data(a.buffers.size());
    std::vector<bool> changed(a.buffers.size(), false);
    // Each pair of byte ranges swapped once, however many accessors, uses
    // and primitives lead to it.
    std::set<std::array<std::uint64_t, 4>> swapped;
    const auto swapBytes = [&](const gltf::Location& x, const gltf::Location& y, std::size_t size) {
        const std::array<std::uint64_t, 4> key = {x.buffer, x.offset, y.buffer, y.offset};
        if (!swapped.insert(key).second) {
            return;
        }
        for (const std::uint32_t b : {x.buffer, y.buffer}) {
            if (!changed[b]) {
                data[b] = a.buffers[b].data;
                changed[b] = true;
            }
        }
        for (std::size_t k = 0; k < size; ++k) {
            std::swap(data[x.buffer][x.offset + k], data[y.buffer][y.offset + k]);
        }
    };
    std::set<std::pair<std::uint32_t, std::uint32_t>> done; // primitive, triangle
    for (std::size_t f = 0; f < turn.size() && f < m.gltfFaces.size(); ++f) {
        if (!turn[f]) {
            continue;
        }
        const GltfFace& g = m.gltfFaces[f];
        const gltf::Primitive& p = a.primitives[g.primitive];
        if (p.mode != gltf::Mode::Triangles) {
            out.why = mesh::say("mesh % primitive % triangle % is to be turned, but it lies in %, where turning it "
                                "would turn its neighbours too: nothing is written",
                                {p.mesh, p.number, g.triangle, modeName(p.mode)});
            return out;
        }
        // Each triangle once, however many nodes use its mesh.
        if (!done.insert({g.primitive, g.triangle}).second) {
            continue;
        }
        ++out.turned;
        // Indexed: its first two indices swap. Unindexed: its first two
        // vertices' records, in every attribute.
        const std::uint64_t slotA = 3ull * g.triangle, slotB = slotA + 1;
        std::vector<std::int32_t> accessors;
        if (p.indexAccessor >= 0) {
            accessors.push_back(p.indexAccessor);
        } else {
            accessors.assign(p.vertexAccessors.begin(), p.vertexAccessors.end());
        }
        for (const std::int32_t ai : accessors) {
            const gltf::Layout& l = a.accessors[static_cast<std::size_t>(ai)];
            const gltf::Location x = gltf::locate(a, l, slotA), y = gltf::locate(a, l, slotB);
            if (!x.stored && !y.stored) {
                continue; // zeros both, stored nowhere
            }
            if (!x.stored || !y.stored) {
                out.why = mesh::say("mesh % primitive % triangle % is to be turned, but accessor % holds one of its "
                                    "corners nowhere (a sparse accessor without a buffer view): nothing is written",
                                    {p.mesh, p.number, g.triangle, ai});
                return out;
            }
            swapBytes(x, y, l.elementSize);
        }
    }
    std::vector<Edit> edits; // of the JSON text
    // Every buffer file the model reads gets one of the output's own beside
    // it, named after the file written (fixed.gltf, fixed.bin), so that the
    // output reads its buffers wherever it is written.
    const std::size_t slash = outName.rfind('/');
    const std::string base = slash == std::string::npos ? outName : outName.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const auto external = static_cast<std::size_t>(std::count_if(
        a.buffers.begin(), a.buffers.end(), [](const gltf::Buffer& b) { return b.source == gltf::Source::External; }));
    for (std::size_t b = 0; b < a.buffers.size(); ++b) {
        const gltf::Buffer& buffer = a.buffers[b];
        switch (buffer.source) {
        case gltf::Source::GlbBin:
            break;
        case gltf::Source::External: {
            const std::string name = external == 1 ? stem + ".bin" : stem + "-" + std::to_string(b) + ".bin";
            if (changed[b]) {
                out.beside.emplace_back(name, std::move(data[b]));
            } else {
                out.beside.emplace_back(name, buffer.data);
            }
            edits.push_back({buffer.uriBegin, buffer.uriEnd, uriOf(name)});
            break;
        }
        case gltf::Source::DataUri: {
            if (!changed[b]) {
                break;
            }
            // Written anew in base64, whatever it was written in.
            const std::string_view uri = bytes.substr(a.jsonOffset + buffer.uriBegin, buffer.uriEnd - buffer.uriBegin);
            const std::size_t comma = uri.find(',');
            std::string head = comma == std::string_view::npos ? std::string("\"data:application/octet-stream")
                                                               : std::string(uri.substr(0, comma));
            if (head.size() < 7 || head.compare(head.size() - 7, 7, ";base64") != 0) {
                head += ";base64";
            }
            edits.push_back({buffer.uriBegin, buffer.uriEnd,
                             head + "," + gltf::base64(std::string_view(data[b]).substr(0, buffer.length)) + "\""});
            break;
        }
        }
    }
    if (a.binary) {
        if (!edits.empty()) {
            out.why = "the .glb reads a buffer from a file beside it, which its fix would have to rename: nothing is "
                      "written";
            out.beside.clear();
            return out;
        }
        out.bytes = std::string(bytes);
        for (std::size_t b = 0; b < a.buffers.size(); ++b) {
            if (changed[b] && a.buffers[b].source == gltf::Source::GlbBin) {
                out.bytes.replace(a.binOffset, a.buffers[b].length, data[b], 0, a.buffers[b].length);
            }
        }
    } else {
        out.bytes = applied(bytes, std::move(edits));
    }
    if (bytesMayBeShared(a)) {
        const std::string wrong = readBack(m, out, turn, outName);
        if (!wrong.empty()) {
            out.why = wrong + ": nothing is written";
            out.bytes.clear();
            out.beside.clear();
            return out;
        }
    }
    out.ok = true;
    return out;
}

#else
Fixed fixGltf(const Model&, std::string_view, const std::vector<bool>&, const std::string&)
{
    Fixed out;
    out.why = "glTF is not read in this build";
    return out;
}
#endif

} // namespace

Fixed fixed(const Model& m, std::string_view bytes, const std::vector<bool>& turn, const std::string& outName)
{
    switch (m.format) {
    case Format::Stl:
        return fixStl(m, bytes, turn);
    case Format::Gltf:
        return fixGltf(m, bytes, turn, outName);
    case Format::Obj:
        break;
    }
    Fixed out;
    out.bytes = winding::turned(bytes, m.model, turn);
    out.turned = static_cast<std::uint32_t>(std::count(turn.begin(), turn.end(), true));
    out.ok = true;
    return out;
}

Fixed fixed(const Model& m, std::string&& bytes, const std::vector<bool>& turn, const std::string& outName)
{
    if (m.format == Format::Stl && m.stl.binary) {
        return fixBinaryStl(m, std::move(bytes), turn);
    }
    return fixed(m, std::string_view(bytes), turn, outName);
}

Format formatOf(std::string_view name, std::string_view bytes)
{
    if (endsWith(name, ".obj")) {
        return Format::Obj;
    }
    if (endsWith(name, ".gltf") || endsWith(name, ".glb")) {
        return Format::Gltf;
    }
    if (endsWith(name, ".stl")) {
        return Format::Stl;
    }
    if (bytes.substr(0, 4) == "glTF") {
        return Format::Gltf;
    }
    if (bytes.size() >= 84 && (bytes.size() - 84) % 50 == 0 && (bytes.size() - 84) / 50 == le32(bytes, 80)) {
        return Format::Stl;
    }
    const std::size_t first = bytes.find_first_not_of(" \t\r\n", bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0);
    if (first != std::string_view::npos && bytes.substr(first, 5) == "solid") {
        return Format::Stl;
    }
    // No OBJ statement begins with a brace: JSON, a .gltf's.
    if (first != std::string_view::npos && bytes[first] == '{') {
        return Format::Gltf;
    }
    return Format::Obj;
}

Model read(std::string_view bytes, const std::string& name, const Beside& beside)
{
    Model out;
    out.format = formatOf(name, bytes);
    switch (out.format) {
    case Format::Obj:
        out.model = obj::read(bytes, beside);
        break;
    case Format::Stl:
        readStl(bytes, &out);
        break;
    case Format::Gltf:
        readGltf(bytes, name, beside, &out);
        break;
    }
    return out;
}

winding::Analysis analyse(const Model& m)
{
    // Formats that do not number their vertices name one by where it is.
    winding::Naming naming = m.naming;
    if (m.format != Format::Obj) {
        naming.vertex = [&m](std::uint32_t v) {
            return placeOf(m.model.positions[v]);
        };
    }
    winding::Analysis a = winding::analyse(m.model, naming);
    if (!QUELVOR_READS_GLTF || m.format != Format::Gltf || m.gltf.uses.size() < 2) {
        return a;
    }
    // A triangle of a mesh used more than once: turned only where every use
    // agrees. Its faces by primitive and triangle.
    std::vector<std::uint64_t> firstOf(m.gltf.primitives.size() + 1, 0);
    for (std::size_t p = 0; p < m.gltf.primitives.size(); ++p) {
        firstOf[p + 1] = firstOf[p] + gltf::triangleCount(m.gltf.primitives[p].mode, m.gltf.primitives[p].slots);
    }
    constexpr std::uint8_t unseen = 0, kept = 1, turned = 2, mixed = 3;
    std::vector<std::uint8_t> verdict(firstOf.back(), unseen);
    const auto key = [&](std::size_t f) {
        return firstOf[m.gltfFaces[f].primitive] + m.gltfFaces[f].triangle;
    };
    for (std::size_t f = 0; f < m.gltfFaces.size(); ++f) {
        std::uint8_t& v = verdict[key(f)];
        const std::uint8_t now = a.turn[f] ? turned : kept;
        v = v == unseen || v == now ? now : mixed;
    }
    // The faces' own findings where their uses disagree go; the disagreement
    // is said instead, once a triangle.
    std::vector<obj::Diagnostic> findings;
    std::vector<std::uint32_t> findingFace, findingPart;
    for (std::size_t i = 0; i < a.findings.size(); ++i) {
        const std::uint32_t f = a.findingFace[i];
        if (f == winding::Analysis::noFace || verdict[key(f)] != mixed) {
            findings.push_back(a.findings[i]);
            findingFace.push_back(f);
            findingPart.push_back(a.findingPart[i]);
        }
    }
    // "nodes 1, 2 and 3"
    const auto nodes = [](const std::vector<std::uint32_t>& list) {
        std::string text = list.size() == 1 ? "node " : "nodes ";
        for (std::size_t i = 0; i < list.size(); ++i) {
            text += (i == 0 ? "" : i + 1 == list.size() ? " and " : ", ") + std::to_string(list[i]);
        }
        return text;
    };
    obj::Findings disagreements;
    for (std::size_t f = 0; f < m.gltfFaces.size(); ++f) {
        std::uint8_t& v = verdict[key(f)];
        if (v != mixed) {
            continue;
        }
        v = kept; // said once
        ++a.unresolved;
        const GltfFace& g = m.gltfFaces[f];
        const gltf::Primitive& p = m.gltf.primitives[g.primitive];
        std::vector<std::uint32_t> turning, keeping;
        for (std::size_t k = f; k < m.gltfFaces.size(); ++k) {
            if (key(k) == key(f)) {
                (a.turn[k] ? turning : keeping).push_back(m.gltf.uses[m.gltfFaces[k].use].node);
                a.turn[k] = false;
            }
        }
        disagreements.add("uses disagree", m.model.elements[m.model.faces[f]].line, true,
                          mesh::say("mesh % primitive % triangle %: its uses disagree (% would turn it, % would "
                                    "not): it is not turned",
                                    {p.mesh, p.number, g.triangle, nodes(turning), nodes(keeping)}));
    }
    a.toTurn = static_cast<std::uint32_t>(std::count(a.turn.begin(), a.turn.end(), true));
    std::vector<bool> wasInward;
    for (winding::Part& part : a.parts) {
        wasInward.push_back(part.inwardAsAWhole);
        part.turned = 0;
    }
    for (std::size_t f = 0; f < a.turn.size(); ++f) {
        a.parts[a.partOfFace[f]].turned += a.turn[f] ? 1 : 0;
    }
    for (winding::Part& part : a.parts) {
        part.inwardAsAWhole = part.closed && part.orientable && part.turned == part.faces;
    }
    // A part found wound inward as a whole, some of whose triangles' uses
    // disagree: its finding says how many are turned after all.
    for (std::size_t i = 0; i < findings.size();) {
        const std::uint32_t p = findingPart[i];
        if (p != winding::Analysis::noFace && wasInward[p] && !a.parts[p].inwardAsAWhole) {
            if (a.parts[p].turned == 0) {
                findings.erase(findings.begin() + static_cast<std::ptrdiff_t>(i));
                findingFace.erase(findingFace.begin() + static_cast<std::ptrdiff_t>(i));
                findingPart.erase(findingPart.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            std::string& text = findings[i].text;
            const std::size_t tail = text.rfind("; all ");
            if (tail != std::string::npos) {
                text.resize(tail);
                text += mesh::say("; % of its % are turned, the others' uses disagree",
                                  {a.parts[p].turned, a.parts[p].faces});
            }
        }
        ++i;
    }
    for (obj::Diagnostic& d : disagreements.take()) {
        findings.push_back(std::move(d));
        findingFace.push_back(winding::Analysis::noFace);
        findingPart.push_back(winding::Analysis::noFace);
    }
    a.findings = std::move(findings);
    a.findingFace = std::move(findingFace);
    a.findingPart = std::move(findingPart);
    return a;
}

mesh::Mesh toMesh(const Model& m, const winding::Analysis& analysis, std::string name)
{
    mesh::Mesh out = mesh::fromAnalysed(m.model, analysis, std::move(name));
    if (m.format != Format::Obj) {
        out.faceName = m.naming.face;
    }
    if (!m.cornerColours.empty()) {
        for (std::size_t i = 0; i < out.cornerColours.size() && i < m.cornerColours.size(); ++i) {
            out.cornerColours[i] = {m.cornerColours[i].r, m.cornerColours[i].g, m.cornerColours[i].b};
        }
    }
    // A mirrored use's triangles drawn as the file writes them: the two
    // corners swapped for judging go back.
    for (std::size_t f = 0; f < m.mirrored.size(); ++f) {
        if (!m.mirrored[f]) {
            continue;
        }
        mesh::Element& e = out.elements[m.model.faces[f]];
        std::swap(out.corners[e.first], out.corners[e.first + 1]);
        std::swap(out.cornerColours[e.first], out.cornerColours[e.first + 1]);
        e.mirrored = true;
    }
    return out;
}

} // namespace formats
