// Reading OBJ: every form a face's corner can take, what is skipped, and
// every refusal and warning, each shown by a file of a few lines and
// named by its line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model_fixtures.h"
#include "obj.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace {

std::vector<std::string> lines(const obj::Model& m)
{
    std::vector<std::string> out;
    for (const obj::Diagnostic& d : m.diagnostics) {
        out.push_back(obj::format("m.obj", d));
    }
    return out;
}

std::string joined(const obj::Model& m)
{
    std::string out;
    for (const std::string& l : lines(m)) {
        out += l + "\n";
    }
    return out;
}

const char triangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

TEST(ObjRead, EveryFormOfACornerNamesTheSameVertices)
{
    const std::string head = std::string(triangle) + "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
    for (const std::string face :
         {"f 1 2 3", "f 1/1 2/2 3/3", "f 1//1 2//1 3//1", "f 1/1/1 2/2/1 3/3/1", "f -3 -2 -1",
          "f -3/-3/-1 -2/-2/-1 -1/-1/-1", "f 1 2 \\\n 3", "f\t1  2\t3  ", "f 1 2 3 # a comment", "f +1 2 3"}) {
        const obj::Model m = obj::read(head + face + "\n");
        ASSERT_TRUE(m.ok) << face << "\n" << joined(m);
        ASSERT_EQ(m.faces.size(), 1u) << face;
        const obj::Element& e = m.elements[m.faces[0]];
        EXPECT_EQ(e.count, 3u) << face;
        EXPECT_EQ(std::vector<std::uint32_t>(m.corners.begin() + e.first, m.corners.begin() + e.first + 3),
                  (std::vector<std::uint32_t>{0, 1, 2}))
            << face;
        EXPECT_EQ(e.line, 8) << face;
    }
}

// A vertex's numbers are the nearest doubles to what is written, as the C
// library's strtod reads them, at the edges of a double's range too (too
// small reads as a subnormal or 0; too large is refused): the reader's own
// fast path against strtod, on hand-picked numbers and 20,000 made up.
TEST(ObjRead, NumbersAreReadAsStrtodReadsThem)
{
    std::vector<std::string> words = {"0",
                                      "-0",
                                      "+1",
                                      "1.",
                                      ".5",
                                      "-.5e-3",
                                      "0.1",
                                      "3.141592653589793238462643383279",
                                      "1e-400",
                                      "4.9e-324",
                                      "2.4703282292062327e-324",
                                      "2.4703282292062328e-324",
                                      "2.2250738585072011e-308",
                                      "1.7976931348623157e308",
                                      "1.7976931348623158e308",
                                      "9007199254740993",
                                      "1.00000000000000011102230246251565404236316680908203125",
                                      "123456789012345678901234567890e-20"};
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    const auto next = [&](std::uint64_t n) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed % n;
    };
    for (int k = 0; k < 20000; ++k) {
        std::string w = next(3) == 0 ? "-" : next(8) == 0 ? "+" : "";
        for (std::uint64_t d = 1 + next(20); d > 0; --d) {
            w += static_cast<char>('0' + next(10));
        }
        if (next(2) == 0) {
            w += '.';
            for (std::uint64_t d = next(20); d > 0; --d) {
                w += static_cast<char>('0' + next(10));
            }
        }
        if (next(2) == 0) {
            w += "e" + std::to_string(static_cast<int>(next(660)) - 340);
        }
        words.push_back(w);
    }
    std::string text;
    std::vector<double> expected;
    std::vector<std::string> written;
    std::size_t refused = 0;
    for (const std::string& w : words) {
        const double v = std::strtod(w.c_str(), nullptr);
        if (std::isfinite(v)) {
            text += "v " + w + " 0 0\n";
            expected.push_back(v);
            written.push_back(w);
        } else {
            // Too large: refused, alone in its own model.
            const obj::Model big = obj::read("v " + w + " 0 0\nv 0 0 0\nv 1 0 0\nf 1 2 3\n");
            EXPECT_FALSE(big.ok) << w;
            ++refused;
        }
    }
    EXPECT_GT(refused, 0u);
    const obj::Model m = obj::read(text + "f 1 2 3\n");
    ASSERT_TRUE(m.ok) << joined(m);
    ASSERT_EQ(m.positions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Bit for bit: -0 stays -0.
        EXPECT_EQ(std::signbit(m.positions[i].x), std::signbit(expected[i])) << written[i];
        EXPECT_EQ(m.positions[i].x, expected[i]) << "line " << i + 1 << ": " << written[i];
    }
}

