// Reading glTF: every layout an accessor may have decodes to the same
// positions, colours and indices, with the bytes of each kept where the
// file has them; .gltf with its buffers beside it or in data: URIs, and
// .glb; node transforms and the scene's uses of meshes; glTF's own corner
// orders; and every refusal, named by its line (or byte).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gltf.h"

namespace {

// Little-endian bytes, as glTF's buffers hold them.
struct Bytes {
    std::string s;
    // Appends the low 8 bits of v; the cast drops the rest. Each of these functions returns the
    // object itself, so that a record can be written as one chain of calls.
    Bytes& u8(unsigned v)
    {
        s += static_cast<char>(v);
        return *this;
    }
    // Low byte first: 13107, which is 0x3333, gives 33 33, and 3 gives 03 00.
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8); }
    // Low half first, so 0x4E4F534A comes out as the bytes 4A 53 4F 4E, the letters JSON that mark
    // a .glb's first chunk.
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // Copies the float's bits into an integer and writes that, so the bytes are little-endian
    // whatever the host's order, and a NaN or an infinity goes through as it is.
    Bytes& f32(float f)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    Bytes& vec3(float x, float y, float z) { return f32(x).f32(y).f32(z); }
    // Mostly padding: it moves what follows to an offset that is a multiple of its component's
    // size, which the reader insists on.
    Bytes& zeros(std::size_t n)
    {
        s.append(n, '\0');
        return *this;
    }
};

// Also used by the refusal table, which looks for this exact text in the square's file in order to
// replace it.
std::string dataUri(const std::string& bin)
{
    return "data:application/octet-stream;base64," + gltf::base64(bin);
}

// A .glb: header, JSON chunk (padded with spaces), BIN chunk (with zeros).
std::string glb(std::string json, std::string bin, bool withBin = true)
{
    // The outer remainder turns a padding of 4 into none: 5 bytes get 3 more, while 8 bytes get 0.
    // Padding comes first because the lengths written below include it.
    json.append((4 - json.size() % 4) % 4, ' ');
    bin.append((4 - bin.size() % 4) % 4, '\0');
    Bytes b;
    // 12 bytes of file header, then 8 of chunk header before each chunk's data. For the square
    // that is 12 + 8 + 452 + 8 + 60 = 540.
    const std::size_t length = 12 + 8 + json.size() + (withBin ? 8 + bin.size() : 0);
    b.s = "glTF";
    // After the magic come the version, the length of the whole file, and the JSON chunk's length
    // and type.
    b.u32(2).u32(static_cast<std::uint32_t>(length)).u32(static_cast<std::uint32_t>(json.size())).u32(0x4E4F534A);
    b.s += json;
    if (withBin) {
        b.u32(static_cast<std::uint32_t>(bin.size())).u32(0x004E4942);
        b.s += bin;
    }
    return b.s;
}

// A resolver over a few named files, which records what it was asked.
struct Files {
    // Keyed by the path just as the reader asks for it, after it has decoded the URI.
    std::map<std::string, std::string> files;
    // Filled for names that are not found too, so an empty list proves that a URI was refused
    // before anything was looked up.
    std::vector<std::string> asked;
    // The function returned holds a pointer to this object, so the object must stay alive and in
    // place while a reader may call it.
    gltf::Resolver resolver()
    {
        return [this](const std::string& path) -> std::optional<std::string> {
            asked.push_back(path);
            const auto f = files.find(path);
            return f == files.end() ? std::nullopt : std::optional<std::string>(f->second);
        };
    }
};

// One line for each diagnostic, in the reader's order, and an empty string when there are none. It
// is mainly the message of a failed check, but the zero padding test compares it whole.
std::string joined(const gltf::Asset& a, const std::string& name = "m.gltf")
{
    std::string out;
    for (const mesh::Diagnostic& d : a.diagnostics) {
        out += mesh::format(name, d) + "\n";
    }
    return out;
}

// A model of one mesh of one primitive, each part of it on its own line:
// 1 asset, 2 buffers, 3 bufferViews, 4 accessors, 5 meshes, 6 nodes, 7 scenes.
std::string model(const std::string& buffers, const std::string& views, const std::string& accessors,
                  const std::string& primitive, const std::string& rest = "")
{
    return "{\"asset\": {\"version\": \"2.0\"},\n\"buffers\": [" + buffers + "],\n\"bufferViews\": [" + views +
           "],\n\"accessors\": [" + accessors + "],\n\"meshes\": [{\"primitives\": [" + primitive +
           "]}],\n\"nodes\": [{\"mesh\": 0}],\n\"scenes\": [{\"nodes\": [0]}]" + rest + "}";
}

// byteLength counts the bytes of `bin`, not the longer base64 text that carries them.
std::string buffer(const std::string& bin)
{
    return "{\"byteLength\": " + std::to_string(bin.size()) + ", \"uri\": \"" + dataUri(bin) + "\"}";
}

// The corners go counter-clockwise seen from +z. Vertex 0 is at the origin on purpose: a sparse
// accessor over zeros can leave it out.
const std::vector<gltf::Float3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// Two triangles that share the diagonal from vertex 0 to vertex 2.
const std::vector<std::uint32_t> squareIndices = {0, 1, 2, 0, 2, 3};

// Four vertices of three 4-byte floats, 48 bytes in all, which is why so many views below start at
// byte 48.
Bytes squarePositions()
{
    Bytes b;
    for (const gltf::Float3& p : square) {
        b.vec3(p[0], p[1], p[2]);
    }
    return b;
}

// One way of writing the square's positions, indices and colours.
struct Layout {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // cppcheck-suppress unusedStructMember
    std::string bin, views, accessors, primitive;
    // cppcheck-suppress unusedStructMember
    std::vector<gltf::Rgba> colours; // expected; empty: none
};

// The colours most layouts write: red, green, blue and a grey of 51/255 with alpha 51/255.
const float grey = 51 / 255.0f;

