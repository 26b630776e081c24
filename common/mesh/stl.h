// Reading an STL model, ASCII or binary, told apart by what the file holds
// (a binary file's 80-byte header may begin with "solid" too): its facets,
// each a triangle with its stored normal, and a binary facet's colour where
// its attribute word carries one.
//
// ASCII findings are tied to their lines (FILE:LINE: error: ...); a binary
// file's name the facet. A facet is counted from 1, as a user counts. A
// vertex that is not a finite number is refused; a stored normal that is
// not (some exporters write NaN for a facet of no area) is taken as 0 0 0,
// with a warning.
//
// For the fixer, each ASCII facet keeps where its normal's numbers and its
// vertices are written; a binary facet's bytes are where facetOffset says.
// Memory grows in proportion to the file: a binary file's facet count is
// checked against its size before anything is made.
#ifndef QUELVOR_STL_H
#define QUELVOR_STL_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mesh_diagnostic.h"

namespace stl {

using Float3 = std::array<float, 3>;

// Bytes [begin, end) of the text.
struct Span {
    std::uint32_t begin = 0, end = 0;
};

struct Facet {
    Float3 normal{};
    std::array<Float3, 3> vertex{};
    std::uint16_t attribute = 0; // binary: the word after the vertices
    // Binary, bit 15 of the attribute set: red in bits 10-14, green in 5-9,
    // blue in 0-4, each 0-31, scaled to 0-255.
    bool coloured = false;
    std::array<std::uint8_t, 3> rgb{};
};

// Where an ASCII facet is written.
struct Written {
    int line = 0;               // of its "facet normal"
    std::array<Span, 3> normal; // each of the normal's three numbers
    // Each vertex: from its "vertex" keyword to the end of its third number.
    std::array<Span, 3> vertex;
};

struct Solid {
    std::string name; // the rest of its "solid" line, trimmed
    int line = 0;
    std::uint32_t first = 0, count = 0; // its facets
};

struct Model {
    bool ok = false;
    std::vector<mesh::Diagnostic> diagnostics;
    bool binary = false;
    std::vector<Facet> facets;      // unless read without a binary file's
    std::uint32_t binaryFacets = 0; // binary: how many the file holds
    std::vector<Written> written;   // ASCII: beside facets
    std::vector<Solid> solids;      // ASCII
    std::string header;             // binary: its 80 bytes
};

// A binary file's facets are checked whole, and kept in facets unless
// keepBinaryFacets is false (for a reader that takes them from the bytes
// itself: binaryFacet).
Model read(std::string_view bytes, bool keepBinaryFacets = true);

// Binary facet i (from 0) of bytes that read() took without errors, as it
// reads them.
Facet binaryFacet(std::string_view bytes, std::uint32_t i);

// Where binary facet i (from 0) begins: its normal, vertices and attribute
// word, 50 bytes in all.
constexpr std::uint64_t facetOffset(std::uint64_t i)
{
    return 84 + 50 * i;
}

} // namespace stl

#endif
