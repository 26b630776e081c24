// Binary STL written byte by byte, for the tests that read, fix and report
// on it: the 80-byte header, the facet count, then each facet's twelve
// numbers (its normal, then its three vertices) and its attribute word, all
// little-endian as the format has them.
#ifndef QUELVOR_STL_BYTES_H
#define QUELVOR_STL_BYTES_H

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct BinaryFacet {
    std::array<float, 12> numbers; // normal, then three vertices
    std::uint16_t attribute;
};

inline void appendU32(std::string* s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        *s += static_cast<char>(v >> (8 * i) & 0xFF);
    }
}

inline void appendFloat(std::string* s, float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    appendU32(s, bits);
}

// `header` made 80 bytes long (cut, or padded with NULs), then `count`,
// which a refused file makes other than the facets', then the facets.
inline std::string binaryStl(const std::string& header, const std::vector<BinaryFacet>& facets, std::uint32_t count)
{
    std::string s = header;
    s.resize(80, '\0');
    appendU32(&s, count);
    for (const BinaryFacet& f : facets) {
        for (const float x : f.numbers) {
            appendFloat(&s, x);
        }
        s += static_cast<char>(f.attribute & 0xFF);
        s += static_cast<char>(f.attribute >> 8);
    }
    return s;
}

#endif