// The order of this table matters: LocationsAreTheFilesOwnBytes picks entries 3 to 6 by number, so
// a new layout belongs at the end. Each entry must decode to `square` and `squareIndices`, with
// POSITION as accessor 0, as the test checks all of them against the same values.
std::vector<Layout> layouts()
{
    std::vector<Layout> out;
    // 12 bytes, shared by the layouts that differ in something other than their indices.
    const std::string u16Indices = Bytes().u16(0).u16(1).u16(2).u16(0).u16(2).u16(3).s;
    {
        Layout l{"tight", squarePositions().s + u16Indices, "", "", "", {}};
        // The positions fill bytes 0 to 48 and the indices 48 to 60. Without a byteStride,
        // elements follow each other directly, 12 and 2 bytes apart.
        l.views = R"({"buffer": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 12})";
        l.accessors = R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                         {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"})";
        l.primitive = R"({"attributes": {"POSITION": 0}, "indices": 1})";
        out.push_back(l);
    }
    {
        // Indices of each size, after the positions in views of their own.
        Layout l{"u8_indices", squarePositions().s + Bytes().u8(0).u8(1).u8(2).u8(0).u8(2).u8(3).s, "", "", "", {}};
        // One byte for each index, so this view is 6 bytes long, with no padding after it.
        l.views = R"({"buffer": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 6})";
        l.accessors = R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                         {"bufferView": 1, "componentType": 5121, "count": 6, "type": "SCALAR"})";
        l.primitive = R"({"attributes": {"POSITION": 0}, "indices": 1})";
        out.push_back(l);
    }
    {
        Layout l{
            "u32_indices", squarePositions().s + Bytes().u32(0).u32(1).u32(2).u32(0).u32(2).u32(3).s, "", "", "", {}};
        // Six indices of 4 bytes take 24, from byte 48 to 72.
        l.views = R"({"buffer": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 24})";
        l.accessors = R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                         {"bufferView": 1, "componentType": 5125, "count": 6, "type": "SCALAR"})";
        l.primitive = R"({"attributes": {"POSITION": 0}, "indices": 1})";
        out.push_back(l);
    }
    {
        // Position and an RGBA colour of normalized bytes in one record of 16.
        Bytes b;
        // Normalized bytes are divided by 255, so 51 stands for 0.2. The last vertex repeats it in
        // alpha, to show that alpha is read from the file and not set to 1.
        const unsigned rgba[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {51, 51, 51, 51}};
        for (int v = 0; v < 4; ++v) {
            b.vec3(square[v][0], square[v][1], square[v][2])
                .u8(rgba[v][0])
                .u8(rgba[v][1])
                .u8(rgba[v][2])
                .u8(rgba[v][3]);
        }
        Layout l{"interleaved",
                 b.s + u16Indices,
                 "",
                 "",
                 "",
                 {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {grey, grey, grey, grey}}};
        // Four records of 16 bytes fill the first view's 64 bytes, and the indices follow at 64.
        // The stride belongs to the view, so positions and colours share it.
        l.views =
            R"({"buffer": 0, "byteLength": 64, "byteStride": 16}, {"buffer": 0, "byteOffset": 64, "byteLength": 12})";
        // The colour accessor reads the same view as the positions, 12 bytes further into each
        // record, just after the three floats.
        l.accessors = R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                         {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"},
                         {"bufferView": 0, "byteOffset": 12, "componentType": 5121, "normalized": true, "count": 4, "type": "VEC4"})";
        l.primitive = R"({"attributes": {"POSITION": 0, "COLOR_0": 2}, "indices": 1})";
        out.push_back(l);
    }
    {
        // 8 bytes before the view; records of 24: 4 bytes, the position,
        // an RGB of normalized shorts and 2 bytes (the last record cut short
        // after its colour, as glTF allows); indices at an offset within
        // their view.
        Bytes b;
        b.zeros(8);
        // Normalized shorts are divided by 65535, and 13107 * 5 = 65535, so the last vertex is 0.2
        // in each channel. There is no alpha here: 1 is expected.
        const unsigned rgb[4][3] = {{65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}, {13107, 13107, 13107}};
        for (int v = 0; v < 4; ++v) {
            b.zeros(4).vec3(square[v][0], square[v][1], square[v][2]).u16(rgb[v][0]).u16(rgb[v][1]).u16(rgb[v][2]);
            // Without its last 2 bytes the fourth record ends at 3 * 24 + 22 = 94, the view's
            // byteLength. A reader that asked for four full strides, 96 bytes, would wrongly
            // refuse it.
            if (v < 3) {
                b.zeros(2);
            }
        }
        // The bytes so far number 8 + 94 = 102; six more bring the indices to 108.
        b.zeros(6);
        const std::size_t indexAt = b.s.size();
        b.s += u16Indices;
        Layout l{
            "strided_with_offsets", b.s, "", "", "", {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.2f, 0.2f, 0.2f, 1}}};
        // The index view starts at 104, 4 bytes before the indices, and is 4 + 12 = 16 long. The
        // accessor's own byteOffset of 4 makes up the difference, so both offsets have to be
        // added.
        l.views =
            R"({"buffer": 0, "byteOffset": 8, "byteLength": 94, "byteStride": 24}, {"buffer": 0, "byteOffset": )" +
            std::to_string(indexAt - 4) + R"(, "byteLength": 16})";
        // Within a record the position is at 4 and the colour at 4 + 12 = 16. The view's own
        // offset of 8 comes on top of these.
        l.accessors = R"({"bufferView": 0, "byteOffset": 4, "componentType": 5126, "count": 4, "type": "VEC3"},
                         {"bufferView": 1, "byteOffset": 4, "componentType": 5123, "count": 6, "type": "SCALAR"},
                         {"bufferView": 0, "byteOffset": 16, "componentType": 5123, "normalized": true, "count": 4, "type": "VEC3"})";
        // COLOR_0 is named before POSITION here, so the order of the attributes must not matter.
        l.primitive = R"({"attributes": {"COLOR_0": 2, "POSITION": 0}, "indices": 1})";
        out.push_back(l);
    }
    {
        // Wrong positions for vertices 1 and 3 in the view, replaced by
        // sparse values; indices in a sparse accessor too, over a view of
        // 0 1 9 0 9 9 with slots 2, 4 and 5 replaced.
        Bytes b;
        // The base positions, bytes 0 to 48. The sevens must not show up in the result: if they
        // do, the sparse values were not applied.
        b.vec3(0, 0, 0).vec3(7, 7, 7).vec3(1, 1, 0).vec3(7, 7, 7);
        // The vertices to replace, 1 and 3, are at bytes 48 and 49. Two zeros follow so that the
        // replacing floats start at 52, a multiple of 4.
        b.u8(1).u8(3).zeros(2).vec3(1, 0, 0).vec3(0, 1, 0);
        // The base indices, at 76 to 88. The nines are beyond the four vertices, so the primitive
        // is valid only once they have been replaced.
        b.u16(0).u16(1).u16(9).u16(0).u16(9).u16(9);
        // The slots to replace are at 88 and their new values at 96. With 2, 2 and 3 in slots 2, 4
        // and 5, the indices 0 1 9 0 9 9 become 0 1 2 0 2 3.
        b.u16(2).u16(4).u16(5).zeros(2).u16(2).u16(2).u16(3).zeros(2);
        Layout l{"sparse_over_a_view", b.s, "", "", "", {}};
        l.views = R"({"buffer": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 2},
                     {"buffer": 0, "byteOffset": 52, "byteLength": 24}, {"buffer": 0, "byteOffset": 76, "byteLength": 12},
                     {"buffer": 0, "byteOffset": 88, "byteLength": 6}, {"buffer": 0, "byteOffset": 96, "byteLength": 6})";
        // In a sparse accessor, `count` outside is the number of elements decoded and `count`
        // inside is how many of them are replaced. The replaced ones' numbers and values come from
        // two further views.
        l.accessors = R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
                          "sparse": {"count": 2, "indices": {"bufferView": 1, "componentType": 5121},
                                     "values": {"bufferView": 2}}},
                         {"bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR",
                          "sparse": {"count": 3, "indices": {"bufferView": 4, "componentType": 5123},
                                     "values": {"bufferView": 5}}})";
        l.primitive = R"({"attributes": {"POSITION": 0}, "indices": 1})";
        out.push_back(l);
    }
    {
        // No view at all: zeros, with vertices 1 to 3 replaced; float RGB
        // colours in a view of their own.
        Bytes b;
        // The numbers 1, 2 and 3 take 6 bytes, 2 more align the floats, and the three positions
        // run from 8 to 44.
        b.u16(1).u16(2).u16(3).zeros(2).vec3(1, 0, 0).vec3(1, 1, 0).vec3(0, 1, 0);
        // The float colours run from 44 to 92, which leaves the indices at 92.
        b.vec3(1, 0, 0).vec3(0, 1, 0).vec3(0, 0, 1).vec3(0.2f, 0.2f, 0.2f);
        b.s += u16Indices;
        Layout l{
            "sparse_over_zeros", b.s, "", "", "", {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.2f, 0.2f, 0.2f, 1}}};
        l.views = R"({"buffer": 0, "byteLength": 6}, {"buffer": 0, "byteOffset": 8, "byteLength": 36},
                     {"buffer": 0, "byteOffset": 44, "byteLength": 48}, {"buffer": 0, "byteOffset": 92, "byteLength": 12})";
        // The first accessor names no bufferView, so its elements start as zeros. Vertex 0 is not
        // replaced and stays at the origin, which is where the square has it.
        l.accessors = R"({"componentType": 5126, "count": 4, "type": "VEC3",
                          "sparse": {"count": 3, "indices": {"bufferView": 0, "componentType": 5123},
                                     "values": {"bufferView": 1}}},
                         {"bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR"},
                         {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC3"})";
        l.primitive = R"({"attributes": {"POSITION": 0, "COLOR_0": 2}, "indices": 1})";
        out.push_back(l);
    }
    return out;
}

// Runs the test below once for each entry of layouts().
class GltfLayout : public ::testing::TestWithParam<Layout> {};

// Reads the little-endian unsigned integer of `size` bytes at a location.
std::uint32_t storedIndex(const gltf::Asset& a, const gltf::Location& at, unsigned size)
{
    // Goes from the highest byte down, shifting what it has by 8 each time: the bytes 03 01 give
    // 1, then 1 * 256 + 3 = 259. Testing i before lowering it ends the loop at 0 without the
    // unsigned counter wrapping round first.
    std::uint32_t v = 0;
    for (unsigned i = size; i-- > 0;) {
        v = v << 8 | static_cast<unsigned char>(a.buffers[at.buffer].data[at.offset + i]);
    }
    return v;
}

// Checks each layout twice over: the decoded arrays against the square, then the raw bytes at the
// locations the reader reports. The second part holds locate() to the same answer as the decoder.
TEST_P(GltfLayout, DecodesTheSquareAndKeepsWhereEachIndexAndPositionIs)
{
    const Layout& l = GetParam();
    // No resolver is needed, as the buffer is a data: URI.
    const gltf::Asset a = gltf::readGltf(model(buffer(l.bin), l.views, l.accessors, l.primitive), {});
    ASSERT_TRUE(a.ok) << joined(a);
    ASSERT_EQ(a.primitives.size(), 1u);
    const gltf::Primitive& p = a.primitives[0];
    // Line 5, after the lines the views and accessors take.
    const std::string before = l.views + l.accessors;
    EXPECT_EQ(p.line, 5 + std::count(before.begin(), before.end(), '\n'));
    EXPECT_EQ(p.mode, gltf::Mode::Triangles);
    EXPECT_EQ(p.vertices, 4u);
    EXPECT_EQ(p.slots, 6u);
    // A negative number means that the primitive has no such array, so this has to hold before the
    // number is used as an index.
    ASSERT_GE(p.positions, 0);
    EXPECT_EQ(a.positionArrays[p.positions], square);
    ASSERT_GE(p.indices, 0);
    EXPECT_EQ(a.indexArrays[p.indices], squareIndices);
    if (l.colours.empty()) {
        // A layout that writes no colours must be reported as having none, not as white ones.
        EXPECT_LT(p.colours, 0);
    } else {
        ASSERT_GE(p.colours, 0);
        EXPECT_EQ(a.colourArrays[p.colours], l.colours);
    }
    // Each index and each position where the file holds it, for a fixer
    // to rewrite.
    const gltf::Layout& index = a.accessors[p.indexAccessor];
    for (std::uint32_t slot = 0; slot < p.slots; ++slot) {
        const gltf::Location at = gltf::locate(a, index, slot);
        // Every layout writes all six of its index slots somewhere, the sparse ones in either the
        // base view or the values' view.
        ASSERT_TRUE(at.stored);
        EXPECT_EQ(storedIndex(a, at, index.componentSize), squareIndices[slot]) << "slot " << slot;
    }
    ASSERT_EQ(p.positionAccessor, 0);
    const gltf::Layout& position = a.accessors[p.positionAccessor];
    for (std::uint32_t v = 0; v < p.vertices; ++v) {
        const gltf::Location at = gltf::locate(a, position, v);
        // Only vertex 0 of the layout over zeros comes here. An element without bytes of its own
        // has to be zero, and there is no offset to read.
        if (!at.stored) {
            EXPECT_EQ(square[v], (gltf::Float3{0, 0, 0})) << "vertex " << v;
            continue;
        }
        gltf::Float3 read{};
        // Copies 12 bytes for the three floats. A copy is used because the offset is into a string
        // of bytes, which promises no alignment for floats.
        std::memcpy(read.data(), a.buffers[at.buffer].data.data() + at.offset, 12);
        EXPECT_EQ(read, square[v]) << "vertex " << v;
    }
}

