// Reading STL: binary (its header beginning "solid" or not) and ASCII
// (several solids, any line ending) told apart by what the files hold;
// colours in binary attribute words; where an ASCII facet's numbers and
// vertices are written; and every refusal, named by its line or facet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "stl.h"
#include "stl_bytes.h"

namespace {

// Formats each diagnostic under the name m.stl, one to a line, so a test can compare the whole
// report at once: an unexpected extra warning then fails it as surely as a missing one. A model
// with no diagnostics gives an empty string.
std::string joined(const stl::Model& m)
{
    std::string out;
    for (const mesh::Diagnostic& d : m.diagnostics) {
        out += mesh::format("m.stl", d) + "\n";
    }
    return out;
}

// One triangle twice, wound in opposite ways with opposite normals. The first attribute word has
// bit 15 set with red 31, green 16 and blue 1; the second has every bit but 15. The tests below
// rely on these values and on there being two facets, 84 + 2 * 50 = 184 bytes.
const std::vector<BinaryFacet> twoFacets = {
    {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, static_cast<std::uint16_t>(0x8000 | 31 << 10 | 16 << 5 | 1)},
    {{0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 0, 0}, 0x7FFF}};

TEST(Stl, BinaryWithAHeaderThatBeginsSolid)
{
    const std::string file = binaryStl("solid made by an exporter that writes this", twoFacets, 2);
    const stl::Model m = stl::read(file);
    ASSERT_TRUE(m.ok) << joined(m);
    EXPECT_TRUE(m.binary);
    EXPECT_EQ(m.header.substr(0, 11), "solid made ");
    ASSERT_EQ(m.facets.size(), 2u);
    EXPECT_EQ(m.facets[0].normal, (stl::Float3{0, 0, 1}));
    EXPECT_EQ(m.facets[0].vertex[1], (stl::Float3{1, 0, 0}));
    EXPECT_EQ(m.facets[1].vertex[1], (stl::Float3{0, 1, 0}));
    // Bit 15 set: 5 bits each of red, green and blue, scaled to 0-255.
    EXPECT_TRUE(m.facets[0].coloured);
    // Red 31 gives 255, green 16 * 255 / 31 = 131.6 rounds to 132, and blue 255 / 31 = 8.2 rounds
    // to 8. Truncating instead of rounding would give 131 for green.
    EXPECT_EQ(m.facets[0].rgb,
              (std::array<std::uint8_t, 3>{255, static_cast<std::uint8_t>(std::lround(16 * 255 / 31.0)),
                                           static_cast<std::uint8_t>(std::lround(255 / 31.0))}));
    // Bit 15 clear: no colour, whatever the other bits.
    EXPECT_FALSE(m.facets[1].coloured);
    EXPECT_EQ(m.facets[1].attribute, 0x7FFF);
    EXPECT_TRUE(m.diagnostics.empty()) << joined(m);
    // Facet 1's bytes begin at 84 + 50.
    EXPECT_EQ(stl::facetOffset(1), 134u);
    // The attribute follows twelve 4-byte floats, hence + 48, and is the last 2 of a facet's 50
    // bytes. 0x7FFF is stored low byte first. Offsets count facets from 0, while the messages
    // count them from 1.
    EXPECT_EQ(file.substr(134 + 48, 2), "\xFF\x7F");
}

TEST(Stl, BinaryWithBytesAfterItsFacetsIsReadWithAWarning)
{
    const stl::Model m = stl::read(binaryStl("", twoFacets, 2) + "xyz");
    ASSERT_TRUE(m.ok) << joined(m);
    EXPECT_EQ(joined(m), "m.stl: warning: 3 bytes after the last of the file's 2 facets are left out\n");
}

// The first solid has CRLF endings, a statement to a line and spaces after its name. The second
// has LF endings, capitals, a tab, several statements to a line, no name and no final line ending.
// Tests below search this text, cut it at fixed byte counts and expect fixed line numbers, so an
// edit here shifts their results.
const char twoSolids[] = "solid first part  \r\n"
                         "  facet normal 0 0 1\r\n"
                         "    outer loop\r\n"
                         "      vertex 0 0 0\r\n"
                         "      vertex 1.5e0 0 0\r\n"
                         "      vertex 0 1 0\r\n"
                         "    endloop\r\n"
                         "  endfacet\r\n"
                         "endsolid first part\r\n"
                         "SOLID\n"
                         "FACET NORMAL -0 -0 -1\tOUTER LOOP\n"
                         "VERTEX 0 0 0 vertex 0 1 0\n"
                         "vertex 1 0 -2.5\n"
                         "ENDLOOP ENDFACET\n"
                         "endsolid";

TEST(Stl, AsciiWithSeveralSolidsKeepsWhereEachNumberIs)
{
    const std::string text = twoSolids;
    const stl::Model m = stl::read(text);
    ASSERT_TRUE(m.ok) << joined(m);
    EXPECT_FALSE(m.binary);
    ASSERT_EQ(m.solids.size(), 2u);
    EXPECT_EQ(m.solids[0].name, "first part");
    EXPECT_EQ(m.solids[0].line, 1);
    EXPECT_EQ(m.solids[1].name, "");
    EXPECT_EQ(m.solids[1].line, 10);
    // A solid holds a range of the shared facet list: this one starts at index 1, after the first
    // solid's only facet.
    EXPECT_EQ(m.solids[1].first, 1u);
    EXPECT_EQ(m.solids[1].count, 1u);
    ASSERT_EQ(m.facets.size(), 2u);
    ASSERT_EQ(m.written.size(), 2u);
    EXPECT_EQ(m.facets[0].vertex[1], (stl::Float3{1.5f, 0, 0}));
    // The text has -0 twice, which equals 0 as a float; that it was written with a sign is checked
    // through its span below.
    EXPECT_EQ(m.facets[1].normal, (stl::Float3{0, 0, -1}));
    EXPECT_EQ(m.facets[1].vertex[2], (stl::Float3{1, 0, -2.5f}));
    EXPECT_EQ(m.written[0].line, 2);
    EXPECT_EQ(m.written[1].line, 11);
    // A span is a pair of byte offsets into the text that was read, its end one past the last
    // byte.
    const auto at = [&text](stl::Span s) {
        return text.substr(s.begin, s.end - s.begin);
    };
    EXPECT_EQ(at(m.written[0].normal[2]), "1");
    // A vertex's span runs from its keyword to its last number, without the indent or line ending;
    // a normal has a span for each number.
    EXPECT_EQ(at(m.written[0].vertex[1]), "vertex 1.5e0 0 0");
    EXPECT_EQ(at(m.written[1].normal[0]), "-0");
    EXPECT_EQ(at(m.written[1].vertex[0]), "VERTEX 0 0 0");
    EXPECT_EQ(at(m.written[1].vertex[1]), "vertex 0 1 0");
    EXPECT_EQ(at(m.written[1].vertex[2]), "vertex 1 0 -2.5");
}

TEST(Stl, ANormalThatIsNotFiniteIsTakenAsZeroWithAWarning)
{
    // Some exporters write NaN for the normal of a facet of no area.
    BinaryFacet f = twoFacets[1];
    // Index 1 is the normal's y. One bad component zeroes the whole normal, its finite z of -1
    // included, and the vertices are kept.
    f.numbers[1] = -INFINITY;
    const stl::Model b = stl::read(binaryStl("", {twoFacets[0], f}, 2));
    ASSERT_TRUE(b.ok) << joined(b);
    EXPECT_EQ(b.facets[1].normal, (stl::Float3{0, 0, 0}));
    EXPECT_EQ(b.facets[1].vertex[1], (stl::Float3{0, 1, 0}));
    EXPECT_EQ(joined(b), "m.stl: warning: facet 2: its stored normal is not finite: it is taken as 0 0 0\n");
    std::string text = twoSolids;
    text.replace(text.find("normal 0 0 1"), 12, "normal 0 nan 1");
    const stl::Model a = stl::read(text);
    ASSERT_TRUE(a.ok) << joined(a);
    EXPECT_EQ(a.facets[0].normal, (stl::Float3{0, 0, 0}));
    // The span still leads to the text as written, though the value read from it was replaced by
    // 0.
    EXPECT_EQ(text.substr(a.written[0].normal[1].begin, 3), "nan");
    EXPECT_EQ(joined(a),
              "m.stl:2: warning: facet 1 normal: 'nan' is not a finite number: the normal is taken as 0 0 0\n");
}

// One refused file. `what` becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores. `file` is a std::string because its bytes may include zeros.
struct Bad {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // cppcheck-suppress unusedStructMember
    std::string file;
    // cppcheck-suppress unusedStructMember
    const char* expected; // the first line of the report
};

class StlRefusal : public ::testing::TestWithParam<Bad> {};

TEST_P(StlRefusal, NamesItsLineOrFacet)
{
    const stl::Model m = stl::read(GetParam().file);
    EXPECT_FALSE(m.ok);
    // Stops here if there are none, since the lines below index the first. Later diagnostics are
    // not compared, only printed on failure.
    ASSERT_FALSE(m.diagnostics.empty());
    EXPECT_TRUE(m.diagnostics[0].error);
    EXPECT_EQ(mesh::format("m.stl", m.diagnostics[0]), GetParam().expected) << joined(m);
}

// The first solid of twoSolids with its facet changed.
std::string firstSolid(const std::string& from, const std::string& to)
{
    // The search is case-sensitive, so it stops at the second solid's capitals. `from` must occur
    // in the first solid, or replace throws std::out_of_range; only its first occurrence changes.
    std::string text(twoSolids, std::strstr(twoSolids, "SOLID") - twoSolids);
    return text.replace(text.find(from), from.size(), to);
}

// `k` runs from 0 to 11: 0 to 2 are the normal, and vertex v (from 0) starts at 3 + 3 * v, so 11
// is the third vertex's z.
BinaryFacet withNumber(int k, float v)
{
    BinaryFacet f = twoFacets[1];
    f.numbers[k] = v;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Table, StlRefusal,
    ::testing::Values(
        Bad{"empty", "", "m.stl: error: the file is empty"},
        Bad{"count_beyond_the_file", binaryStl("solid x", twoFacets, 3),
            "m.stl: error: the file gives its facet count as 3, which take 234 bytes, but it has only 184 (cut short? "
            "or an ASCII file with a zero byte in it?)"},
        Bad{"truncated_binary", binaryStl("", twoFacets, 2).substr(0, 150),
            "m.stl: error: the file gives its facet count as 2, which take 184 bytes, but it has only 150 (cut "
            "short?)"},
        Bad{"huge_count", binaryStl("", {}, 0xFFFFFFFF),
            "m.stl: error: the file gives its facet count as 4294967295, which take 214748364834 bytes, but it has "
            "only 84 (cut short?)"},
        Bad{"short_binary", std::string("abc\0", 4),
            "m.stl: error: too short for a binary STL file: 4 bytes, where its header and facet count take 84"},
        Bad{"no_binary_facets", binaryStl("", {}, 0), "m.stl: error: the file has no facets"},
        Bad{"binary_nan", binaryStl("", {twoFacets[0], withNumber(11, std::nanf(""))}, 2),
            "m.stl: error: facet 2: vertex 3's z is NaN"},
        Bad{"not_solid", "facet normal 0 0 1\n", "m.stl:1: error: an ASCII STL file begins with 'solid', not 'facet'"},
        Bad{"bad_keyword", firstSolid("endloop", "endlop"),
            "m.stl:7: error: facet 1: expected 'vertex' or 'endloop', found 'endlop'"},
        Bad{"bad_facet_keyword", firstSolid("  facet normal", "  facets normal"),
            "m.stl:2: error: expected 'facet' or 'endsolid', found 'facets'"},
        Bad{"missing_normal", firstSolid("facet normal", "facet"),
            "m.stl:2: error: facet 1: expected 'normal', found '0'"},
        Bad{"four_vertices", firstSolid("      vertex 0 1 0\r\n", "      vertex 0 1 0\r\n      vertex 1 1 0\r\n"),
            "m.stl:7: error: facet 1 has a 4th vertex: an STL facet is a triangle, of 3"},
        Bad{"two_vertices", firstSolid("      vertex 0 1 0\r\n", ""),
            "m.stl:6: error: facet 1 has 2 vertices: an STL facet is a triangle, of 3"},
        Bad{"nan", firstSolid("1.5e0", "nan"), "m.stl:5: error: facet 1 vertex 2: 'nan' is not a number (NaN)"},
        Bad{"infinite", firstSolid("1.5e0", "-inf"),
            "m.stl:5: error: facet 1 vertex 2: '-inf' is infinite, or beyond a 32-bit float's range"},
        Bad{"beyond_float", firstSolid("1.5e0", "1e39"),
            "m.stl:5: error: facet 1 vertex 2: '1e39' is infinite, or beyond a 32-bit float's range"},
        Bad{"not_a_number", firstSolid("1.5e0", "1.5,0"), "m.stl:5: error: facet 1 vertex 2: '1.5,0' is not a number"},
        Bad{"truncated_ascii", firstSolid("endsolid first part\r\n", ""),
            "m.stl:9: error: the file ends inside solid 'first part' (of line 1): its 'endsolid' is missing"},
        Bad{"cut_inside_a_facet", std::string(twoSolids).substr(0, 60),
            "m.stl:4: error: facet 1: the file ends inside its loop"},
        Bad{"cut_inside_a_vertex", std::string(twoSolids).substr(0, 72),
            "m.stl:4: error: facet 1 vertex 1: the file ends where a number was expected"},
        Bad{"no_facets", "solid empty\nendsolid empty\n", "m.stl: error: the file has no facets"}),
    [](const ::testing::TestParamInfo<Bad>& info) { return std::string(info.param.what); });

} // namespace
