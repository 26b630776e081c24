// The winding rule as a table of small meshes, its findings' words, and as
// properties over generated meshes: turn any faces of a consistent mesh,
// fix it, and get the very same file back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats.h"
#include "model_fixtures.h"
#include "obj.h"
#include "samples.h"
#include "test_paths.h"
#include "winding.h"

namespace {

obj::Model readOk(const std::string& text)
{
    obj::Model m = obj::read(text);
    EXPECT_TRUE(m.ok) << (m.diagnostics.empty() ? "" : obj::format("m.obj", m.diagnostics[0]));
    return m;
}

std::vector<int> turnedFaces(const winding::Analysis& a)
{
    std::vector<int> out;
    for (std::size_t f = 0; f < a.turn.size(); ++f) {
        if (a.turn[f]) {
            out.push_back(static_cast<int>(f) + 1);
        }
    }
    return out;
}

std::string findings(const winding::Analysis& a)
{
    std::string out;
    for (const obj::Diagnostic& d : a.findings) {
        out += obj::format("m.obj", d) + "\n";
    }
    return out;
}

const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n";
const std::string tetrahedron = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n";

struct Case {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // cppcheck-suppress unusedStructMember
    std::string text;
    // cppcheck-suppress unusedStructMember
    std::vector<int> turned; // faces, from 1
    // cppcheck-suppress unusedStructMember
    const char* summary;
};

class WindingRule : public ::testing::TestWithParam<Case> {};

TEST_P(WindingRule, TurnsExactlyTheseFaces)
{
    const obj::Model m = readOk(GetParam().text);
    const winding::Analysis a = winding::analyse(m);
    EXPECT_EQ(turnedFaces(a), GetParam().turned) << findings(a);
    EXPECT_EQ(winding::summary(m, a), GetParam().summary) << findings(a);
    // The fixed file, checked again, needs nothing.
    if (a.oneSided() == 0) {
        const winding::Analysis again = winding::analyse(readOk(winding::turned(GetParam().text, m, a.turn)));
        EXPECT_EQ(again.toTurn, 0u) << findings(again);
    }
}

// Each seam (an edge along which two neighbours run the same way) is an
// edge of exactly one other face, which runs along it the same way; in a
// model that can be wound consistently, one of the two is a face to turn and
// the other is not, and the fixed file has no seam left. A one-sided part
// keeps at least one.
TEST_P(WindingRule, SeamsLieExactlyBetweenAFaceToTurnAndOneKept)
{
    const obj::Model m = readOk(GetParam().text);
    const winding::Analysis a = winding::analyse(m);
    const auto at = [&](std::uint32_t face, std::uint32_t i) {
        const obj::Element& e = m.elements[m.faces[face]];
        return m.positions[m.corners[e.first + i % e.count]];
    };
    const auto same = [](const obj::Vec3& p, const obj::Vec3& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    for (const winding::Seam& seam : a.seams) {
        const obj::Vec3 from = at(seam.face, seam.corner), to = at(seam.face, seam.corner + 1);
        std::vector<std::uint32_t> sameWay;
        for (std::uint32_t f = 0; f < m.faces.size(); ++f) {
            for (std::uint32_t i = 0; i < m.elements[m.faces[f]].count; ++i) {
                if (f != seam.face && same(at(f, i), from) && same(at(f, i + 1), to)) {
                    sameWay.push_back(f);
                }
            }
        }
        ASSERT_EQ(sameWay.size(), 1u) << "face " << seam.face + 1 << ", corner " << seam.corner + 1;
        if (a.oneSided() == 0) {
            EXPECT_NE(a.turn[seam.face], a.turn[sameWay[0]])
                << "faces " << seam.face + 1 << " and " << sameWay[0] + 1 << " along a seam";
        }
    }
    if (a.oneSided() == 0) {
        const obj::Model fixed = readOk(winding::turned(GetParam().text, m, a.turn));
        EXPECT_TRUE(winding::analyse(fixed).seams.empty());
    } else {
        EXPECT_FALSE(a.seams.empty());
    }
}

std::string cubeText(const samples::Mesh& mesh)
{
    return samples::toObj(mesh);
}

// The cube with every face's corners written as vertices of their own, as
// some exporters do.
std::string cubeUnwelded(const std::vector<int>& turn)
{
    const samples::Mesh cube = samples::turned(samples::cube(), turn);
    std::string out;
    int next = 1;
    std::string faces;
    for (const auto& f : cube.faces) {
        faces += "f";
        for (const int c : f) {
            const auto& v = cube.vertices[static_cast<std::size_t>(c - 1)];
            out += "v " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
            faces += " " + std::to_string(next++);
        }
        faces += "\n";
    }
    return out + faces;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindingRule,
    ::testing::Values(
        Case{"open_pair_agreeing", square + "f 1 2 3\nf 1 3 4\n", {}, "2 faces, 1 part (open), no face to turn"},
        // A tie: the first face's winding is kept.
        Case{"open_pair_disagreeing", square + "f 1 2 3\nf 1 4 3\n", {2}, "2 faces, 1 part (open), 1 face to turn"},
        Case{"open_pair_disagreeing_first_kept",
             square + "f 3 2 1\nf 1 3 4\n",
             {2},
             "2 faces, 1 part (open), 1 face to turn"},
        // Otherwise the fewer faces are turned, the first among them too.
        Case{"open_strip_first_wrong",
             square + "f 3 2 1\nf 1 3 4\nf 2 5 6 3\n",
             {1},
             "3 faces, 1 part (open), 1 face to turn"},
        Case{"closed_cube", cubeText(samples::cube()), {}, "6 faces, 1 part (closed), no face to turn"},
        Case{"closed_cube_one_turned",
             cubeText(samples::turned(samples::cube(), {4})),
             {4},
             "6 faces, 1 part (closed), 1 face to turn"},
        // Closed: the volume decides, however many faces that turns.
        Case{"closed_cube_four_turned",
             cubeText(samples::turned(samples::cube(), {1, 2, 4, 6})),
             {1, 2, 4, 6},
             "6 faces, 1 part (closed), 4 faces to turn"},
        Case{"closed_cube_inward",
             cubeText(samples::turned(samples::cube(), {1, 2, 3, 4, 5, 6})),
             {1, 2, 3, 4, 5, 6},
             "6 faces, 1 part (closed), 6 faces to turn"},
        Case{"split_the_wrong_way",
             cubeText(samples::splitWrong(samples::cube())),
             {2, 4, 6, 8, 10, 12},
             "12 faces, 1 part (closed), 6 faces to turn"},
        // Vertices at the same place are one vertex.
        Case{"unwelded_cube_two_turned", cubeUnwelded({2, 5}), {2, 5}, "6 faces, 1 part (closed), 2 faces to turn"},
        Case{"tetrahedron_inward",
             tetrahedron + "f 1 2 3\nf 1 4 2\nf 1 3 4\nf 2 4 3\n",
             {1, 2, 3, 4},
             "4 faces, 1 part (closed), 4 faces to turn"},
        Case{"two_parts",
             tetrahedron + "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n" +
                 "v 5 0 0\nv 6 0 0\nv 6 1 0\nv 5 1 0\nf 5 6 7\nf 5 8 7\n",
             {6},
             "6 faces, 2 parts (closed: 1; open: 2), 1 face to turn"},
        // An edge of three faces joins none of them: three parts.
        Case{"non_manifold",
             square + "v 0.5 0.5 1\nf 1 2 3\nf 2 1 4\nf 1 2 7\n",
             {},
             "3 faces, 3 parts (open: 1, 2, 3), no face to turn"},
        // A sheet lying on itself is closed with no volume: open.
        Case{"sheet_on_itself", square + "f 1 2 3\nf 3 2 1\n", {}, "2 faces, 1 part (open), no face to turn"},
        Case{"sheet_on_itself_disagreeing",
             square + "f 1 2 3\nf 1 2 3\n",
             {2},
             "2 faces, 1 part (open), 1 face to turn"},
        // A face of no area joins none of its neighbours: a cube whose bottom
        // crosses itself is open there, and its other five faces agree (not
        // one-sided, as the bow tie's cancelling halves would make it).
        Case{"cube_with_a_face_crossing_itself",
             "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
             "f 4 3 1 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 1 5 8 4\nf 2 3 7 6\n",
             {},
             "6 faces, 2 parts (open: 1, 2), no face to turn"},
        // A corner given twice in a row is one corner: the cube stays closed.
        Case{"padded_faces_of_a_cube_inward",
             modelFixture("padded-faces.obj"),
             {1, 2, 3, 4, 5, 6},
             "6 faces, 1 part (closed), 6 faces to turn"},
        // The edge the cubes share joins no faces but opens neither.
        Case{"cubes_welded_along_an_edge",
             modelFixture("two-cubes-welded.obj"),
             {7, 8, 9, 10, 11, 12},
             "12 faces, 2 parts (closed: 1, 2), 6 faces to turn"},
        // However thin, a closed part has a volume to judge it by.
        Case{"long_thin_box_inward",
             modelFixture("thin-box.obj"),
             {1, 2, 3, 4, 5, 6},
             "6 faces, 1 part (closed), 6 faces to turn"},
        // A face that comes back to a corner joins nothing.
        Case{"corner_twice",
             square + "f 1 2 3\nf 1 3 4 1 2\nf 1 4 3\n",
             {3},
             "3 faces, 2 parts (open: 1, 2), 1 face to turn"},
        Case{"moebius",
             cubeText(samples::moebius(12)),
             {},
             "24 faces, 1 part (open), 1 part one-sided, no face to turn"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

// A prism whose two ends are faces of many corners (found again by the
// corners their edges keep, not by looking through the face): judged as the
// same prism with its ends fans of triangles is, a side or an end turned,
// and its seams the same edges.
TEST(WindingRule, FacesOfManyCornersAreJudgedAsTheirTrianglesAre)
{
    for (const int n : {9, 40}) {
        std::string sides;
        for (int z = 0; z < 2; ++z) {
            for (int i = 0; i < n; ++i) {
                const double t = 2 * 3.141592653589793 * i / n;
                sides += "v " + std::to_string(std::cos(t)) + " " + std::to_string(std::sin(t)) + " " +
                         std::to_string(z) + "\n";
            }
        }
        const auto v = [](int k) {
            return std::to_string(k);
        };
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            sides += i == 5 ? "f " + v(j + 1 + n) + " " + v(j + 1) + " " + v(i + 1) + " " + v(i + 1 + n) + "\n"
                            : "f " + v(i + 1) + " " + v(j + 1) + " " + v(j + 1 + n) + " " + v(i + 1 + n) + "\n";
        }
        for (const bool endTurned : {false, true}) {
            std::string polygons = "f", fans;
            for (int i = 0; i < n; ++i) {
                polygons += " " + v(endTurned ? i + 1 : n - i); // the bottom, its outside facing down
            }
            polygons += "\nf";
            for (int i = 0; i < n; ++i) {
                polygons += " " + v(n + 1 + i);
            }
            polygons += "\n";
            for (int i = 1; i + 1 < n; ++i) {
                fans += endTurned ? "f 1 " + v(i + 1) + " " + v(i + 2) + "\n"
                                  : "f 1 " + v(n + 1 - i) + " " + v(n - i) + "\n";
            }
            for (int i = 1; i + 1 < n; ++i) {
                fans += "f " + v(n + 1) + " " + v(n + 1 + i) + " " + v(n + 2 + i) + "\n";
            }
            const winding::Analysis p = winding::analyse(readOk(sides + polygons));
            const winding::Analysis f = winding::analyse(readOk(sides + fans));
            // The sides are faces 1 to n in both; the bottom is face n + 1,
            // or faces n + 1 to 2n - 2 as a fan.
            std::vector<int> fanTurned = turnedFaces(f), polygonTurned = turnedFaces(p);
            std::vector<int> expected = {6};
            if (endTurned) {
                expected.push_back(n + 1);
            }
            EXPECT_EQ(polygonTurned, expected) << n << findings(p);
            std::vector<int> expectedFans = {6};
            for (int k = 0; endTurned && k < n - 2; ++k) {
                expectedFans.push_back(n + 1 + k);
            }
            EXPECT_EQ(fanTurned, expectedFans) << n << findings(f);
            EXPECT_EQ(p.parts.size(), 1u);
            EXPECT_TRUE(p.parts[0].closed);
            // The turned side disagrees along its four edges; a turned
            // bottom along its n, but for the side turned with it, which
            // agrees with it there and disagrees along its other three.
            const std::size_t seams = endTurned ? static_cast<std::size_t>(n) + 2 : 4;
            EXPECT_EQ(p.seams.size(), seams);
            EXPECT_EQ(f.seams.size(), seams);
        }
    }
}

// A model none of whose faces joins another (no edge is filed at all).
TEST(WindingRule, AModelOfNoFaceThatJoinsIsAnalysed)
{
    const winding::Analysis a = winding::analyse(readOk("v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n"));
    EXPECT_EQ(a.parts.size(), 1u);
    EXPECT_EQ(a.toTurn, 0u);
}

TEST(WindingFindings, NameTheFaceItsLineANeighbourAndTheEdge)
{
    const obj::Model split = readOk(square + "f 1 2 3\nf 1 4 3\n");
    EXPECT_EQ(findings(winding::analyse(split)),
              "m.obj:8: error: face 2 is wound against its neighbours: it runs along the edge from vertex 3 to vertex "
              "1 the same way as face 1 (line 7)\n");

    // Three turned faces in a strip of seven triangles: each is named, the
    // middle one with a turned face it agrees with.
    const std::string strip = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\nv 3 1 0\n";
    const winding::Analysis a =
        winding::analyse(readOk(strip + "f 1 2 6\nf 6 2 7\nf 2 7 3\nf 3 7 8\nf 3 8 4\nf 8 4 9\nf 4 5 9\n"));
    EXPECT_EQ(turnedFaces(a), (std::vector<int>{3, 4, 5})) << findings(a);
    EXPECT_EQ(findings(a),
              "m.obj:12: error: face 3 is wound against its neighbours: it runs along the edge from vertex 2 to vertex "
              "7 the same way as face 2 (line 11)\n"
              "m.obj:13: error: face 4 is wound against its neighbours: it agrees with face 3 (line 12) across the "
              "edge from vertex 3 to vertex 7, which is turned too\n"
              "m.obj:14: error: face 5 is wound against its neighbours: it runs along the edge from vertex 8 to vertex "
              "4 the same way as face 6 (line 15)\n");
    const winding::Analysis inward =
        winding::analyse(readOk(samples::toObj(samples::turned(samples::cube(), {1, 2, 3, 4, 5, 6}))));
    EXPECT_EQ(findings(inward), "m.obj:12: error: part 1 (6 faces, from face 1) is closed and wound inward as a "
                                "whole: every face's front side faces in; all 6 are turned\n");

    const winding::Analysis moebius = winding::analyse(readOk(samples::toObj(samples::moebius(12))));
    ASSERT_EQ(moebius.findings.size(), 1u);
    EXPECT_NE(obj::format("m.obj", moebius.findings[0])
                  .find("m.obj:28: error: part 1 (24 faces, from face 1) cannot be wound consistently: it is "
                        "one-sided, like a Moebius strip ("),
              std::string::npos)
        << findings(moebius);
    EXPECT_FALSE(moebius.clean());

    const winding::Analysis fan = winding::analyse(readOk(square + "v 0.5 0.5 1\nf 1 2 3\nf 2 1 4\nf 1 2 7\n"));
    EXPECT_EQ(findings(fan), "m.obj:8: warning: the edge from vertex 1 to vertex 2 is used by 3 faces (1, 2, 3): it "
                             "joins none of them\n");
    EXPECT_TRUE(fan.clean());
}

TEST(WindingFix, MovesWholeCornersAndKeepsEveryOtherByte)
{
    const std::string text = "# keep me\r\nv 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nv 2 0 0\r\nvt 0 0\r\n"
                             "vn 0 0 1\r\n"
                             "f 1/1/1 2/1/1 3/1/1\r\n"
                             "  f   1//1 \\\r\n 4//1\t3//1   # the second\r\n"
                             "\r\n"
                             "f 2 5 3";
    const obj::Model m = readOk(text);
    const winding::Analysis a = winding::analyse(m);
    ASSERT_EQ(turnedFaces(a), (std::vector<int>{2})) << findings(a);
    const std::string fixed = winding::turned(text, m, a.turn);
    // A statement continued on several lines keeps as many, with as many
    // corners on each: every line after it keeps its number.
    EXPECT_EQ(fixed, "# keep me\r\nv 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nv 2 0 0\r\nvt 0 0\r\n"
                     "vn 0 0 1\r\n"
                     "f 1/1/1 2/1/1 3/1/1\r\n"
                     "f 4//1 \\\r\n 1//1 3//1 # the second\r\n"
                     "\r\n"
                     "f 2 5 3");
    // A last line with no ending keeps none.
    const std::vector<bool> last = {false, false, true};
    const std::string lastTurned = winding::turned(text, m, last);
    EXPECT_EQ(lastTurned.substr(0, text.size() - 7), text.substr(0, text.size() - 7));
    EXPECT_EQ(lastTurned.substr(text.size() - 7), "f 5 2 3");
    // Turning is its own undoing.
    const obj::Model again = readOk(fixed);
    ASSERT_EQ(again.faces.size(), 3u);
    EXPECT_EQ(again.elements[again.faces[2]].line, m.elements[m.faces[2]].line);
    EXPECT_EQ(winding::turned(fixed, again, a.turn), "# keep me\r\nv 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\n"
                                                     "v 2 0 0\r\nvt 0 0\r\nvn 0 0 1\r\n"
                                                     "f 1/1/1 2/1/1 3/1/1\r\n"
                                                     "f 1//1 \\\r\n 4//1 3//1 # the second\r\n"
                                                     "\r\n"
                                                     "f 2 5 3");
}

// Endings of every kind stay as they were, a CR alone included, and so
// does a byte order mark; so does a face with a corner given twice.
TEST(WindingFix, KeepsEveryKindOfLineEndingAndTheByteOrderMark)
{
    const struct {
        const char* what;
        std::string text;
        int turned; // the face to turn, from 1
        std::string fixed;
    } cases[] = {
        {"CR endings, a continuation", "v 0 0 0\rv 1 0 0\rv 1 1 0\rv 0 1 0\rv 2 0 0\rf 1 2 3\rf 1 \\\r4 3\rf 2 5 3\r",
         2, "v 0 0 0\rv 1 0 0\rv 1 1 0\rv 0 1 0\rv 2 0 0\rf 1 2 3\rf 4 \\\r 1 3\rf 2 5 3\r"},
        {"a byte order mark, the face to turn first",
         "\xEF\xBB\xBF"
         "f 1 4 3\nf 1 2 3\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nf 2 5 3\r\n",
         1,
         "\xEF\xBB\xBF"
         "f 4 1 3\nf 1 2 3\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nf 2 5 3\r\n"},
        {"a continuation with nothing after it", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 4 3 \\\n", 2,
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 4 1 3 \\\n"},
        {"a corner given twice in a row", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 1 4 3\nf 2 1 4\n", 2,
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 4 1 1 3\nf 2 1 4\n"},
    };
    for (const auto& c : cases) {
        const obj::Model m = obj::read(c.text);
        ASSERT_TRUE(m.ok) << c.what;
        const winding::Analysis a = winding::analyse(m);
        EXPECT_EQ(turnedFaces(a), std::vector<int>{c.turned}) << c.what << "\n" << findings(a);
        EXPECT_EQ(winding::turned(c.text, m, a.turn), c.fixed) << c.what;
    }
}

// Lines of two texts that differ, by number from 1.
std::vector<int> differingLines(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string l, r;
    std::vector<int> out;
    for (int n = 1; std::getline(x, l) && std::getline(y, r); ++n) {
        if (l != r) {
            out.push_back(n);
        }
    }
    return out;
}

TEST(WindingFix, TurnedFacesOfAConsistentMeshComeBackAsTheyWere)
{
    std::mt19937 random(2026);
    // Closed meshes of quads and of triangles, and an open one: the fix
    // gives the original back whichever faces were turned (in an open
    // part, as long as they are fewer than half).
    samples::Mesh open = samples::torus(10, 6);
    open.faces.resize(30); // half the torus: a tube, open at both ends
    const std::pair<const char*, samples::Mesh> meshes[] = {
        {"cube", samples::cube()},
        {"cube in triangles", samples::turned(samples::splitWrong(samples::cube()), {2, 4, 6, 8, 10, 12})},
        {"torus", samples::torus(12, 8)},
        {"open tube", open},
    };
    for (const auto& [name, mesh] : meshes) {
        const std::string original = samples::toObj(mesh);
        {
            const winding::Analysis a = winding::analyse(readOk(original));
            ASSERT_TRUE(a.clean()) << name << "\n" << findings(a);
        }
        const bool closed = std::string(name) != "open tube";
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<int> turn;
            const std::size_t limit = closed ? mesh.faces.size() : (mesh.faces.size() - 1) / 2;
            for (std::size_t f = 1; f <= mesh.faces.size() && turn.size() < limit; ++f) {
                if (random() % 3 == 0) {
                    turn.push_back(static_cast<int>(f));
                }
            }
            const std::string broken = samples::toObj(samples::turned(mesh, turn));
            const obj::Model m = readOk(broken);
            const winding::Analysis a = winding::analyse(m);
            SCOPED_TRACE(std::string(name) + ", trial " + std::to_string(trial));
            EXPECT_EQ(turnedFaces(a), turn);
            const std::string fixed = winding::turned(broken, m, a.turn);
            EXPECT_EQ(fixed, original);
            // Only the turned faces' lines differ from the input.
            std::vector<int> expectedLines;
            expectedLines.reserve(turn.size());
            for (const int f : turn) {
                expectedLines.push_back(m.elements[m.faces[static_cast<std::size_t>(f - 1)]].line);
            }
            EXPECT_EQ(differingLines(broken, fixed), expectedLines);
            // Fixing again finds nothing, and changes nothing.
            const obj::Model again = readOk(fixed);
            const winding::Analysis second = winding::analyse(again);
            EXPECT_TRUE(second.clean()) << findings(second);
            EXPECT_EQ(winding::turned(fixed, again, second.turn), fixed);
        }
    }
}

TEST(SampleModels, TheFilesInDocsAreTheGeneratorsAndSayWhatTheyAre)
{
    struct Expected {
        const char* name;
        const char* summary;
    };
    const Expected expected[] = {
        {"box", "4 faces, 1 part (open), no face to turn"},
        {"cube", "6 faces, 1 part (closed), no face to turn"},
        {"cube-split-wrong", "12 faces, 1 part (closed), 6 faces to turn"},
        {"torus-turned", "288 faces, 1 part (closed), 5 faces to turn"},
        {"moebius", "48 faces, 1 part (open), 1 part one-sided, no face to turn"},
    };
    const std::vector<samples::Sample> all = samples::all();
    ASSERT_EQ(all.size(), std::size(expected));
    const std::string folder = std::string(testpaths::sourceDir) + "/docs/models/";
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_STREQ(all[i].name, expected[i].name);
        std::string text, error;
        ASSERT_TRUE(obj::readFile(folder + all[i].name + ".obj", &text, &error))
            << folder << all[i].name << ".obj: " << error << " (make it with quelvor-sample-models docs/models)";
        EXPECT_EQ(text, samples::toObj(all[i].mesh)) << all[i].name
                                                     << ".obj is not what quelvor-sample-models "
                                                        "writes now: run quelvor-sample-models docs/models";
        const obj::Model m = obj::read(text, obj::materialsBeside(folder + all[i].name + ".obj"));
        ASSERT_TRUE(m.ok) << all[i].name;
        EXPECT_EQ(winding::summary(m, winding::analyse(m)), expected[i].summary) << all[i].name;
    }
    std::string mtl, error;
    ASSERT_TRUE(obj::readFile(folder + "box.mtl", &mtl, &error)) << error;
    EXPECT_EQ(mtl, samples::boxMaterials());
}

// The glTF and STL samples too: the files are the generator's, and read as
// they say (the mirrored cube consistent under glTF's rule; the torus's ten
// facets wound wrong, and twelve stored normals against their winding: the
// ten, whose normals are right, and two inverted).
TEST(SampleModels, TheGltfAndStlSamplesAreTheGeneratorsAndSayWhatTheyAre)
{
    const std::pair<const char*, const char*> expected[] = {
        {"cubes-mirrored.gltf", "24 triangles, 2 parts (closed: 1, 2), no triangle to turn"},
        {"torus-normals.stl", "576 facets, 1 part (closed), 10 facets to turn"},
    };
    const std::vector<samples::FileSample> all = samples::otherFormats();
    ASSERT_EQ(all.size(), std::size(expected));
    const std::string folder = std::string(testpaths::sourceDir) + "/docs/models/";
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_STREQ(all[i].file, expected[i].first);
        std::string bytes, error;
        ASSERT_TRUE(obj::readFile(folder + all[i].file, &bytes, &error)) << error;
        EXPECT_EQ(bytes, all[i].bytes) << all[i].file << " is not what quelvor-sample-models writes now";
        const formats::Model m = formats::read(bytes, all[i].file, {});
        ASSERT_TRUE(m.model.ok) << all[i].file;
        EXPECT_EQ(winding::summary(m.model, formats::analyse(m), m.naming), expected[i].second) << all[i].file;
    }
    const formats::Model torus = formats::read(all[1].bytes, all[1].file, {});
    EXPECT_EQ(torus.model.diagnostics.back().text, "7 more warnings like the ones above (normal against winding)");
}

} // namespace
