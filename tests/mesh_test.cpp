// The mesh every renderer draws: the box as one, and a model read from OBJ
// placed where the box is.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "box.h"
#include "box_mesh.h"
#include "box_variants.h"
#include "mesh.h"
#include "obj.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace {

// Builds meshes in three ways, from the built-in box, from OBJ text through obj::read and
// mesh::fromObj, and from files through mesh::load, and checks what comes out. The checks follow
// one layout: an element's first and count select a run of corners, each corner is an index into
// points, and cornerColours runs parallel to corners. A model is asserted ok before it is made
// into a mesh, and indexing waits for a count check where a wrong count would run past the end.
// Each test makes its own input, so the order of the tests does not matter.
TEST(Mesh, TheBoxIsItsFourFacesAsDrawnThenItsTwoRims)
{
    // Held by reference because the last check compares addresses; a copy would fail it.
    const mesh::Mesh& m = mesh::box();
    ASSERT_EQ(m.elements.size(), 6u);
    EXPECT_EQ(m.polygons, 4u);
    for (int f = 0; f < 4; ++f) {
        const mesh::Element& e = m.elements[static_cast<std::size_t>(f)];
        const box::FaceQuad& q = box::faceQuads[f];
        EXPECT_FALSE(e.polyline) << q.name;
        // The inner loop reads four corners from e.first on, so a wrong count has to stop the test
        // here.
        ASSERT_EQ(e.count, 4u) << q.name;
        EXPECT_EQ(e.colour, (mesh::Rgb{q.colour[0], q.colour[1], q.colour[2]})) << q.name;
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Two steps: e.first + i is a place in corners, and the value found there is the index
            // of the point. The colour below is looked up by the place itself, so a point shared
            // by two faces can have a different colour in each.
            const mesh::Point& p = m.points[m.corners[e.first + i]];
            EXPECT_EQ(p, (mesh::Point{q.corners[i][0], q.corners[i][1], q.corners[i][2]})) << q.name << " corner " << i;
            const mesh::Rgb& c = m.cornerColours[e.first + i];
            EXPECT_EQ(c, (mesh::Rgb{q.cornerColours[i][0], q.cornerColours[i][1], q.cornerColours[i][2]}))
                << q.name << " corner " << i;
        }
    }
    for (std::size_t r = 4; r < 6; ++r) {
        const mesh::Element& e = m.elements[r];
        EXPECT_TRUE(e.polyline);
        ASSERT_EQ(e.count, 5u);
        // Five entries close a four-cornered rim. The indices are compared, not the coordinates,
        // so the end must be the very same point as the start.
        EXPECT_EQ(m.corners[e.first], m.corners[e.first + 4]) << "a rim ends where it began";
    }
    // Four faces of 4 corners and two rims of 5 make 26 corner entries over 8 shared points.
    EXPECT_EQ(m.points.size(), 8u) << "each corner once";
    EXPECT_EQ(&mesh::box(), &m);
}