// `what` becomes part of the test's name, so googletest needs it unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, GltfLayout, ::testing::ValuesIn(layouts()),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.what); });

// The encoder a fixed data: URI is written with: RFC 4648's own examples,
// and every byte value read back by the reader.
TEST(Gltf, Base64IsRfc4648sAndReadsBack)
{
    // The lengths 0 to 6 go twice through the three ways a text can end: one byte left over gives
    // "==", two give "=", and none gives no padding.
    const std::pair<const char*, const char*> examples[] = {{"", ""},
                                                            {"f", "Zg=="},
                                                            {"fo", "Zm8="},
                                                            {"foo", "Zm9v"},
                                                            {"foob", "Zm9vYg=="},
                                                            {"fooba", "Zm9vYmE="},
                                                            {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : examples) {
        EXPECT_EQ(gltf::base64(plain), encoded) << plain;
    }
    // 256 is one more than a multiple of 3, so this text ends in the "==" form.
    std::string every;
    for (int b = 0; b < 256; ++b) {
        every += static_cast<char>(b);
    }
    const std::string json = "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":256,"
                             "\"uri\":\"data:application/octet-stream;base64," +
                             gltf::base64(every) + "\"}]}";
    const gltf::Asset a = gltf::readGltf(json, {});
    // Only the buffer is of interest, so a.ok is not asked for. The check keeps the next line from
    // reading an empty list, and shows the first diagnostic if there is one.
    ASSERT_GE(a.buffers.size(), 1u) << (a.diagnostics.empty() ? "" : a.diagnostics[0].text);
    EXPECT_EQ(a.buffers[0].data, every);
}

TEST(Gltf, LocationsAreTheFilesOwnBytes)
{
    // The numbers used below are places in layouts(): 3 is interleaved, 4 strided with offsets, 5
    // sparse over a view and 6 sparse over zeros.
    const std::vector<Layout> all = layouts();
    // Interleaved: vertex 2's colour at 2 * 16 + 12; index slot 5 at 64 + 10.
    const gltf::Asset a =
        gltf::readGltf(model(buffer(all[3].bin), all[3].views, all[3].accessors, all[3].primitive), {});
    ASSERT_TRUE(a.ok) << joined(a);
    EXPECT_EQ(gltf::locate(a, a.accessors[2], 2).offset, 44u);
    EXPECT_EQ(gltf::locate(a, a.accessors[1], 5).offset, 74u);
    // Strided, with offsets: vertex 3's position at 8 + 4 + 3 * 24.
    const gltf::Asset b =
        gltf::readGltf(model(buffer(all[4].bin), all[4].views, all[4].accessors, all[4].primitive), {});
    ASSERT_TRUE(b.ok) << joined(b);
    EXPECT_EQ(gltf::locate(b, b.accessors[0], 3).offset, 84u);
    // Sparse: replaced elements in the values' view, the rest in the base;
    // over zeros, element 0 is stored nowhere.
    const gltf::Asset c =
        gltf::readGltf(model(buffer(all[5].bin), all[5].views, all[5].accessors, all[5].primitive), {});
    ASSERT_TRUE(c.ok) << joined(c);
    // Vertex 3 is the second of the two replaced, so its position is the second of the values: one
    // element of 12 bytes after 52.
    EXPECT_EQ(gltf::locate(c, c.accessors[0], 3).offset, 52u + 12);
    // Vertex 2 is not replaced, so it is still in the base view, at 2 * 12.
    EXPECT_EQ(gltf::locate(c, c.accessors[0], 2).offset, 24u);
    // Slot 4 is the second of the replaced slots 2, 4 and 5, so its value is one index of 2 bytes
    // after 96.
    EXPECT_EQ(gltf::locate(c, c.accessors[1], 4).offset, 96u + 2);
    const gltf::Asset d =
        gltf::readGltf(model(buffer(all[6].bin), all[6].views, all[6].accessors, all[6].primitive), {});
    ASSERT_TRUE(d.ok) << joined(d);
    EXPECT_FALSE(gltf::locate(d, d.accessors[0], 0).stored);
    // The primitive's vertex records: every attribute's accessor, once.
    EXPECT_EQ(d.primitives[0].vertexAccessors, (std::vector<std::uint32_t>{0, 2}));
}

// The square's .gltf text with its buffer at `uri`.
std::string squareAt(const std::string& uri, const std::string& bin)
{
    return model("{\"byteLength\": " + std::to_string(bin.size()) + ", \"uri\": \"" + uri + "\"}",
                 R"({"buffer": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 12})",
                 R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"}, )"
                 R"({"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"})",
                 R"({"attributes": {"POSITION": 0}, "indices": 1})");
}

// 48 bytes of positions and 12 of indices: 60 bytes, which base64 writes as 80 characters without
// padding.
const std::string squareBin = squarePositions().s + Bytes().u16(0).u16(1).u16(2).u16(0).u16(2).u16(3).s;

// The same square by three ways, a file beside it, a data: URI and a .glb's BIN chunk. Each is
// checked for where its bytes came from, and then all three for the same decoded result.
TEST(Gltf, ExternalDataAndGlbBuffersReadAlike)
{
    Files files;
    // Four bytes longer than byteLength says. That is accepted: the data keeps the tail, while
    // `length` stays at 60.
    files.files["sub dir/sq.bin"] = squareBin + "tail";
    // The reader has to drop the "./", decode %20 to a space and fold the double slash before it
    // asks for the file.
    const std::string external = squareAt("./sub%20dir//sq.bin", squareBin);
    const gltf::Asset e = gltf::read(external, "m.gltf", files.resolver());
    ASSERT_TRUE(e.ok) << joined(e);
    // Compares the whole list, so asking twice, or first trying the name as written, would fail
    // too.
    EXPECT_EQ(files.asked, (std::vector<std::string>{"sub dir/sq.bin"}));
    ASSERT_EQ(e.buffers.size(), 1u);
    EXPECT_EQ(e.buffers[0].source, gltf::Source::External);
    EXPECT_EQ(e.buffers[0].path, "sub dir/sq.bin");
    EXPECT_EQ(e.buffers[0].data, squareBin + "tail");
    EXPECT_EQ(e.buffers[0].length, squareBin.size());
    // The range from uriBegin to uriEnd includes the quotes, so whoever rewrites the URI has to
    // replace the quotes as well.
    EXPECT_EQ(external.substr(e.buffers[0].uriBegin, e.buffers[0].uriEnd - e.buffers[0].uriBegin),
              "\"./sub%20dir//sq.bin\"");

    const std::string embedded = squareAt(dataUri(squareBin), squareBin);
    const gltf::Asset d = gltf::read(embedded, "m.gltf", {});
    ASSERT_TRUE(d.ok) << joined(d);
    EXPECT_EQ(d.buffers[0].source, gltf::Source::DataUri);
    EXPECT_EQ(embedded.substr(d.buffers[0].uriBegin, d.buffers[0].uriEnd - d.buffers[0].uriBegin),
              "\"" + dataUri(squareBin) + "\"");

    std::string json = squareAt("", squareBin);
    // Cuts out the 11 characters of the empty uri member. A first buffer without a uri is the one
    // that takes its bytes from the BIN chunk.
    json.replace(json.find(", \"uri\": \"\""), 11, "");
    const std::string file = glb(json, squareBin);
    const gltf::Asset g = gltf::read(file, "M.GLB", {});
    ASSERT_TRUE(g.ok) << joined(g, "m.glb");
    EXPECT_TRUE(g.binary);
    EXPECT_EQ(g.buffers[0].source, gltf::Source::GlbBin);
    // The file header's 12 bytes and the first chunk header's 8.
    EXPECT_EQ(g.jsonOffset, 20u);
    // Rounds the JSON's length up to a multiple of 4, as glb() pads it, and then steps over the
    // BIN chunk's own header: 20 + 452 + 8 = 480 here.
    EXPECT_EQ(g.binOffset, 20 + (json.size() + 3) / 4 * 4 + 8);
    EXPECT_EQ(file.substr(g.binOffset, squareBin.size()), squareBin);

    for (const gltf::Asset* a : {&e, &d, &g}) {
        EXPECT_EQ(a->positionArrays.at(0), square);
        EXPECT_EQ(a->indexArrays.at(0), squareIndices);
        EXPECT_EQ(a->uses.size(), 1u);
    }
}

// The URIs climb out of the folder, plainly, percent-encoded or with backslashes, or name an
// absolute path, a drive or a scheme. The four backslashes in the source are two in the JSON text
// and one in the URI it stands for.
TEST(Gltf, AModelsOwnFolderOnlyIsRead)
{
    // Each refused with the file there for the asking.
    for (const std::string uri :
         {"../sq.bin", "a/../../sq.bin", "%2e%2e/sq.bin", "a\\\\..\\\\..\\\\sq.bin", "/tmp/sq.bin", "%2Ftmp/sq.bin",
          "file:///tmp/sq.bin", "https://example.com/sq.bin", "C:/sq.bin"}) {
        // A new set for each URI, so that `asked` starts out empty.
        Files files;
        // Several of the names a laxer reader might end up asking for, so a refusal cannot be
        // mistaken for a file that is not there.
        for (const std::string name : {"../sq.bin", "sq.bin", "/tmp/sq.bin", "tmp/sq.bin", "C:/sq.bin"}) {
            files.files[name] = squareBin;
        }
        const gltf::Asset a = gltf::readGltf(squareAt(uri, squareBin), files.resolver());
        EXPECT_FALSE(a.ok) << uri;
        // The message is built only if the check fails, and then the list has an entry, so at(0)
        // does not throw.
        EXPECT_TRUE(files.asked.empty()) << uri << " asked for " << files.asked.at(0);
        ASSERT_FALSE(a.diagnostics.empty());
        EXPECT_EQ(a.diagnostics[0].line, 2) << uri;
        EXPECT_NE(a.diagnostics[0].text.find("buffer 0 '"), std::string::npos) << a.diagnostics[0].text;
    }
}

// Nodes for the transform tests: the square's mesh under each of them.
gltf::Asset withNodes(const std::string& nodes, const std::string& scenes = R"("scenes": [{"nodes": [0]}])")
{
    // Takes the text of squareAt() and puts other nodes and scenes in place of its last two lines.
    // The text looked for must match what model() writes to the letter: if it is not found,
    // replace() throws.
    std::string text = squareAt(dataUri(squareBin), squareBin);
    text.replace(text.find("\"nodes\": [{\"mesh\": 0}],\n\"scenes\": [{\"nodes\": [0]}]"),
                 std::strlen("\"nodes\": [{\"mesh\": 0}],\n\"scenes\": [{\"nodes\": [0]}]"),
                 "\"nodes\": [" + nodes + "]" + (scenes.empty() ? "" : ",\n" + scenes));
    // An empty `scenes` leaves the member out altogether, comma included, for the case of a file
    // that has no scenes.
    return gltf::readGltf(text, {});
}

// The matrices are column-major: element i is in column i / 4 and row i % 4, so the translation is
// in elements 12 to 14. The small tolerance absorbs the rounding of the rotation's square roots.
void expectMatrix(const std::array<double, 16>& got, const std::array<double, 16>& want)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(got[i], want[i], 1e-12) << "element " << i << " (column " << i / 4 << ", row " << i % 4 << ")";
    }
}