TEST(ObjRead, LinesAreCountedAcrossEveryLineEndingAndContinuation)
{
    // CRLF, a continued vertex, a blank line, comments and an unfinished last line.
    const std::string text = "# model\r\nv 0 0 0\r\nv 1 \\\r\n 0 0\r\n\r\nv 0 1 0\r\no thing\r\ng a b\r\ns off\r\n"
                             "f 1 2 3\r\nl 1 2\r\nf 3 2 1";
    const obj::Model m = obj::read(text);
    ASSERT_TRUE(m.ok) << joined(m);
    ASSERT_EQ(m.positions.size(), 3u);
    EXPECT_EQ(m.positions[1].x, 1.0);
    ASSERT_EQ(m.elements.size(), 3u);
    EXPECT_EQ(m.elements[0].line, 10);
    EXPECT_EQ(m.elements[1].kind, obj::Kind::Polyline);
    EXPECT_EQ(m.elements[1].line, 11);
    EXPECT_EQ(m.elements[2].line, 12);
    // A statement's bytes run from its line's start to its ending.
    EXPECT_EQ(text.substr(m.elements[0].begin, m.elements[0].end - m.elements[0].begin), "f 1 2 3");
    EXPECT_EQ(text.substr(m.elements[2].begin), "f 3 2 1");
    EXPECT_TRUE(m.diagnostics.empty()) << joined(m);
}

// A model is refused (nothing drawn) for each of these, with the line named.
struct Refusal {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // cppcheck-suppress unusedStructMember
    std::string text;
    // cppcheck-suppress unusedStructMember
    const char* expected; // the whole first line of the report
};

class ObjRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ObjRefusal, IsAnErrorOnItsLine)
{
    const obj::Model m = obj::read(GetParam().text);
    EXPECT_FALSE(m.ok);
    ASSERT_FALSE(m.diagnostics.empty());
    EXPECT_EQ(lines(m)[0], GetParam().expected) << joined(m);
    EXPECT_TRUE(m.diagnostics[0].error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ObjRefusal,
    ::testing::Values(
        Refusal{"index_out_of_range", std::string(triangle) + "f 1 2 4\n",
                "m.obj:4: error: vertex index 4 is out of range: the file has 3 vertices"},
        Refusal{"index_zero", std::string(triangle) + "f 0 1 2\n",
                "m.obj:4: error: vertex index 0: indices count from 1 (or back from -1)"},
        Refusal{"index_not_whole", std::string(triangle) + "f 1 2.5 3\n",
                "m.obj:4: error: vertex index '2.5' is not a whole number"},
        Refusal{"index_a_word", std::string(triangle) + "f 1 two 3\n",
                "m.obj:4: error: vertex index 'two' is not a whole number"},
        Refusal{"relative_before_first", std::string(triangle) + "f -1 -2 -4\n",
                "m.obj:4: error: vertex index -4 is before the first vertex (3 so far)"},
        Refusal{"texture_out_of_range", std::string(triangle) + "vt 0 0\nf 1/1 2/2 3/1\n",
                "m.obj:5: error: texture coordinate index 2 is out of range: the file has 1 texture coordinates"},
        Refusal{"normal_zero", std::string(triangle) + "vn 0 0 1\nf 1//0 2//1 3//1\n",
                "m.obj:5: error: normal index 0: indices count from 1 (or back from -1)"},
        Refusal{"too_many_slashes", std::string(triangle) + "f 1/1/1/1 2 3\n",
                "m.obj:4: error: corner '1/1/1/1' is not v, v/vt, v//vn or v/vt/vn"},
        Refusal{"face_of_two", std::string(triangle) + "f 1 2\n",
                "m.obj:4: error: a face needs at least 3 corners; this one has 2"},
        Refusal{"line_of_one", std::string(triangle) + "f 1 2 3\nl 1\n",
                "m.obj:5: error: a line needs at least 2 corners; this one has 1"},
        // The most negative 64-bit index has no opposite to compare.
        Refusal{"most_negative_index", modelFixture("most-negative-index.obj"),
                "m.obj:4: error: vertex index -9223372036854775808 is before the first vertex (3 so far)"},
        Refusal{"index_past_64_bits", std::string(triangle) + "f 1 2 99999999999999999999\n",
                "m.obj:4: error: vertex index 99999999999999999999 is out of range"},
        Refusal{"relative_index_past_64_bits", std::string(triangle) + "f 1 2 -99999999999999999999\n",
                "m.obj:4: error: vertex index -99999999999999999999 is before the first vertex (3 so far)"},
        Refusal{"index_of_two_signs", std::string(triangle) + "f 1 2 +-1\n",
                "m.obj:4: error: vertex index '+-1' is not a whole number"},
        Refusal{"coordinate_not_a_number", "v 0 0 0\nv 1 x 0\nv 0 1 0\nf 1 2 3\n",
                "m.obj:2: error: coordinate 'x' is not a finite decimal number"},
        Refusal{"coordinate_nan", "v 0 0 0\nv 1 0 nan\nv 0 1 0\nf 1 2 3\n",
                "m.obj:2: error: coordinate 'nan' is not a finite decimal number"},
        Refusal{"coordinate_infinite", "v 0 0 0\nv 1e999 0 0\nv 0 1 0\nf 1 2 3\n",
                "m.obj:2: error: coordinate '1e999' is not a finite decimal number"},
        // C's other ways to write a number are not OBJ's.
        Refusal{"coordinate_in_hex", "v 0 0 0\nv 0x10 0 0\nv 0 1 0\nf 1 2 3\n",
                "m.obj:2: error: coordinate '0x10' is not a finite decimal number"},
        Refusal{"coordinate_infinity_spelt_out", "v 0 0 0\nv 1 0 0\nv 0 -Infinity 0\nf 1 2 3\n",
                "m.obj:3: error: coordinate '-Infinity' is not a finite decimal number"},
        Refusal{"vertex_of_two", "v 0 0\n", "m.obj:1: error: a vertex needs three coordinates (x y z)"},
        // Two statements run together on one line (by a CR that a program
        // took for no ending at all) are not read as one.
        Refusal{"vertex_then_a_word", "v 0 0 0 v 1 0 0\nv 0 1 0\nf 1 2 3\n",
                "m.obj:1: error: 'v' after the vertex's x y z is not a number: a vertex is x y z, then a w or a "
                "colour r g b"},
        Refusal{"vertex_of_five_numbers", std::string(triangle) + "v 0 0 1 1 1\nf 1 2 3\n",
                "m.obj:4: error: a vertex is x y z, then a w or a colour r g b: this one has 5 numbers"},
        Refusal{"no_face", std::string(triangle) + "l 1 2 3\n",
                "m.obj: error: no face (f) in the file: there is nothing to draw"},
        Refusal{"empty", "", "m.obj: error: no face (f) in the file: there is nothing to draw"},
        Refusal{"not_text", std::string(triangle) + "f 1 2 3\n" + std::string("\x89PNG\0\0", 6),
                "m.obj:5: error: this is not a text file: byte 0x00 on this line"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

// Drawn all the same, with a warning on the line.
struct Warning {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // cppcheck-suppress unusedStructMember
    std::string text;
    // cppcheck-suppress unusedStructMember
    const char* expected;
};

class ObjWarning : public ::testing::TestWithParam<Warning> {};

TEST_P(ObjWarning, IsAWarningAndTheModelIsDrawn)
{
    const obj::Model m = obj::read(GetParam().text, [](const std::string& name) -> std::optional<std::string> {
        if (name == "colours.mtl") {
            return std::string("newmtl red\nKd 1 0 0\n");
        }
        if (name == "odd.mtl") {
            return std::string("newmtl red\nKd 1 0 0\nnewmtl odd\nKd 1 x 0\n");
        }
        return std::nullopt;
    });
    EXPECT_TRUE(m.ok) << joined(m);
    ASSERT_EQ(m.diagnostics.size(), 1u) << joined(m);
    EXPECT_EQ(lines(m)[0], GetParam().expected);
    EXPECT_FALSE(m.diagnostics[0].error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ObjWarning,
    ::testing::Values(
        Warning{"missing_library", std::string("mtllib gone.mtl\n") + triangle + "f 1 2 3\n",
                "m.obj:1: warning: cannot read the material library 'gone.mtl': default colours are used"},
        Warning{"unknown_material", std::string("mtllib colours.mtl\nusemtl blue\n") + triangle + "f 1 2 3\n",
                "m.obj:2: warning: unknown material 'blue': default colours"},
        Warning{"bad_kd", std::string("mtllib odd.mtl\nusemtl odd\n") + triangle + "f 1 2 3\n",
                "m.obj:1: warning: 'odd.mtl' line 4: Kd is not three numbers ('odd' keeps the default colours)"},
        Warning{"corner_twice", std::string(triangle) + "f 1 2 2\n",
                "m.obj:4: warning: face 1 has two corners at one place: it has no area, and joins none of its "
                "neighbours"},
        // Two vertices at one place: the words are of places, not of indices.
        Warning{"corner_twice_by_position", std::string(triangle) + "v 1 0 0\nf 1 2 4\n",
                "m.obj:5: warning: face 1 has two corners at one place: it has no area, and joins none of its "
                "neighbours"},
        // A square of area 4, padded: its shape is the polygon of the rest.
        Warning{"corner_twice_in_a_row", "v 2 2 0\nv 0 2 0\nv 2 0 0\nv 0 0 0\nf 4 3 1 1 2\n",
                "m.obj:5: warning: face 1 has a corner given twice in a row: it is read as a face of 4 corners"},
        Warning{"last_corner_the_first", "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nf 1 2 3 4 1\n",
                "m.obj:5: warning: face 1 has a corner given twice in a row: it is read as a face of 4 corners"},
        Warning{"corner_passed_twice", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv -1 0 0\nv 0 -1 0\nf 1 2 3 1 4 5\n",
                "m.obj:6: warning: face 1 comes back to a corner it has passed: drawn as a fan from its first "
                "corner, it joins none of its neighbours"},
        Warning{"on_one_line", "v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\n",
                "m.obj:4: warning: face 1's corners lie on one line: it has no area, and joins none of its "
                "neighbours"},
        // A square written in the order of a bow tie: its corners are not on
        // one line, its two halves cancel.
        Warning{"crosses_itself", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 4 3 1 2\n",
                "m.obj:5: warning: face 1 crosses itself: its two halves face opposite ways, so it has no side of its "
                "own (drawn as a fan, one half shows from each side), and joins none of its neighbours"},
        Warning{"not_flat", "v 0 0 0\nv 1 0 0\nv 1 1 0.5\nv 0 1 0\nf 1 2 3 4\n",
                "m.obj:5: warning: face 1 is not flat: it is drawn as a fan of triangles from its first corner"},
        Warning{"not_convex", "v 0 0 0\nv 2 0 0\nv 1 0.5 0\nv 1 2 0\nv 0 2 0\nf 1 2 3 4 5\n",
                "m.obj:6: warning: face 1 is not convex: drawn as a fan from its first corner, it may cover too "
                "much or too little"},
        Warning{"unknown_statement", std::string(triangle) + "vp 0.5\nf 1 2 3\nvp 0.2\n",
                "m.obj:4: warning: unknown statement 'vp' skipped"}),
    [](const ::testing::TestParamInfo<Warning>& info) { return std::string(info.param.what); });

// Read whole and without a word, each face on the line an editor shows.
struct Whole {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // cppcheck-suppress unusedStructMember
    std::string text;
    // cppcheck-suppress unusedStructMember
    std::size_t vertices;
    // cppcheck-suppress unusedStructMember
    std::vector<int> faceLines;
};

class ObjWhole : public ::testing::TestWithParam<Whole> {};

TEST_P(ObjWhole, ReadsEveryStatementOnItsLine)
{
    const obj::Model m = obj::read(GetParam().text);
    EXPECT_TRUE(m.ok) << joined(m);
    EXPECT_TRUE(m.diagnostics.empty()) << joined(m);
    EXPECT_EQ(m.positions.size(), GetParam().vertices);
    std::vector<int> faceLines;
    for (const std::uint32_t f : m.faces) {
        faceLines.push_back(m.elements[f].line);
    }
    EXPECT_EQ(faceLines, GetParam().faceLines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ObjWhole,
    ::testing::Values(
        // Some Windows editors start a file with one.
        Whole{"byte_order_mark", modelFixture("byte-order-mark.obj"), 3, {4}},
        // Old Mac programs end each line with a CR alone.
        Whole{"cr_line_endings", modelFixture("cr-only.obj"), 4, {7, 8}},
        Whole{"a_lone_cr_among_lfs", "v 0 0 0\nv 1 0 0\rv 0 1 0\r\nf 1 2 3\rf 3 2 1\n", 3, {4, 5}},
        Whole{"a_comment_ending_in_a_backslash", modelFixture("comment-backslash.obj"), 4, {6, 7}},
        Whole{"w_and_colours_after_a_vertex", "v 0 0 0 1\nv 1 0 0 1 0.5 0\nv 0 1 0 +1e0 .5 0.\nf 1 2 3\n", 3, {4}}),
    [](const ::testing::TestParamInfo<Whole>& info) { return std::string(info.param.what); });

TEST(ObjRead, ColoursComeFromMaterialsElseThePaletteAndLinesAreGreen)
{
    const std::string text = std::string("mtllib colours.mtl\n") + triangle +
                             "f 1 2 3\nusemtl red\nf 1 2 3\nl 1 2\nusemtl\nf 1 2 3\nl 2 3\n";
    const obj::Model m = obj::read(text, [](const std::string&) -> std::optional<std::string> {
        return std::string("newmtl red\r\nKd 1 0.5 2\r\n");
    });
    ASSERT_TRUE(m.ok) << joined(m);
    ASSERT_EQ(m.elements.size(), 5u);
    const auto rgb = [](const obj::Colour& c) {
        return std::vector<float>{c.r, c.g, c.b};
    };
    EXPECT_EQ(rgb(m.elements[0].colour), rgb(obj::paletteColour(0)));
    EXPECT_FALSE(m.elements[0].hasMaterial);
    EXPECT_EQ(rgb(m.elements[1].colour), (std::vector<float>{1.0f, 0.5f, 1.0f})); // Kd clamped to 1
    EXPECT_EQ(rgb(m.elements[2].colour), (std::vector<float>{1.0f, 0.5f, 1.0f})); // a line in its material
    EXPECT_EQ(rgb(m.elements[3].colour), rgb(obj::paletteColour(2)));             // the third face
    EXPECT_EQ(rgb(m.elements[4].colour), rgb(obj::lineColour));
    // The palette's colours are told apart.
    for (std::size_t a = 0; a < 8; ++a) {
        for (std::size_t b = a + 1; b < 8; ++b) {
            const obj::Colour x = obj::paletteColour(a), y = obj::paletteColour(b);
            EXPECT_GT(std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b), 0.3f) << a << " " << b;
        }
    }
}

// Exporters write six digits: a curved model's quads, flat in exact
// arithmetic, are then a hair off flat, and must not be warned of.
TEST(ObjRead, TheSampleModelsWrittenWithSixDigitsReadWithoutAWarning)
{
    for (const char* name : {"box.obj", "cube.obj", "cube-split-wrong.obj", "torus-turned.obj", "moebius.obj"}) {
        const std::string path = std::string(testpaths::sourceDir) + "/docs/models/" + name;
        std::string text, error;
        ASSERT_TRUE(obj::readFile(path, &text, &error)) << path << ": " << error;
        const obj::Model m = obj::read(text, obj::materialsBeside(path));
        EXPECT_TRUE(m.ok) << name;
        for (const obj::Diagnostic& d : m.diagnostics) {
            ADD_FAILURE() << obj::format(name, d);
        }
    }
}

TEST(ObjRead, FindingsOfOneKindStopAfterAFewWithACountOfTheRest)
{
    // A million faces that all use vertex 1: read, each warned of, five shown.
    std::string text = triangle;
    for (int i = 0; i < 1000000; ++i) {
        text += "f 1 1 1\n";
    }
    const obj::Model m = obj::read(text);
    EXPECT_TRUE(m.ok);
    EXPECT_EQ(m.faces.size(), 1000000u);
    ASSERT_EQ(m.diagnostics.size(), static_cast<std::size_t>(obj::findingsKept) + 1) << joined(m);
    EXPECT_EQ(lines(m).back(), "m.obj: warning: 999995 more warnings like the ones above (degenerate face)");

    // Errors too; and unknown statements once for each kind, for five
    // kinds, then once for all the others.
    std::string bad = triangle;
    for (int i = 0; i < 100; ++i) {
        bad += "f 1 2 9\nq" + std::to_string(i % 50) + "\n";
    }
    const std::vector<std::string> l = lines(obj::read(bad));
    ASSERT_EQ(l.size(), 5u + 6u + 1u) << joined(obj::read(bad));
    // In the order of their lines, then the counts.
    EXPECT_EQ(l[0], "m.obj:4: error: vertex index 9 is out of range: the file has 3 vertices");
    EXPECT_EQ(l[9], "m.obj:13: warning: unknown statement 'q4' skipped");
    EXPECT_EQ(l[10], "m.obj:15: warning: unknown statement 'q5' skipped, and any other unknown ones after it");
    EXPECT_EQ(l[11], "m.obj: error: 95 more errors like the ones above (index out of range)");
}

TEST(ObjRead, MaterialLibrariesAreReadOnlyFromTheModelsFolderOrBelow)
{
    const obj::MaterialReader read = obj::materialsBeside("/nonexistent/folder/m.obj");
    for (const std::string name : {"/etc/passwd", "../m.mtl", "a/../../m.mtl", "..", "a\\..\\m.mtl", ""}) {
        EXPECT_FALSE(read(name).has_value()) << name;
    }
}

// A library is a regular file: a folder has no end, and a device may have
// none (a pipe is tried by the tool's tests, where a wait would time out).
TEST(ObjRead, MaterialLibrariesAreRegularFilesOnly)
{
    const TempDir dir;
    std::ofstream(dir / "m.mtl") << "newmtl red\nKd 1 0 0\n";
    ASSERT_EQ(mkdir((dir / "folder.mtl").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero.mtl").c_str()), 0);
    ASSERT_EQ(symlink("m.mtl", (dir / "link.mtl").c_str()), 0);
    const obj::MaterialReader read = obj::materialsBeside(dir / "m.obj");
    EXPECT_EQ(read("m.mtl"), std::optional<std::string>("newmtl red\nKd 1 0 0\n"));
    EXPECT_EQ(read("link.mtl"), read("m.mtl"));
    for (const std::string name : {".", "folder.mtl", "zero.mtl"}) {
        EXPECT_FALSE(read(name).has_value()) << name;
    }
    const obj::Model m = obj::read("mtllib . folder.mtl\nusemtl red\n" + std::string(triangle) + "f 1 2 3\n", read);
    EXPECT_TRUE(m.ok);
    EXPECT_EQ(joined(m), "m.obj:1: warning: cannot read the material library '.': default colours are used\n"
                         "m.obj:1: warning: cannot read the material library 'folder.mtl': default colours are used\n"
                         "m.obj:2: warning: unknown material 'red': default colours\n");
}

// What holds too much is refused without being held: a regular file by its
// size, a stream (which may never end) as soon as it has given that much.
TEST(ObjRead, AFileOrStreamOfTheLimitOrMoreIsRefusedWithoutBeingHeld)
{
    const TempDir dir;
    std::ofstream(dir / "small.obj") << std::string(999, '#');
    std::ofstream(dir / "limit.obj") << std::string(1000, '#');
    struct Case {
        std::string path;
        bool read;
    };
    for (const Case& c : {Case{dir / "small.obj", true}, Case{dir / "limit.obj", false}, Case{"/dev/zero", false}}) {
        std::string text = "what the caller had", error;
        EXPECT_EQ(obj::readFile(c.path, &text, &error, 1000), c.read) << c.path;
        if (c.read) {
            EXPECT_EQ(text.size(), 999u);
        } else {
            EXPECT_EQ(error, "it holds 1000 bytes or more: too large to read") << c.path;
            EXPECT_TRUE(text.empty()) << c.path;
        }
    }
}

TEST(ObjRead, AFolderIsNotReadAsAFile)
{
    const TempDir dir;
    std::string text = "untouched", error;
    EXPECT_FALSE(obj::readFile(dir.path(), &text, &error));
    EXPECT_EQ(error, "it is a folder, not a file");
}

// Each library is read once, however often (and however spelt) it is
// named: a library named again adds nothing new.
TEST(ObjRead, EachMaterialLibraryIsReadOnce)
{
    std::map<std::string, int> reads;
    const obj::MaterialReader read = [&](const std::string& name) -> std::optional<std::string> {
        ++reads[name];
        return name == "gone.mtl" ? std::nullopt : std::optional<std::string>("newmtl red\nKd 1 0 0\n");
    };
    const obj::Model m = obj::read("mtllib m.mtl ./m.mtl\nmtllib .//m.mtl gone.mtl m.mtl\nmtllib gone.mtl\n"
                                   "usemtl red\n" +
                                       std::string(triangle) + "f 1 2 3\n",
                                   read);
    EXPECT_EQ(reads, (std::map<std::string, int>{{"m.mtl", 1}, {"gone.mtl", 1}}));
    EXPECT_EQ(joined(m), "m.obj:2: warning: cannot read the material library 'gone.mtl': default colours are used\n"
                         "m.obj:3: warning: cannot read the material library 'gone.mtl': default colours are used\n");
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_TRUE(m.elements[m.faces[0]].hasMaterial);
}

} // namespace
