// Reading a glTF 2.0 model, .gltf (JSON, its buffers in files beside it or
// in data: URIs) or .glb (the JSON and one buffer in one binary file): its
// meshes' primitives decoded to positions, colours and indices, and the
// uses of those meshes by the nodes of the scene shown, each with its global
// transform.
//
// Every refusal names where it was found: the JSON line for a .gltf (so
// that it prints as FILE:LINE: error: ...); for a .glb, the JSON chunk's
// line or the byte. What can still be drawn is read with a warning: points,
// a mode's leftover vertices, a primitive without positions, morph targets
// and skins left out, colours clamped to 0..1. Nothing is allocated beyond what the file's own size
// justifies: counts are checked against the bytes that hold them before
// anything is made, and what is decoded is bounded by the input's size.
//
// For the fixer, each primitive keeps where its index bytes (or, unindexed,
// its vertices' records) lie, and each buffer where it came from, so that a
// triangle can be turned by rewriting exactly its bytes.
#ifndef QUELVOR_GLTF_H
#define QUELVOR_GLTF_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mesh_diagnostic.h"

namespace gltf {

// Reads a file named by a buffer's uri: a relative path, percent-decoded,
// its segments separated by '/', never absolute and never climbing out
// with "..". Nothing when it cannot be read.
using Resolver = std::function<std::optional<std::string>(const std::string& path)>;

enum class Source : std::uint8_t { GlbBin, External, DataUri };

struct Buffer {
    Source source = Source::External;
    std::string data;         // the bytes read (at least byteLength of them)
    std::uint64_t length = 0; // byteLength: the bytes views may use
    int line = 0;             // of the buffer's object in the JSON text
    // External: the path read (decoded from the uri). External and data:
    // the uri string's bytes in the JSON text, quotes included.
    std::string path;
    std::uint32_t uriBegin = 0, uriEnd = 0;
};

// Where an accessor's elements lie in the buffers.
struct Layout {
    std::uint64_t count = 0;
    std::uint16_t componentType = 0; // 5120 (byte) ... 5126 (float)
    std::uint8_t componentSize = 0;  // bytes
    std::uint8_t components = 0;     // of an element: 1 to 4, 9 or 16
    bool normalized = false;
    bool matrix = false;           // MAT2, MAT3 or MAT4: columns padded to 4 bytes
    std::uint32_t elementSize = 0; // bytes, padding included
    int line = 0;                  // of the accessor's object in the JSON text
    // Elements from a buffer view: element i at offset + i * stride in the
    // buffer. Without one, every element is zeros, stored nowhere.
    bool stored = false;
    std::uint32_t buffer = 0;
    std::uint64_t offset = 0;
    std::uint32_t stride = 0;
    // Sparse: `sparse` elements replaced; their numbers (strictly
    // increasing, of indexSize bytes each) and their values (elementSize
    // each) packed in the buffers at these offsets.
    std::uint64_t sparse = 0;
    std::uint32_t indexBuffer = 0, valueBuffer = 0;
    std::uint64_t indexOffset = 0, valueOffset = 0;
    std::uint8_t indexSize = 0;
};

// Where one element's bytes are (elementSize of them); not stored: zeros
// that no byte of the file holds.
struct Location {
    bool stored = false;
    std::uint32_t buffer = 0;
    std::uint64_t offset = 0;
};

enum class Mode : std::uint8_t { Points, Lines, LineLoop, LineStrip, Triangles, TriangleStrip, TriangleFan };

using Float3 = std::array<float, 3>;
using Rgba = std::array<float, 4>;

struct Primitive {
    std::uint32_t mesh = 0, number = 0; // as glTF counts them, from 0
    int line = 0;                       // of the primitive's object in the JSON text
    Mode mode = Mode::Triangles;
    std::int32_t material = -1; // -1: the default material
    Rgba baseColour{1, 1, 1, 1};
    std::uint32_t vertices = 0; // elements of each attribute
    // Into Asset's decoded arrays; -1: none. Without positions the
    // primitive is not drawn (there is a warning).
    std::int32_t positions = -1, colours = -1, indices = -1;
    // The accessors they were decoded from; -1: none.
    std::int32_t positionAccessor = -1, colourAccessor = -1, indexAccessor = -1;
    // Every accessor holding a record of each vertex (its attributes and
    // morph targets), each once: a vertex's records swap in all of them.
    std::vector<std::uint32_t> vertexAccessors;
    // Its vertex slots, which its mode joins into points, lines or
    // triangles: its indices, or unindexed its vertices in order.
    std::uint32_t slots = 0;
};

struct Mesh {
    std::uint32_t first = 0, count = 0; // its primitives in Asset::primitives
    int line = 0;
};

// A node of the scene shown that holds a mesh.
struct Use {
    std::uint32_t node = 0, mesh = 0;
    std::array<double, 16> matrix{}; // global, column-major, as glTF writes matrices
    double determinant = 0;          // of its upper-left 3x3
    // Negative: mirrored, and its triangles' front faces are the clockwise
    // ones; 0: flattened.
    int sign() const { return determinant > 0 ? 1 : determinant < 0 ? -1 : 0; }
};

struct Asset {
    bool ok = false;
    std::vector<mesh::Diagnostic> diagnostics;
    bool binary = false; // a .glb
    // A .glb: where its JSON text and its BIN chunk's data are in the file
    // (a .gltf's JSON text is the whole file).
    std::uint64_t jsonOffset = 0, binOffset = 0;
    std::vector<Buffer> buffers;
    std::vector<Layout> accessors; // every accessor, by its number
    std::vector<Mesh> meshes;
    std::vector<Primitive> primitives;
    std::vector<Use> uses;   // in the scene's order, depth first
    std::int32_t scene = -1; // the scene shown; -1: every root node (the file has no scene)
    // Decoded, each accessor once, for the primitives.
    std::vector<std::vector<Float3>> positionArrays;
    std::vector<std::vector<Rgba>> colourArrays; // linear, COLOR_0 (alpha 1 for RGB)
    std::vector<std::vector<std::uint32_t>> indexArrays;
};

// .glb by its header, or JSON text.
Asset readGlb(std::string_view bytes, const Resolver& resolve);
Asset readGltf(std::string_view text, const Resolver& resolve);
// By the file's name: .glb or .gltf (any case); otherwise by whether the
// bytes begin as a .glb does.
Asset read(std::string_view bytes, std::string_view name, const Resolver& resolve);

// Where element `element` of an accessor is (element < count).
Location locate(const Asset& asset, const Layout& layout, std::uint64_t element);

// The vertex at a vertex slot of a primitive: the index there, or the slot.
std::uint32_t vertexAt(const Asset& asset, const Primitive& p, std::uint32_t slot);

// A triangle of a primitive of mode 4, 5 or 6, its corners in glTF's order:
// `slot`s are the vertex slots its corners come from (index slots of an
// indexed primitive), `vertex` the vertices there, `number` the triangle's
// number in the primitive, from 0.
struct Triangle {
    std::array<std::uint32_t, 3> slot{}, vertex{};
    std::uint32_t number = 0;
};

// Triangles and line segments of a mode over n vertex slots (0 for the
// other modes, and for points).
std::uint32_t triangleCount(Mode mode, std::uint32_t n);
std::array<std::uint32_t, 3> triangleSlots(Mode mode, std::uint32_t t);
std::uint32_t segmentCount(Mode mode, std::uint32_t n);
std::array<std::uint32_t, 2> segmentSlots(Mode mode, std::uint32_t n, std::uint32_t s);

// A primitive's triangles in order (none without positions).
std::vector<Triangle> triangles(const Asset& asset, const Primitive& p);

// Bytes as a base64 data: URI's payload carries them (RFC 4648, padded).
std::string base64(std::string_view bytes);

} // namespace gltf

#endif