TEST(Gltf, NodesTransformsCombineParentFirst)
{
    // A parent translated by (1, 2, 3), its child turned a quarter about z
    // (quaternion (0, 0, sin 45, cos 45)) and scaled by (2, 3, 4).
    const gltf::Asset a = withNodes(R"({"children": [1], "translation": [1, 2, 3]},
        {"mesh": 0, "rotation": [0, 0, 0.70710678118654757, 0.70710678118654757], "scale": [2, 3, 4]})");
    ASSERT_TRUE(a.ok) << joined(a);
    ASSERT_EQ(a.uses.size(), 1u);
    // Node 0 has no mesh, so it makes no use of its own and only passes its transform on to its
    // child.
    EXPECT_EQ(a.uses[0].node, 1u);
    // x goes to 2y, y to -3x, z to 4z, then moved by (1, 2, 3); column-major.
    const gltf::Use& u = a.uses[0];
    // The last column tells the order. With the parent applied outermost it is (1, 2, 3)
    // unchanged; the other way round the child would scale it to (2, 6, 12) and turn it to (-6, 2,
    // 12).
    expectMatrix(u.matrix, {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
    // The three scales multiplied, 2 * 3 * 4. The rotation and the translation leave it alone.
    EXPECT_NEAR(u.determinant, 24, 1e-12);
    EXPECT_EQ(u.sign(), 1);
}

TEST(Gltf, AMatrixAndItsMirror)
{
    // One mesh used twice: by a node with a matrix (moved by (5, 0, 0),
    // written column by column) and below a node that mirrors x, whose
    // child's matrix moves it back by the same.
    const gltf::Asset a = withNodes(R"({"mesh": 0, "matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1]},
        {"scale": [-1, 1, 1], "children": [2]},
        {"mesh": 0, "matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1]})",
                                    R"("scenes": [{"nodes": [1, 0]}])");
    ASSERT_TRUE(a.ok) << joined(a);
    ASSERT_EQ(a.uses.size(), 2u);
    // In the scene's order: the mirrored one first.
    EXPECT_EQ(a.uses[0].node, 2u);
    // The mirror is applied after the child's move, so it turns 5 into -5 as well as flipping the
    // x axis.
    expectMatrix(a.uses[0].matrix, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 0, 0, 1});
    // A negative determinant marks a use that turns the mesh inside out. It is compared exactly,
    // as only small whole numbers are multiplied.
    EXPECT_EQ(a.uses[0].determinant, -1);
    EXPECT_EQ(a.uses[0].sign(), -1);
    EXPECT_EQ(a.uses[1].node, 0u);
    expectMatrix(a.uses[1].matrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1});
    EXPECT_EQ(a.uses[1].sign(), 1);
}

