// A fuzz target for reading OBJ and fixing its winding (clang's libFuzzer):
// whatever the bytes, reading never reads past them or crashes, and on a
// model that reads without errors the fix holds to its promises: the fixed
// text reads as the same model with exactly the faces to turn turned, on
// the same lines, and turning them back and forth changes nothing more;
// and the mesh the renderers draw from it names only its own points.
//
//   ./check.sh builds it in the sanitizer build and runs it for half a
//   minute, from the sample models and tests/models/, with the words and
//   boundary numbers of tests/fuzz/obj.dict.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mesh.h"
#include "obj.h"
#include "winding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Any name reads a tiny library, so that the material path runs too.
    const obj::Model m = obj::read(text, [](const std::string& name) -> std::optional<std::string> {
        return name.size() % 2 ? std::optional<std::string>("newmtl a\nKd 0.5 1 2\nnewmtl b\nKd x\n") : std::nullopt;
    });
    for (const obj::Diagnostic& d : m.diagnostics) {
        (void)obj::format("f.obj", d);
    }
    if (!m.ok) {
        return 0;
    }
    const winding::Analysis a = winding::analyse(m);
    (void)winding::summary(m, a);
    const mesh::Mesh drawn = mesh::fromAnalysed(m, a, "f.obj");
    for (const std::uint32_t c : drawn.corners) {
        if (c >= drawn.points.size()) {
            std::abort();
        }
    }
    for (const auto& [from, to] : drawn.seams) {
        if (from >= drawn.points.size() || to >= drawn.points.size()) {
            std::abort();
        }
    }
    const std::string fixed = winding::turned(text, m, a.turn);
    const obj::Model again = obj::read(fixed, {});
    if (!again.ok || again.faces.size() != m.faces.size() || again.positions.size() != m.positions.size()) {
        std::abort();
    }
    // Each face has its corners, turned where it was to be turned.
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        const obj::Element& e = m.elements[m.faces[f]];
        const obj::Element& g = again.elements[again.faces[f]];
        if (g.count != e.count || g.line != e.line) {
            std::abort();
        }
        for (std::uint32_t i = 0; i < e.count; ++i) {
            const std::uint32_t from = a.turn[f] ? winding::turnedCorner(i, e.count) : i;
            if (again.corners[g.first + i] != m.corners[e.first + from]) {
                std::abort();
            }
        }
    }
    // Turning back and forth again changes nothing more.
    const std::string back = winding::turned(fixed, again, a.turn);
    if (winding::turned(back, again, a.turn) != fixed) {
        std::abort();
    }
    return 0;
}