TEST(Mesh, ABoxReadFromObjInAnyFormIsTheBoxsOwnMesh)
{
    const mesh::Mesh& box = mesh::box();
    const std::string materials = readText(std::string(testpaths::sourceDir) + "/docs/models/box.mtl");
    for (const BoxVariant& v : boxVariants(readText(std::string(testpaths::sourceDir) + "/docs/models/box.obj"))) {
        // The reader ignores the name it is asked for and hands back box.mtl's text, so a variant
        // gets the box's materials whatever library it names.
        const obj::Model model =
            obj::read(v.text, [&](const std::string&) { return std::optional<std::string>(materials); });
        ASSERT_TRUE(model.ok) << v.what;
        const mesh::Mesh m = mesh::fromObj(model, "box.obj");
        EXPECT_EQ(m.name, "box.obj");
        EXPECT_NE(m.id, box.id);
        // Face by face (a triangle of the split box within its quad), the
        // corners on the box's own points and the colours the box's.
        std::size_t boxElement = 0;
        int halves = 0;
        for (const mesh::Element& e : m.elements) {
            const mesh::Element& b = box.elements[boxElement];
            ASSERT_EQ(e.polyline, b.polyline) << v.what;
            EXPECT_EQ(e.colour, b.colour) << v.what << ", element " << boxElement;
            for (std::uint32_t i = 0; i < e.count; ++i) {
                // A corner may equal any point of the box's element, so a face may start at
                // another corner than the box's. Coordinates are compared exactly: placing the
                // file's box must not shift them even by rounding.
                const mesh::Point& p = m.points[m.corners[e.first + i]];
                bool onIt = false;
                for (std::uint32_t k = 0; k < b.count; ++k) {
                    onIt = onIt || p == box.points[box.corners[b.first + k]];
                }
                EXPECT_TRUE(onIt) << v.what << ": a corner at (" << p[0] << ", " << p[1] << ", " << p[2]
                                  << ") is none of the box's element " << boxElement;
            }
            // The split box writes each quad as two triangles.
            const bool half = !e.polyline && e.count == 3 && b.count == 4;
            // A quad or a rim moves on to the next box element at once, a triangle only when it is
            // the second half. For the split box, 8 triangles and 2 rims step through the box's 6
            // elements.
            if (!half || ++halves == 2) {
                ++boxElement;
                halves = 0;
            }
        }
        // Fails if the file's mesh stops short of the last rim or ends on a lone half.
        EXPECT_EQ(boxElement, box.elements.size()) << v.what;
    }
}

// Placement: the centre of the bounding box of the points the elements use
// goes to the origin, the largest extent becomes 20.
TEST(Mesh, AModelIsCentredOnItsBoundsAndScaledToTheBoxsEdge)
{
    struct Case {
        const char* what;
        const char* text;
        mesh::Point low, high; // of the placed points the face uses
    };
    // The first case traced: the bounds are 4 by 2 by 0 with centre (2, 1, 0), the scale is 20 / 4
    // = 5, so x runs to 10 either way and y to 5. In the last, the polyline's far end makes the
    // extent 8, the scale 2.5, and the unit sides 1.25 either way.
    const Case cases[] = {
        {"a flat triangle, wider than high", "v 0 0 0\nv 4 0 0\nv 4 2 0\nf 1 2 3\n", {-10, -5, 0}, {10, 5, 0}},
        {"tall, off the origin", "v 1 1 1\nv 1 11 1\nv 2 11 3\nf 1 2 3\n", {-1, -10, -2}, {1, 10, 2}},
        {"an unused vertex far away moves nothing",
         "v 0 0 0\nv 4 0 0\nv 4 2 0\nv 1000 1000 1000\nf 1 2 3\n",
         {-10, -5, 0},
         {10, 5, 0}},
        {"a polyline counts too",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 0 8\nf 1 2 3\nl 1 4\n",
         {-1.25f, -1.25f, -10},
         {1.25f, 1.25f, 10}},
    };
    for (const Case& c : cases) {
        const obj::Model model = obj::read(c.text);
        ASSERT_TRUE(model.ok) << c.what;
        const mesh::Mesh m = mesh::fromObj(model, "m");
        mesh::Point low = m.points[m.corners[0]], high = low;
        // Goes through corners, not points, so that a vertex no element uses has no say in the
        // bounds.
        for (const std::uint32_t i : m.corners) {
            for (std::size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], m.points[i][k]);
                high[k] = std::max(high[k], m.points[i][k]);
            }
        }
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(low[k], c.low[k]) << c.what << ", axis " << k;
            EXPECT_FLOAT_EQ(high[k], c.high[k]) << c.what << ", axis " << k;
        }
    }
}