// Works from the innermost node out: x becomes 0.5x, then 0.5x - 0.5, then 2 * (0.5x - 0.5) + 1 =
// x. Combined in another order, the translations would not cancel.
TEST(Gltf, NestedTransformsThatCancelLeaveTheIdentity)
{
    const gltf::Asset a = withNodes(R"({"children": [1], "scale": [2, 2, 2], "translation": [1, 0, 0]},
        {"children": [2], "translation": [-0.5, 0, 0]},
        {"mesh": 0, "scale": [0.5, 0.5, 0.5]})");
    ASSERT_TRUE(a.ok) << joined(a);
    ASSERT_EQ(a.uses.size(), 1u);
    expectMatrix(a.uses[0].matrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(Gltf, TheSceneShownIsSceneElseTheFirstElseEveryRoot)
{
    // Four nodes with a mesh each. Node 3 is a child of node 2, so it is reached only through its
    // parent, and the roots are 0, 1 and 2.
    const std::string nodes = R"({"mesh": 0}, {"mesh": 0}, {"mesh": 0, "children": [3]}, {"mesh": 0})";
    const auto usedNodes = [](const gltf::Asset& a) {
        std::vector<std::uint32_t> out;
        for (const gltf::Use& u : a.uses) {
            out.push_back(u.node);
        }
        return out;
    };
    // The second scene is chosen by number. Its nodes come in the order listed, with child 3
    // straight after its parent 2.
    const gltf::Asset named = withNodes(nodes, R"("scenes": [{"nodes": [0]}, {"nodes": [1, 2]}], "scene": 1)");
    ASSERT_TRUE(named.ok) << joined(named);
    EXPECT_EQ(named.scene, 1);
    EXPECT_EQ(usedNodes(named), (std::vector<std::uint32_t>{1, 2, 3}));
    // Without a "scene" member the first scene is shown, even though it does not list node 0 or
    // node 1.
    const gltf::Asset first = withNodes(nodes, R"("scenes": [{"nodes": [2]}, {"nodes": [1]}])");
    EXPECT_EQ(first.scene, 0);
    EXPECT_EQ(usedNodes(first), (std::vector<std::uint32_t>{2, 3}));
    // Without any scenes the number is -1 and all roots are used. Node 3 must appear once, below
    // node 2, and not again as a root.
    const gltf::Asset none = withNodes(nodes, "");
    ASSERT_TRUE(none.ok) << joined(none);
    EXPECT_EQ(none.scene, -1);
    EXPECT_EQ(usedNodes(none), (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// glTF's topology, written out here for each mode from its definition:
// a strip's triangle i is (i, i+1, i+2) for even i and (i, i+2, i+1) for
// odd i; a fan's is (i+1, i+2, 0); lists take vertices three (or two) at
// a time; a loop closes back to the first vertex.
TEST(Gltf, TrianglesInGltfsOwnCornerOrders)
{
    using T = std::array<std::uint32_t, 3>;
    // Six slots make 6 / 3 = 2 triangles as a list, and 6 - 2 = 4 as a strip or a fan.
    const std::vector<T> list = {{0, 1, 2}, {3, 4, 5}};
    // Each odd triangle has its last two corners swapped, which keeps it facing the same way as
    // the even ones: triangle 1 is (1, 3, 2), not (1, 2, 3).
    const std::vector<T> strip = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}};
    const std::vector<T> fan = {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 5, 0}};
    const struct {
        gltf::Mode mode;
        const std::vector<T>& want;
    } modes[] = {{gltf::Mode::Triangles, list}, {gltf::Mode::TriangleStrip, strip}, {gltf::Mode::TriangleFan, fan}};
    for (const auto& m : modes) {
        // Asserted before the loop, so that triangleSlots() is only asked for triangles that
        // exist.
        ASSERT_EQ(gltf::triangleCount(m.mode, 6), m.want.size());
        for (std::uint32_t t = 0; t < m.want.size(); ++t) {
            EXPECT_EQ(gltf::triangleSlots(m.mode, t), m.want[t]) << static_cast<int>(m.mode) << " triangle " << t;
        }
    }
    // A seventh slot does not make a third triangle, two slots are too few for a strip, and line
    // modes have no triangles at all.
    EXPECT_EQ(gltf::triangleCount(gltf::Mode::Triangles, 7), 2u);
    EXPECT_EQ(gltf::triangleCount(gltf::Mode::TriangleStrip, 2), 0u);
    EXPECT_EQ(gltf::triangleCount(gltf::Mode::Lines, 6), 0u);
    using S = std::array<std::uint32_t, 2>;
    // Four slots make 4 / 2 = 2 separate lines, 4 - 1 = 3 segments of a strip, and 4 of a loop.
    const std::vector<S> lines = {{0, 1}, {2, 3}};
    const std::vector<S> lineStrip = {{0, 1}, {1, 2}, {2, 3}};
    const std::vector<S> loop = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    const struct {
        gltf::Mode mode;
        const std::vector<S>& want;
    } segments[] = {{gltf::Mode::Lines, lines}, {gltf::Mode::LineStrip, lineStrip}, {gltf::Mode::LineLoop, loop}};
    for (const auto& m : segments) {
        ASSERT_EQ(gltf::segmentCount(m.mode, 4), m.want.size());
        for (std::uint32_t s = 0; s < m.want.size(); ++s) {
            // Unlike triangleSlots(), this takes the number of slots too: the loop's last segment,
            // (3, 0), can only be told from a strip's by knowing where the slots end.
            EXPECT_EQ(gltf::segmentSlots(m.mode, 4, s), m.want[s]) << static_cast<int>(m.mode) << " segment " << s;
        }
    }
    EXPECT_EQ(gltf::segmentCount(gltf::Mode::Points, 4), 0u);
}

TEST(Gltf, AStripsTrianglesNameTheirSlotsAndVertices)
{
    // The square as an indexed strip 1 2 0 3: triangles (1, 2, 0) and (2, 3, 0).
    Bytes b = squarePositions();
    // The strip is deliberately not 0 1 2 3, so that a slot's number and the vertex it holds
    // differ and cannot be mixed up unnoticed.
    b.u8(1).u8(2).u8(0).u8(3);
    const gltf::Asset a = gltf::readGltf(
        model(buffer(b.s), R"({"buffer": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 4})",
              R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
                 {"bufferView": 1, "componentType": 5121, "count": 4, "type": "SCALAR"})",
              R"({"attributes": {"POSITION": 0}, "indices": 1, "mode": 5})"),
        {});
    ASSERT_TRUE(a.ok) << joined(a);
    const std::vector<gltf::Triangle> t = gltf::triangles(a, a.primitives[0]);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].number, 1u);
    // Triangle 1 is odd, so its slots are (1, 3, 2). Those slots hold the indices 2, 3 and 0,
    // which are the vertices checked on the next line.
    EXPECT_EQ(t[1].slot, (std::array<std::uint32_t, 3>{1, 3, 2}));
    EXPECT_EQ(t[1].vertex, (std::array<std::uint32_t, 3>{2, 3, 0}));
    EXPECT_EQ(t[0].vertex, (std::array<std::uint32_t, 3>{1, 2, 0}));
}

// Mode 6 is a fan, and without indices each slot is the vertex of the same number. Fan triangle 1
// is therefore (2, 3, 0) both in slots and in vertices.
TEST(Gltf, UnindexedPrimitivesUseTheirVerticesInOrderAndTheMaterialsColour)
{
    const gltf::Asset a = gltf::readGltf(
        model(buffer(squarePositions().s), R"({"buffer": 0, "byteLength": 48})",
              R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"})",
              R"({"attributes": {"POSITION": 0}, "mode": 6, "material": 1})",
              R"(, "materials": [{}, {"pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1, 0.75]}}])"),
        {});
    ASSERT_TRUE(a.ok) << joined(a);
    const gltf::Primitive& p = a.primitives[0];
    EXPECT_LT(p.indices, 0);
    EXPECT_EQ(p.slots, 4u);
    // Material 0 is left empty, so reading the wrong one would give white and not the colour
    // checked below.
    EXPECT_EQ(p.material, 1);
    EXPECT_EQ(p.baseColour, (gltf::Rgba{0.5f, 0.25f, 1, 0.75f}));
    const std::vector<gltf::Triangle> t = gltf::triangles(a, p);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].vertex, (std::array<std::uint32_t, 3>{2, 3, 0}));
    // Vertex 3 of tightly packed positions, at 3 * 12.
    EXPECT_EQ(gltf::locate(a, a.accessors[0], 3).offset, 36u);
    // The default material: white.
    const gltf::Asset w = gltf::readGltf(squareAt(dataUri(squareBin), squareBin), {});
    // A primitive that names no material has -1 here, not 0, which would be the first material.
    EXPECT_EQ(w.primitives.at(0).material, -1);
    EXPECT_EQ(w.primitives.at(0).baseColour, (gltf::Rgba{1, 1, 1, 1}));
}

TEST(Gltf, ManyAccessorsOverOneViewAreRefusedBeforeTheyAreDecoded)
{
    // Every primitive reads the same positions through an accessor of its
    // own: decoding them all would take far more than the file's size.
    const std::string bin(std::size_t{12} * 20000, '\0');
    std::string accessors, primitives;
    // Decoded one by one, the 200 accessors would take 200 * 240000 = 48 million bytes, although
    // the file holds those positions only once. Each accessor fits its view, so only a limit on
    // the total can stop them.
    for (int i = 0; i < 200; ++i) {
        accessors += std::string(i > 0 ? "," : "") +
                     R"({"bufferView": 0, "componentType": 5126, "count": 20000, "type": "VEC3"})";
        primitives += std::string(i > 0 ? "," : "") + "{\"attributes\": {\"POSITION\": " + std::to_string(i) + "}}";
    }
    const gltf::Asset a =
        gltf::readGltf(model(buffer(bin), R"({"buffer": 0, "byteLength": 240000})", accessors, primitives), {});
    EXPECT_FALSE(a.ok);
    ASSERT_FALSE(a.diagnostics.empty());
    EXPECT_NE(a.diagnostics[0].text.find("would take more memory than a file of this size justifies"),
              std::string::npos)
        << joined(a);
    // The same accessor used by every primitive is decoded once.
    std::string same;
    // All 200 accessors are still declared, but only accessor 0 is used. This shows that the limit
    // counts what is decoded, and that a repeated accessor is shared and not decoded anew.
    for (int i = 0; i < 200; ++i) {
        same += std::string(i > 0 ? "," : "") + R"({"attributes": {"POSITION": 0}})";
    }
    const gltf::Asset b =
        gltf::readGltf(model(buffer(bin), R"({"buffer": 0, "byteLength": 240000})", accessors, same), {});
    ASSERT_TRUE(b.ok) << joined(b);
    EXPECT_EQ(b.positionArrays.size(), 1u);
    EXPECT_EQ(b.primitives.size(), 200u);
}

// The square with one change: the first `from` in its text becomes `to`.
struct Change {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // cppcheck-suppress unusedStructMember
    std::string from, to;
    // cppcheck-suppress unusedStructMember
    const char* expected; // the first line of the report
};

// Applies a row of the table to the square's text. Only the first match changes, so `from` has to
// be long enough to pick the right place: "byteLength": 48} with its brace is the first view's and
// nothing else's.
std::string changed(const Change& c)
{
    // An empty `from` means that `to` is the whole file.
    if (c.from.empty()) {
        return c.to;
    }
    std::string text = squareAt(dataUri(squareBin), squareBin);
    const std::size_t at = text.find(c.from);
    if (at == std::string::npos) {
        // A row whose text no longer occurs would otherwise test the unchanged square. This names
        // the text that was not found.
        ADD_FAILURE() << "'" << c.from << "' is not in the square's text";
        return text;
    }
    return text.replace(at, c.from.size(), c.to);
}

// One test for each row of the table below, named by its `what`.
class GltfRefusal : public ::testing::TestWithParam<Change> {};

