// A fuzz target for reading STL (clang's libFuzzer): whatever the bytes,
// reading never reads past them or crashes; and on a file that reads
// without errors, the reader holds to its promises: a binary facet's
// numbers are the bytes where facetOffset puts them, an ASCII facet's are
// written where its spans say (and a binary one read again from its bytes
// is the same), and swapping the text of two of its
// vertices swaps them and changes nothing else.
//
//   ./check.sh builds it in the sanitizer build and runs it for a while.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "stl.h"

namespace {

void check(bool promise)
{
    if (!promise) {
        std::abort();
    }
}

bool same(const stl::Facet& a, const stl::Facet& b)
{
    return a.normal == b.normal && a.vertex == b.vertex;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const stl::Model m = stl::read(text);
    for (const mesh::Diagnostic& d : m.diagnostics) {
        (void)mesh::format("f.stl", d);
    }
    if (!m.ok) {
        return 0;
    }
    check(!m.facets.empty());
    if (m.binary) {
        // The same bits as the file's (a normal that is not finite is taken as 0).
        for (std::size_t i = 0; i < m.facets.size(); ++i) {
            std::uint32_t stored[12], decoded[12];
            std::memcpy(stored, text.data() + stl::facetOffset(i), sizeof stored);
            const stl::Facet& f = m.facets[i];
            std::memcpy(decoded, f.normal.data(), 12);
            std::memcpy(decoded + 3, f.vertex.data(), 36);
            const bool zeroNormal = decoded[0] == 0 && decoded[1] == 0 && decoded[2] == 0;
            for (int k = 0; k < 12; ++k) {
                check(stored[k] == decoded[k] || (k < 3 && zeroNormal));
            }
            // Read from the bytes again, as the drawing and the fixer do.
            const stl::Facet again = stl::binaryFacet(text, static_cast<std::uint32_t>(i));
            std::uint32_t againBits[3], keptBits[3];
            std::memcpy(againBits, again.normal.data(), sizeof againBits);
            std::memcpy(keptBits, f.normal.data(), sizeof keptBits);
            check(std::equal(againBits, againBits + 3, keptBits) && again.vertex == f.vertex &&
                  again.attribute == f.attribute && again.coloured == f.coloured && again.rgb == f.rgb);
        }
        // Read without keeping them: the same verdict, findings and count.
        const stl::Model lean = stl::read(text, false);
        check(lean.ok && lean.facets.empty() && lean.binaryFacets == m.facets.size() &&
              lean.diagnostics.size() == m.diagnostics.size());
        return 0;
    }
    check(m.written.size() == m.facets.size());
    for (const stl::Written& w : m.written) {
        for (const stl::Span& s : w.vertex) {
            const std::string_view v = std::string_view(text).substr(s.begin, s.end - s.begin);
            check(v.size() > 6 && (v[0] == 'v' || v[0] == 'V'));
        }
    }
    // The first facet's first two vertices swapped, as a fixer swaps them.
    const stl::Written& w = m.written[0];
    const stl::Span a = w.vertex[0], b = w.vertex[1];
    const std::string swapped = text.substr(0, a.begin) + text.substr(b.begin, b.end - b.begin) +
                                text.substr(a.end, b.begin - a.end) + text.substr(a.begin, a.end - a.begin) +
                                text.substr(b.end);
    const stl::Model again = stl::read(swapped);
    check(again.ok && !again.binary && again.facets.size() == m.facets.size());
    stl::Facet want = m.facets[0];
    std::swap(want.vertex[0], want.vertex[1]);
    check(same(again.facets[0], want) && again.written[0].line == w.line);
    for (std::size_t i = 1; i < m.facets.size(); ++i) {
        check(same(again.facets[i], m.facets[i]) && again.written[i].line == m.written[i].line);
    }
    return 0;
}