TEST(Mesh, APolygonIsOneColourAtEveryCornerAndKeepsItsLine)
{
    const char text[] = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                        "f 1 2 3\nusemtl red\nf 1 3 4\nl 1 2\nusemtl missing\nf 2 3 4\n";
    const obj::Model model =
        obj::read(text, [](const std::string&) { return std::optional<std::string>("newmtl red\nKd 1 0 0\n"); });
    ASSERT_TRUE(model.ok);
    const mesh::Mesh m = mesh::fromObj(model, "m");
    ASSERT_EQ(m.elements.size(), 4u);
    const obj::Colour first = obj::paletteColour(0);
    // The palette counts faces: the red face uses up index 1 without showing it, and the polyline
    // uses up none, so the last face has index 2 though it is element 3.
    const obj::Colour third = obj::paletteColour(2);
    const std::vector<mesh::Rgb> expected = {
        {first.r, first.g, first.b}, // no material yet: the palette's first
        {1, 0, 0},                   // red
        {1, 0, 0},                   // a polyline in red too
        {third.r, third.g, third.b}, // an unknown material: the palette's colour of the third face
    };
    const int lines[] = {6, 8, 9, 11};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const mesh::Element& e = m.elements[i];
        EXPECT_EQ(e.line, lines[i]) << "element " << i;
        EXPECT_EQ(e.colour, expected[i]) << "element " << i;
        for (std::uint32_t k = 0; k < e.count; ++k) {
            EXPECT_EQ(m.cornerColours[e.first + k], e.colour) << "element " << i << ", corner " << k;
        }
    }
    EXPECT_TRUE(m.elements[2].polyline);
    EXPECT_EQ(m.polygons, 3u);
}

// A polygon by name: as its format names it, else "face N"; and where the
// hints list faces, by its line first, which a binary file has not.
TEST(Mesh, AFaceIsLabelledByItsLineElseByItsFormatsNameElseAsFaceN)
{
    const obj::Model model = obj::read("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nl 1 2\nf 1 3 4\n");
    ASSERT_TRUE(model.ok);
    mesh::Mesh m = mesh::fromObj(model, "m");
    ASSERT_EQ(m.elements.size(), 3u);
    const mesh::Element& second = m.elements[2]; // the polyline is not counted
    EXPECT_EQ(mesh::polygonName(m, 1), "face 2");
    EXPECT_EQ(mesh::faceLabel(m, second, 1), "7");
    // The callback gets the polygon's number from 0 unchanged, hence "triangle 1" where the
    // default name, which adds one, is "face 2".
    m.faceName = [](std::uint32_t polygon) {
        return "triangle " + std::to_string(polygon);
    };
    EXPECT_EQ(mesh::polygonName(m, 1), "triangle 1");
    EXPECT_EQ(mesh::faceLabel(m, second, 1), "7");
    // A copy, so that setting its line to 0, which stands for no line, leaves the mesh as it was.
    mesh::Element unread = second;
    unread.line = 0;
    EXPECT_EQ(mesh::faceLabel(m, unread, 1), "triangle 1");
    m.faceName = nullptr;
    EXPECT_EQ(mesh::faceLabel(m, unread, 1), "face 2");
}

TEST(Mesh, LoadNamesTheFileAndRefusesWhatCannotBeDrawn)
{
    const TempDir dir;
    const std::string good = dir / "cube.obj", bad = dir / "bad.obj";
    std::ofstream(good) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\nfrobnicate\n";
    std::ofstream(bad) << "v 0 0 0\nv 1 0 0\nf 1 2 9\n";
    mesh::Mesh m;
    std::vector<std::string> report;
    ASSERT_TRUE(mesh::load(good, &m, &report));
    EXPECT_EQ(m.name, "cube.obj");
    ASSERT_EQ(report.size(), 1u);
    // rfind with position 0 tests only the start of the string: path, line and severity are fixed,
    // the wording after them is free.
    EXPECT_EQ(report[0].rfind(good + ":5: warning: ", 0), 0u) << report[0];

    report.clear();
    // Starts from an empty mesh, since the cube loaded above would otherwise hide whether the
    // refused file left anything behind.
    m = mesh::Mesh{};
    EXPECT_FALSE(mesh::load(bad, &m, &report));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report[0].rfind(bad + ":3: error: ", 0), 0u) << report[0];
    EXPECT_TRUE(m.elements.empty()) << "nothing taken from a refused file";

    report.clear();
    EXPECT_FALSE(mesh::load(dir / "absent.obj", &m, &report));
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].rfind(dir / "absent.obj" + ": error: cannot read it: ", 0), 0u) << report[0];

    // A folder is no model (quelvor-frames and quelvor-explore load theirs so).
    report.clear();
    EXPECT_FALSE(mesh::load(dir.path(), &m, &report));
    EXPECT_EQ(report, std::vector<std::string>{dir.path() + ": error: cannot read it: it is a folder, not a file"});
}

} // namespace