TEST_P(GltfRefusal, IsAnErrorOnItsLine)
{
    Files files;
    // Ten bytes short of the 60 that the file asks for, for the row about a short file. The row
    // that names box.bin finds nothing here.
    files.files["sq.bin"] = squareBin.substr(0, 50);
    const gltf::Asset a = gltf::readGltf(changed(GetParam()), files.resolver());
    EXPECT_FALSE(a.ok);
    ASSERT_FALSE(a.diagnostics.empty());
    // Only the first diagnostic is compared. Others may follow it, and are shown if the comparison
    // fails.
    EXPECT_TRUE(a.diagnostics[0].error);
    EXPECT_EQ(mesh::format("m.gltf", a.diagnostics[0]), GetParam().expected) << joined(a);
}

// Accessor 0 letter for letter as squareAt() writes it, since the table searches for it; the line
// after it is the same for accessor 1.
const std::string positions = R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"})";
const std::string indexAccessor = R"({"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"})";

// The numbers expected follow from the square's layout. A view moved to byte 52 ends at 52 + 12 =
// 64, beyond the buffer's 60. Sparse indices read from byte 8 of the index view skip four of 0 1 2
// 0 2 3, so the first is 2, too large for 2 elements. With only 3 vertices, the first index that
// is out of range is the 3 in slot 5. One extra base64 character makes 81, which leaves one over
// after the groups of four.
INSTANTIATE_TEST_SUITE_P(
    Table, GltfRefusal,
    ::testing::Values(
        Change{
            "invalid_json", "\"scenes\": [{", "\"scenes\": [{,",
            "m.gltf:7: error: not valid JSON (column 13): expected a member's name (a string) in an object, found ','"},
        Change{"not_an_object", "", "\n[{\"asset\": {\"version\": \"2.0\"}}]",
               "m.gltf:2: error: a glTF file's JSON is an object ({...})"},
        Change{"no_asset", "\"asset\": {\"version\": \"2.0\"},", "",
               "m.gltf:1: error: a glTF file needs an 'asset' object"},
        Change{"version_1", "\"2.0\"", "\"1.0\"", "m.gltf:1: error: glTF version 1.0: only glTF 2 is read"},
        Change{"version_not_one", "\"2.0\"", "\"2.00\"",
               "m.gltf:1: error: asset: version \"2.00\" is not a version (such as \"2.0\")"},
        Change{"min_version", "\"2.0\"", "\"2.1\", \"minVersion\": \"2.1\"",
               "m.gltf:1: error: asset: minVersion \"2.1\": only glTF 2.0 is read"},
        Change{"extensions_required", "\"scenes\"",
               "\"extensionsRequired\": [\"KHR_draco_mesh_compression\", \"EXT_meshopt_compression\"],\n\"scenes\"",
               "m.gltf:7: error: the file requires extensions that are not supported: \"KHR_draco_mesh_compression\", "
               "\"EXT_meshopt_compression\""},
        Change{"missing_buffer_file", dataUri(squareBin), "box.bin",
               "m.gltf:2: error: buffer 0: cannot read 'box.bin'"},
        Change{"short_buffer_file", dataUri(squareBin), "sq.bin",
               "m.gltf:2: error: buffer 0 is 60 bytes long, but 'sq.bin' has only 50"},
        Change{"bad_base64", "base64,AAAA", "base64,AA*A",
               "m.gltf:2: error: buffer 0: its data: URI is not base64 ('*' at character 3 of its data)"},
        Change{"base64_cut", "base64,", "base64,A",
               "m.gltf:2: error: buffer 0: its data: URI is not base64 (its length does not fit: cut short?)"},
        Change{"data_uri_type", "application/octet-stream", "image/png",
               "m.gltf:2: error: buffer 0: its data: URI's media type is 'image/png'; a buffer's is "
               "application/octet-stream or application/gltf-buffer"},
        Change{"short_data_uri", "\"byteLength\": 60", "\"byteLength\": 61",
               "m.gltf:2: error: buffer 0 is 61 bytes long, but its data: URI holds only 60"},
        Change{"no_uri", ", \"uri\": \"data:", ", \"x\": \"data:",
               "m.gltf:2: error: buffer 0 has no 'uri': its bytes are nowhere"},
        Change{"view_beyond_buffer", "\"byteOffset\": 48, \"byteLength\": 12", "\"byteOffset\": 52, \"byteLength\": 12",
               "m.gltf:3: error: buffer view 1 runs from byte 52 to 64, beyond the end of buffer 0 (60 bytes)"},
        Change{"stride_not_multiple_of_4", "\"byteLength\": 48}", "\"byteLength\": 48, \"byteStride\": 14}",
               "m.gltf:3: error: buffer view 0: byteStride 14 is not a multiple of 4"},
        Change{"stride_too_large", "\"byteLength\": 48}", "\"byteLength\": 48, \"byteStride\": 256}",
               "m.gltf:3: error: buffer view 0: 'byteStride' must be a whole number from 4 to 252, not 256"},
        Change{"stride_too_small", "\"byteLength\": 48}", "\"byteLength\": 48, \"byteStride\": 8}",
               "m.gltf:4: error: accessor 0: its buffer view's byteStride (8) is less than an element's size (12 "
               "bytes)"},
        Change{"accessor_beyond_view", positions,
               R"({"bufferView": 0, "componentType": 5126, "count": 5, "type": "VEC3"})",
               "m.gltf:4: error: accessor 0: 5 elements of 12 bytes, 12 apart, from byte 0 do not fit in its buffer "
               "view (48 bytes)"},
        Change{"four_billion", positions,
               R"({"bufferView": 0, "componentType": 5126, "count": 4000000000, "type": "VEC3"})",
               "m.gltf:4: error: accessor 0: 4000000000 elements of 12 bytes, 12 apart, from byte 0 do not fit in its "
               "buffer view (48 bytes)"},
        Change{"misaligned_offset", positions,
               R"({"bufferView": 0, "byteOffset": 2, "componentType": 5126, "count": 3, "type": "VEC3"})",
               "m.gltf:4: error: accessor 0: its byteOffset 2 is not a multiple of its component's size (4 bytes)"},
        Change{"misaligned_view", "\"byteOffset\": 48, \"byteLength\": 12", "\"byteOffset\": 47, \"byteLength\": 12",
               "m.gltf:4: error: accessor 1: its buffer view's byteOffset 47 is not a multiple of its component's "
               "size (2 bytes)"},
        Change{"component_type", "\"componentType\": 5123", "\"componentType\": 5124",
               "m.gltf:4: error: accessor 1: componentType 5124 is none of 5120, 5121, 5122, 5123, 5125, 5126"},
        Change{"accessor_type", "\"VEC3\"", "\"VEC5\"",
               "m.gltf:4: error: accessor 0: 'type' must be SCALAR, VEC2, VEC3, VEC4, MAT2, MAT3 or MAT4, not "
               "\"VEC5\""},
        Change{"normalized_float", "5126, \"count\"", "5126, \"normalized\": true, \"count\"",
               "m.gltf:4: error: accessor 0: a component of type 5126 is never normalized"},
        Change{"count_zero", "\"count\": 6", "\"count\": 0",
               "m.gltf:4: error: accessor 1: 'count' must be a whole number of at least 1, not 0"},
        Change{"count_fraction", "\"count\": 6", "\"count\": 5.5",
               "m.gltf:4: error: accessor 1: 'count' must be a whole number of at least 1, not 5.5"},
        // The index view holds 0 1 2 0 2 3.
        Change{"sparse_indices_not_increasing", positions,
               R"({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "sparse": {"count": 4, )"
               R"("indices": {"bufferView": 1, "componentType": 5123}, "values": {"bufferView": 0}}})",
               "m.gltf:4: error: accessor 0: sparse index 3 is 0: the indices must increase"},
        Change{"sparse_index_beyond_count", positions,
               R"({"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC3", "sparse": {"count": 2, )"
               R"("indices": {"bufferView": 1, "byteOffset": 8, "componentType": 5123}, "values": {"bufferView": 0}}})",
               "m.gltf:4: error: accessor 0: sparse index 0 is 2, beyond the accessor's 2 elements"},
        Change{"missing_accessor", "\"indices\": 1", "\"indices\": 2",
               "m.gltf:5: error: mesh 0 primitive 0: 'indices' is 2, but the file has 2 accessors (counted from 0)"},
        Change{"index_beyond_vertices", "\"count\": 4, \"type\": \"VEC3\"", "\"count\": 3, \"type\": \"VEC3\"",
               "m.gltf:5: error: mesh 0 primitive 0: index 3 (slot 5 of accessor 1) is beyond its 3 vertices"},
        Change{"positions_not_floats", positions,
               R"({"bufferView": 0, "componentType": 5123, "count": 4, "type": "VEC3"})",
               "m.gltf:5: error: mesh 0 primitive 0: POSITION (accessor 0) is VEC3 of 5123; positions are VEC3 of "
               "5126 (floats)"},
        Change{"indices_not_scalar", indexAccessor,
               R"({"bufferView": 1, "componentType": 5123, "count": 3, "type": "VEC2"})",
               "m.gltf:5: error: mesh 0 primitive 0: its indices (accessor 1) are VEC2 of 5123; indices are SCALAR of "
               "5121, 5123 or 5125"},
        Change{"attribute_counts_differ", "{\"POSITION\": 0}", "{\"POSITION\": 0, \"NORMAL\": 1}",
               "m.gltf:5: error: mesh 0 primitive 0: NORMAL (accessor 1) has 6 elements where its other attributes "
               "have 4"},
        Change{"mode_7", "\"indices\": 1", "\"indices\": 1, \"mode\": 7",
               "m.gltf:5: error: mesh 0 primitive 0: 'mode' must be a whole number from 0 to 6, not 7"},
        Change{"no_primitives", "{\"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"indices\": 1}]}",
               "{\"primitives\": []}", "m.gltf:5: error: mesh 0 needs 'primitives': an array of at least one"},
        Change{"missing_material", "\"indices\": 1", "\"indices\": 1, \"material\": 0",
               "m.gltf:5: error: mesh 0 primitive 0: 'material' is 0, but the file has 0 materials (counted from 0)"},
        Change{"two_parents", "\"nodes\": [{\"mesh\": 0}]",
               "\"nodes\": [{\"mesh\": 0}, {\"children\": [0]}, {\"children\": [0]}]",
               "m.gltf:6: error: node 0 is a child of node 1 and of node 2: a node has one parent at most"},
        Change{"cycle", "\"nodes\": [{\"mesh\": 0}]",
               "\"nodes\": [{\"mesh\": 0}, {\"children\": [2]},\n{\"children\": [1]}]",
               "m.gltf:7: error: node 2 is its own ancestor: its children lead back to it"},
        Change{"own_child", "\"nodes\": [{\"mesh\": 0}]", "\"nodes\": [{\"mesh\": 0, \"children\": [0]}]",
               "m.gltf:6: error: node 0 is its own child"},
        Change{"scene_lists_a_child", "\"nodes\": [{\"mesh\": 0}]", "\"nodes\": [{\"mesh\": 0}, {\"children\": [0]}]",
               "m.gltf:7: error: scene 0 lists node 0, a child of node 1: a scene lists root nodes only"},
        Change{"scene_lists_twice", "{\"nodes\": [0]}", "{\"nodes\": [0, 0]}",
               "m.gltf:7: error: scene 0 lists node 0 twice"},
        Change{"missing_scene", "\"scenes\": [{\"nodes\": [0]}]", "\"scenes\": [{\"nodes\": [0]}], \"scene\": 1",
               "m.gltf:7: error: the file: 'scene' is 1, but the file has 1 scene (counted from 0)"},
        Change{"matrix_and_trs", "{\"mesh\": 0}",
               "{\"mesh\": 0, \"matrix\": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], "
               "\"scale\": [1, 1, 1]}",
               "m.gltf:6: error: node 0 has both a matrix and translation, rotation or scale"},
        Change{"projective_matrix", "{\"mesh\": 0}", "{\"mesh\": 0, \"matrix\": [1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,2]}",
               "m.gltf:6: error: node 0: its matrix's last row is not 0 0 0 1 (a glTF node's matrix is written column "
               "by column, and never projects)"},
        Change{"transform_beyond_numbers", "\"nodes\": [{\"mesh\": 0}]",
               "\"nodes\": [{\"children\": [1], \"scale\": [1e300, 1, 1]},\n{\"mesh\": 0, \"scale\": [1e300, 1, 1]}]",
               "m.gltf:7: error: node 1: its transform, with its parents', is beyond what numbers can hold"},
        Change{"short_rotation", "{\"mesh\": 0}", "{\"mesh\": 0, \"rotation\": [0, 0, 1]}",
               "m.gltf:6: error: node 0: 'rotation' must be an array of 4 numbers"}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.what); });

