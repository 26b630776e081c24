// A fuzz target for reading glTF (clang's libFuzzer): whatever the bytes,
// as a .gltf or a .glb (by their first four), reading never reads past
// them, crashes or allocates beyond what they justify; and on a file that
// reads without errors, the reader holds to its promises: every index and
// every position is stored where it says, every triangle and segment names
// slots and vertices the primitive has, and the decoded arrays agree with
// the counts.
//
//   ./check.sh builds it in the sanitizer build and runs it for a while.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "gltf.h"

namespace {

void check(bool promise)
{
    if (!promise) {
        std::abort();
    }
}

// The little-endian unsigned integer of `size` bytes at a location.
std::uint32_t stored(const gltf::Asset& a, const gltf::Location& at, unsigned size)
{
    std::uint32_t v = 0;
    for (unsigned i = size; i-- > 0;) {
        v = v << 8 | static_cast<unsigned char>(a.buffers.at(at.buffer).data.at(at.offset + i));
    }
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Any file beside it is the input itself, where its name's length is
    // odd, so that buffers read from files run too.
    const gltf::Resolver beside = [bytes](const std::string& path) -> std::optional<std::string> {
        return path.size() % 2 ? std::optional<std::string>(bytes) : std::nullopt;
    };
    const gltf::Asset a = gltf::read(bytes, "f.gltf", beside);
    for (const mesh::Diagnostic& d : a.diagnostics) {
        (void)mesh::format("f.gltf", d);
    }
    check(a.ok == (a.diagnostics.empty() || !a.diagnostics[0].error));
    if (!a.ok) {
        return 0;
    }
    for (const gltf::Primitive& p : a.primitives) {
        for (const std::uint32_t accessor : p.vertexAccessors) {
            check(a.accessors.at(accessor).count == p.vertices);
        }
        if (p.positions >= 0) {
            const auto& positions = a.positionArrays.at(static_cast<std::size_t>(p.positions));
            const gltf::Layout& l = a.accessors.at(static_cast<std::size_t>(p.positionAccessor));
            check(positions.size() == p.vertices);
            for (std::uint32_t v = 0; v < p.vertices; ++v) {
                // The same bits: the bytes there, or zeros where none are stored.
                const gltf::Location at = gltf::locate(a, l, v);
                std::uint32_t stored[3] = {}, decoded[3] = {};
                if (at.stored) {
                    std::memcpy(stored, a.buffers.at(at.buffer).data.data() + at.offset, sizeof stored);
                }
                std::memcpy(decoded, positions[v].data(), sizeof decoded);
                check(stored[0] == decoded[0] && stored[1] == decoded[1] && stored[2] == decoded[2]);
            }
        }
        if (p.indices >= 0) {
            const auto& indices = a.indexArrays.at(static_cast<std::size_t>(p.indices));
            const gltf::Layout& l = a.accessors.at(static_cast<std::size_t>(p.indexAccessor));
            check(indices.size() == p.slots);
            for (std::uint32_t slot = 0; slot < p.slots; ++slot) {
                const gltf::Location at = gltf::locate(a, l, slot);
                check(indices[slot] < p.vertices && indices[slot] == (at.stored ? stored(a, at, l.componentSize) : 0));
            }
        } else {
            check(p.slots == p.vertices);
        }
        for (const gltf::Triangle& t : gltf::triangles(a, p)) {
            for (int k = 0; k < 3; ++k) {
                check(t.slot[k] < p.slots && t.vertex[k] == gltf::vertexAt(a, p, t.slot[k]));
            }
        }
        // Segments, as triangles, only of a primitive that is drawn: one
        // without positions may count billions of vertices that no byte of
        // the file holds (an accessor stored nowhere is zeros).
        const std::uint32_t segments = p.positions >= 0 ? gltf::segmentCount(p.mode, p.slots) : 0;
        for (std::uint32_t s = 0; s < segments; ++s) {
            for (const std::uint32_t slot : gltf::segmentSlots(p.mode, p.slots, s)) {
                check(slot < p.slots);
            }
        }
    }
    for (const gltf::Use& u : a.uses) {
        check(u.mesh < a.meshes.size() && (u.sign() < 0) == (u.determinant < 0));
    }
    return 0;
}