// The elements alone would take 4000000000 * 12 = 48 billion bytes, so a reader that made them
// before checking would fail here by running out of memory.
TEST(Gltf, FourBillionZerosAreRefusedBeforeTheyAreMade)
{
    // No buffer view to check the count against: only what it would take.
    Change c{"", positions, R"({"componentType": 5126, "count": 4000000000, "type": "VEC3"})", ""};
    const std::string text = changed(c);
    const gltf::Asset a = gltf::readGltf(text, {});
    ASSERT_FALSE(a.ok);
    // The limit is worked out as the reader's message gives it: 16 times the text and the decoded
    // buffer together, plus 1048576. It uses the changed text, as that is what is read.
    const std::uint64_t limit = 16 * (text.size() + squareBin.size()) + (1u << 20);
    EXPECT_EQ(mesh::format("m.gltf", a.diagnostics.at(0)),
              "m.gltf:4: error: accessor 0: its 4000000000 elements would take more memory than a file of this size "
              "justifies (" +
                  std::to_string(limit) + " bytes for all that is decoded)");
    // A few such zeros, made good by a sparse accessor, are fine (see the
    // sparse_over_zeros layout).
}

TEST(Gltf, NonFinitePositionsAreRefusedNamingTheAccessor)
{
    Bytes b = squarePositions();
    // Byte 16 is 12 + 4: past vertex 0 and past the x of vertex 1, so the NaN becomes element 1's
    // y.
    b.s.replace(16, 4, Bytes().f32(std::nanf("")).s);
    // The indices go after the 48 bytes of positions, as squareAt() expects them there.
    b.s += Bytes().u16(0).u16(1).u16(2).u16(0).u16(2).u16(3).s;
    const gltf::Asset a = gltf::readGltf(squareAt(dataUri(b.s), b.s), {});
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(mesh::format("m.gltf", a.diagnostics.at(0)),
              "m.gltf:4: error: accessor 0 (POSITION): element 1's y is NaN: positions are finite numbers");
    // The same place again. The data: URI is then made anew from the changed bytes.
    b.s.replace(16, 4, Bytes().f32(-INFINITY).s);
    EXPECT_EQ(gltf::readGltf(squareAt(dataUri(b.s), b.s), {}).diagnostics.at(0).text,
              "accessor 0 (POSITION): element 1's y is infinite: positions are finite numbers");
}

// A .glb with one change to its bytes.
struct GlbChange {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // Edits the file's bytes in place. A change that alters the size also has to write the new
    // length at byte 8, or the reader stops at that mismatch first, which is just what the
    // "truncated" row tests.
    std::function<void(std::string&)> change;
    // cppcheck-suppress unusedStructMember
    const char* expected;
};

// One test for each change to the square's .glb listed in the table below.
class GlbRefusal : public ::testing::TestWithParam<GlbChange> {};

// The square's JSON with the uri cut out of its buffer, so that the buffer is the BIN chunk. The
// .glb tests below start from this text.
std::string squareJson()
{
    std::string json = squareAt("", squareBin);
    return json.replace(json.find(", \"uri\": \"\""), 11, "");
}

// Overwrites four bytes, low byte first, without changing the size. In the square's .glb the
// version is at 4, the file's length at 8, and the JSON chunk's length and type at 12 and 16.
void put32(std::string& s, std::size_t at, std::uint32_t v)
{
    s.replace(at, 4, Bytes().u32(v).s);
}

TEST_P(GlbRefusal, NamesTheByteOrTheJsonLine)
{
    std::string file = glb(squareJson(), squareBin);
    // The table names bytes by number, so a change to the JSON's wording that moves them is caught
    // here and not as a row of puzzling reports.
    ASSERT_EQ(file.size(), 540u);
    GetParam().change(file);
    const gltf::Asset a = gltf::read(file, "m.glb", {});
    EXPECT_FALSE(a.ok);
    ASSERT_FALSE(a.diagnostics.empty());
    EXPECT_EQ(mesh::format("m.glb", a.diagnostics[0]), GetParam().expected) << joined(a, "m.glb");
}

// A JSON chunk padded with zero bytes, as some writers pad it, where the
// format asks for spaces: read as the same square, with a warning that
// says where; zero bytes inside the JSON are still refused.
TEST(Gltf, AGlbsJsonPaddedWithZeroBytesIsReadWithAWarning)
{
    std::string json = squareJson();
    // Spaces after the JSON are harmless, and a length that leaves 1 when divided by 4 makes glb()
    // add exactly three more: the padding that is turned into zeros.
    while (json.size() % 4 != 1) {
        json += ' ';
    }
    const std::string spaces = glb(json, squareBin);
    std::string zeros = spaces;
    const std::size_t end = 20 + json.size(); // the padding's first byte
    // Three bytes for three, so the lengths in the file's and the chunk's headers stay right.
    zeros.replace(end, 3, std::string(3, '\0'));
    const gltf::Asset a = gltf::read(spaces, "m.glb", {});
    const gltf::Asset b = gltf::read(zeros, "m.glb", {});
    ASSERT_TRUE(a.ok) << joined(a, "m.glb");
    ASSERT_TRUE(b.ok) << joined(b, "m.glb");
    EXPECT_EQ(b.positionArrays, a.positionArrays);
    EXPECT_EQ(b.indexArrays, a.indexArrays);
    // Padding with spaces must not bring the warning.
    EXPECT_EQ(joined(a, "m.glb"), "");
    EXPECT_EQ(joined(b, "m.glb"), "m.glb: warning: byte " + std::to_string(end) +
                                      ": the JSON chunk ends in 3 zero bytes, where its padding should be spaces: "
                                      "read without them\n");
    std::string inside = spaces;
    // The JSON starts at byte 20. This overwrites the opening quote of "asset", so the zero byte
    // is in the middle and cannot be taken for padding.
    inside[20 + json.find("\"asset\"")] = '\0';
    EXPECT_FALSE(gltf::read(inside, "m.glb", {}).ok);
}

// The square's .glb is 540 bytes: its JSON chunk's 452 from byte 20, then
// its BIN chunk's header at 472 and its 60 bytes.
constexpr std::uint32_t binHeader = 472;

// Each row breaks one thing and leaves the earlier checks satisfied, so the byte reported is that
// of the field at fault: a chunk's length is at its header's start and its type 4 bytes later,
// which makes the BIN chunk's 472 and 476. The row for a short BIN chunk changes 60 to 61 in the
// JSON, two characters for two, so no length has to be corrected. In the invalid JSON row, the
// colon after ["asset" is the ninth character.
INSTANTIATE_TEST_SUITE_P(
    Table, GlbRefusal,
    ::testing::Values(
        GlbChange{"empty", [](std::string& s) { s.clear(); },
                  "m.glb: error: byte 0: too short for a GLB: 0 bytes, where its header alone takes 12"},
        GlbChange{"magic", [](std::string& s) { s[0] = 'G'; },
                  "m.glb: error: byte 0: not a GLB file: it does not begin with 'glTF'"},
        GlbChange{"version", [](std::string& s) { put32(s, 4, 1); },
                  "m.glb: error: byte 4: GLB version 1: only version 2 is read"},
        GlbChange{"length_too_long", [](std::string& s) { put32(s, 8, static_cast<std::uint32_t>(s.size() + 4)); },
                  "m.glb: error: byte 8: the header gives the file's length as 544 bytes, but it has 540"},
        GlbChange{"truncated", [](std::string& s) { s.resize(s.size() - 4); },
                  "m.glb: error: byte 8: the header gives the file's length as 540 bytes, but it has 536"},
        GlbChange{"chunk_not_multiple_of_4", [](std::string& s) { put32(s, 12, 453); },
                  "m.glb: error: byte 12: chunk 0 (JSON) is 453 bytes long: a chunk's length is a multiple of 4"},
        GlbChange{"chunk_past_end", [](std::string& s) { put32(s, binHeader, 64); },
                  "m.glb: error: byte 472: chunk 1 (BIN) is 64 bytes long, more than the 60 left in the file"},
        GlbChange{"first_chunk_not_json", [](std::string& s) { put32(s, 16, 0x004E4942); },
                  "m.glb: error: byte 16: the first chunk must be the JSON chunk; this is chunk 0 (BIN)"},
        GlbChange{"second_json_chunk", [](std::string& s) { put32(s, binHeader + 4, 0x4E4F534A); },
                  "m.glb: error: byte 476: chunk 1 (JSON): a GLB has one JSON chunk, the first"},
        GlbChange{"bin_third",
                  [](std::string& s) {
                      // Puts a whole chunk of 12 bytes, with 4 bytes of data and a type that is
                      // neither JSON nor BIN, before the BIN chunk. That moves the BIN header from
                      // 472 to 484 and its type to 488, the byte reported.
                      s.insert(binHeader, Bytes().u32(4).u32(7).u32(0).s);
                      put32(s, 8, static_cast<std::uint32_t>(s.size()));
                  },
                  "m.glb: error: byte 488: chunk 2 (BIN): a BIN chunk must come second, straight after the JSON "
                  "chunk"},
        GlbChange{"cut_chunk_header",
                  [](std::string& s) {
                      // Four bytes after the last chunk, counted in the file's length, so the
                      // reader takes them for the start of another chunk at byte 540 and finds
                      // them too few for a header.
                      s += "abcd";
                      put32(s, 8, static_cast<std::uint32_t>(s.size()));
                  },
                  "m.glb: error: byte 540: chunk 2's header is cut short: 4 bytes are left, and a chunk's header takes "
                  "8"},
        GlbChange{"no_chunks",
                  [](std::string& s) {
                      // Keeps the file header alone, with a length that agrees with it.
                      s.resize(12);
                      put32(s, 8, 12);
                  },
                  "m.glb: error: byte 12: the file has no chunks: a GLB holds its JSON in the first"},
        GlbChange{"no_bin_chunk",
                  [](std::string& s) {
                      // Cuts the file just before the BIN chunk's header. What is left is a
                      // complete .glb with one chunk, so the fault is found only when buffer 0
                      // looks for its bytes.
                      s.resize(binHeader);
                      put32(s, 8, binHeader);
                  },
                  "m.glb: error: JSON chunk, line 2: buffer 0 has no 'uri', and the file has no BIN chunk to hold its "
                  "bytes"},
        GlbChange{"bin_too_short", [](std::string& s) { s.replace(s.find("\"byteLength\": 60}") + 14, 2, "61"); },
                  "m.glb: error: JSON chunk, line 2: buffer 0 is 61 bytes long, but the BIN chunk holds only 60"},
        GlbChange{"invalid_json", [](std::string& s) { s[20] = '['; },
                  "m.glb: error: JSON chunk, line 1: not valid JSON (column 9): expected ',' or ']' after an array's "
                  "element, found ':'"}),
    [](const ::testing::TestParamInfo<GlbChange>& info) { return std::string(info.param.what); });

TEST(Gltf, UnknownChunksAfterTheBinChunkAreSkipped)
{
    // The added chunk has a complete header and 4 bytes of data, so skipping it by its length ends
    // exactly at the end of the file, byte 552. The header's length is corrected to match.
    std::string file = glb(squareJson(), squareBin) + Bytes().u32(4).u32(0x12345678).u32(0xFFFFFFFF).s;
    put32(file, 8, static_cast<std::uint32_t>(file.size()));
    const gltf::Asset a = gltf::readGlb(file, {});
    EXPECT_TRUE(a.ok) << joined(a, "m.glb");
    EXPECT_EQ(a.positionArrays.at(0), square);
}

// Drawn all the same, with a warning.
struct Warned {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // cppcheck-suppress unusedStructMember
    std::string from, to;
    // cppcheck-suppress unusedStructMember
    const char* expected;
    // cppcheck-suppress unusedStructMember
    std::string from2{}, to2{}; // a second change, if any
};

// One test for each row of the table below; the file must still read.
class GltfWarning : public ::testing::TestWithParam<Warned> {};

TEST_P(GltfWarning, IsAWarningOnItsLine)
{
    // Uses the same replacement as the refusals, which does not look at the expected text, so that
    // is left empty.
    std::string text = changed({GetParam().what, GetParam().from, GetParam().to, ""});
    // The second change is made to the text that already has the first. Its `from2` must still
    // occur there, as replace() throws when find() comes back with nothing.
    if (!GetParam().from2.empty()) {
        text.replace(text.find(GetParam().from2), GetParam().from2.size(), GetParam().to2);
    }
    const gltf::Asset a = gltf::readGltf(text, {});
    EXPECT_TRUE(a.ok) << joined(a);
    // Exactly one, so a warning that is given twice, or that brings another with it, fails as
    // well.
    ASSERT_EQ(a.diagnostics.size(), 1u) << joined(a);
    EXPECT_EQ(mesh::format("m.gltf", a.diagnostics[0]), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GltfWarning,
    ::testing::Values(
        Warned{"points", "\"indices\": 1", "\"indices\": 1, \"mode\": 0",
               "m.gltf:5: warning: mesh 0 primitive 0 is points (mode 0): points are not drawn"},
        Warned{"leftover_triangle_corner", "\"count\": 6", "\"count\": 5",
               "m.gltf:5: warning: mesh 0 primitive 0 (triangles, 5 indices): the last two are left out"},
        Warned{"short_strip", "\"count\": 6", "\"count\": 2",
               "m.gltf:5: warning: mesh 0 primitive 0 (a triangle strip, 2 indices): a triangle needs 3",
               "\"indices\": 1", "\"indices\": 1, \"mode\": 5"},
        Warned{"no_positions", "{\"POSITION\": 0}", "{\"NORMAL\": 0}",
               "m.gltf:5: warning: mesh 0 primitive 0 has no POSITION: it is not drawn"},
        Warned{"morph_targets", "\"indices\": 1", "\"indices\": 1, \"targets\": [{\"POSITION\": 0}]",
               "m.gltf:5: warning: mesh 0 primitive 0 has morph targets: drawn without them"},
        Warned{"skin", "{\"mesh\": 0}", "{\"mesh\": 0, \"skin\": 0}",
               "m.gltf:6: warning: node 0 is skinned: drawn with its own transform, not its joints'"},
        Warned{"colour_factor_outside", "\"scenes\"",
               "\"materials\": [{\"pbrMetallicRoughness\": {\"baseColorFactor\": [2, 0, 0, 1]}}],\n\"scenes\"",
               "m.gltf:7: warning: material 0 pbrMetallicRoughness: baseColorFactor has components outside 0..1: they "
               "are clamped",
               "\"indices\": 1", "\"indices\": 1, \"material\": 0"}),
    [](const ::testing::TestParamInfo<Warned>& info) { return std::string(info.param.what); });

} // namespace
