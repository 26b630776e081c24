// The wound-wrong layer over a student's model, drawn by both renderers and
// judged against the polygon model: outside the pixels the layer reports,
// the frame is the model's; its red lies on the faces written the wrong way
// round (known from how each fixture was made) or along the edges where two
// neighbours run the same way (found here from the file's own points); each
// such face that GL draws is hatched inside, each such edge drawn thick.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "box_variants.h"
#include "describe.h"
#include "layers.h"
#include "mesh.h"
#include "mesh_model.h"
#include "obj.h"
#include "of_frame.h"
#include "offscreen.h"
#include "probe.h"
#include "samples.h"
#include "test_paths.h"

namespace {

using model::Vec3;

// Renders student models with both renderers and holds the frames, the layers' shapes and the
// describing words against the polygon model of mesh_model.h. Most tests take the same path: one
// text is read twice, by the program into a mesh::Mesh and by meshmodel::readObj, then the
// program's result for a FrameParams is compared with faces or pixels the polygon model works out
// for the same angle and settings. Faces are matched by their order in the file, from 0 in the
// code and from 1 in lists and messages. Many tests also count what they judged and require a
// minimum, so that skipping every case cannot pass.
struct Fixture {
    const char* what;
    std::string text;
    std::vector<int> wrong; // faces written the wrong way round, from 1
};

// The lists of wrong faces are the known answers, stated by hand and computed by neither reader.
// The last fixture has an empty list, which makes it the one that exercises disagreeing edges
// without any face to blame; the first test checks that it really has such edges.
std::vector<Fixture> fixtures()
{
    return {
        {"a cube with its second and fifth faces turned",
         samples::toObj(samples::turned(samples::cube(), {2, 5})),
         {2, 5}},
        {"cube-split-wrong.obj",
         readText(std::string(testpaths::sourceDir) + "/docs/models/cube-split-wrong.obj"),
         {2, 4, 6, 8, 10, 12}},
        // One-sided: nothing to turn, yet somewhere its neighbours disagree.
        {"moebius.obj", readText(std::string(testpaths::sourceDir) + "/docs/models/moebius.obj"), {}},
    };
}

// The fixture read as the program reads a student's file.
bool readFixture(const Fixture& fx, mesh::Mesh* m)
{
    // The report is dropped because the callers need only the verdict and the mesh. No material
    // reader is given, and the polygon model knows no materials either, so on both sides a face's
    // colour comes from its number.
    std::vector<std::string> report;
    return mesh::read(fx.text, "m.obj", "m.obj", obj::MaterialReader{}, m, &report);
}

// The edges along which two faces of the file run the same way: an edge
// that exactly two faces use (points compared by value), both from its
// first end to its second. Each as its two ends, by face and corner.
std::vector<std::array<std::size_t, 4>> disagreeingEdges(const meshmodel::Model& m)
{
    // Exact comparison is right here because both points come from the same parse of the same
    // text. It also joins vertices that the file writes twice under different numbers, which a
    // comparison of indices would keep apart.
    const auto same = [](const Vec3& a, const Vec3& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    std::vector<std::array<std::size_t, 4>> out;
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        const auto& c = m.faces[f].corners;
        for (std::size_t i = 0; i < c.size(); ++i) {
            const Vec3 &a = c[i], &b = c[(i + 1) % c.size()];
            // users counts the uses of the edge in either direction, its own use by face f
            // included. sameWayFace holds the other face's number plus one, so that 0 can mean
            // that none runs the same way.
            std::size_t users = 0, sameWayFace = 0;
            for (std::size_t g = 0; g < m.faces.size(); ++g) {
                const auto& d = m.faces[g].corners;
                for (std::size_t j = 0; j < d.size(); ++j) {
                    const Vec3 &p = d[j], &q = d[(j + 1) % d.size()];
                    if ((same(p, a) && same(q, b)) || (same(p, b) && same(q, a))) {
                        ++users;
                        if (g != f && same(p, a)) {
                            sameWayFace = g + 1;
                        }
                    }
                }
            }
            // Two users exactly: an edge on a border has one, and where three or more faces meet
            // there is no single pair to disagree. Faces 0 and 3 sharing an edge show how it is
            // listed once: from f = 0 sameWayFace is 4, more than 1, and the edge is kept; from f
            // = 3 it is 1, not more than 4, and it is passed over.
            if (users == 2 && sameWayFace > f + 1) { // each edge once
                // Both ends are named by face and corner, not by coordinates, so that callers can
                // look the edge up again in facesInWindow for any angle; that list keeps the faces
                // and corners in the order of the file.
                out.push_back({f, i, f, (i + 1) % c.size()});
            }
        }
    }
    return out;
}

// Projects the point on the line through a and b and clamps to the segment's ends. From (13, 4) to
// the segment (0, 0) to (10, 0), t is 1.3, cut to 1, and the distance is that to the end, 5. A
// segment of no length counts as the point a, which avoids a division by zero.
double distanceToSegment(double x, double y, const Vec3& a, const Vec3& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// How far (x, y) lies inside the triangle, in pixels: negative outside.
double insideTriangle(double x, double y, const Vec3& a, const Vec3& b, const Vec3& c)
{
    // Twice the signed area; only its sign is used below, to make "inside" positive for triangles
    // running either way round on the screen. Without it, a face seen from behind would count as
    // all outside.
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    double nearest = 1e300;
    const Vec3* p[3] = {&a, &b, &c};
    for (int e = 0; e < 3; ++e) {
        const Vec3& s = *p[e];
        const Vec3& t = *p[(e + 1) % 3];
        const double length = std::hypot(t.x - s.x, t.y - s.y);
        if (length > 1e-9) {
            // Each term is the distance to one edge's line, and the least of them is the answer.
            // For (2, 3) in the triangle (0, 0), (10, 0), (0, 10) they are 3, about 3.5 and 2, so
            // the result is 2. Outside, it is a distance to a line and not to a corner, so beyond
            // a sharp corner the true distance can be larger.
            nearest =
                std::min(nearest, (area >= 0 ? 1 : -1) * ((t.x - s.x) * (y - s.y) - (t.y - s.y) * (x - s.x)) / length);
        }
    }
    return nearest;
}

// How far inside the face's fan of triangles (x, y) lies: the most of any.
double insideFace(double x, double y, const std::vector<Vec3>& w)
{
    // The greatest value wins because being inside one triangle of the fan is enough. On the
    // diagonal between two triangles both give 0, so a caller asking for more than 3 pixels also
    // leaves out a strip along each diagonal. With fewer than three corners the start value stays,
    // which reads as far outside.
    double best = -1e300;
    for (std::size_t k = 1; k + 1 < w.size(); ++k) {
        best = std::max(best, insideTriangle(x, y, w[0], w[k], w[k + 1]));
    }
    return best;
}

// The shoelace sum, closed by the modulo from the last corner to the first. With y up, as window
// points are here, a face running counter-clockwise is positive: the square (0, 0), (2, 0), (2,
// 2), (0, 2) gives 8 / 2 = 4. The tests take the side shown from this sign and use the size to
// skip faces too small or too edge-on to judge.
double signedArea(const std::vector<Vec3>& w)
{
    double twice = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        twice += w[i].x * w[(i + 1) % w.size()].y - w[(i + 1) % w.size()].x * w[i].y;
    }
    return twice / 2;
}

// Loose bounds, so that a red pixel still counts when it is not the pure colour. The green limit
// keeps other marks out: the arrows' orange (255, 140, 0) and the back side's (213, 94, 0) both
// have too much green.
bool isRed(const std::uint8_t* p)
{
    return p[0] > 200 && p[1] < 80 && p[2] < 80;
}

struct Case {
    Settings settings;
    double angle;
};

// One departure from the defaults at a time, each at an angle of its own. The order matters to
// other tests: one picks entries 0 and 3, and another copies the settings of the last entry to get
// more perspective views, so a new case put at the end would change what that test covers.
std::vector<Case> cases()
{
    Settings none, cw, perspective;
    none.culling = Culling::None;
    cw.frontFace = FrontFace::Cw;
    perspective.projection = Projection::Perspective;
    return {{Settings(), 30}, {Settings(), 200}, {none, 75}, {cw, 140}, {perspective, 300}};
}

// Three separate claims per frame: nothing changes outside the layer's own pixels, no red lies
// where it has no business, and red is present wherever it is due. The second alone would pass on
// a layer that draws nothing, the third alone on one that paints everything red.
TEST(ModelLayers, TheWoundWrongLayerMarksExactlyTheFacesWrittenTheWrongWayAndWhereNeighboursDisagree)
{
    const int width = 400, height = 400;
    long frames = 0, hatched = 0, seamsSeen = 0;
    for (const Fixture& fx : fixtures()) {
        mesh::Mesh m;
        ASSERT_TRUE(readFixture(fx, &m)) << fx.what;
        const meshmodel::Model independent = meshmodel::readObj(fx.text);
        const auto edges = disagreeingEdges(independent);
        // The program's seams and the edges found here come from different code reading the same
        // text, so equal counts show that both have the same notion of a disagreeing edge.
        EXPECT_EQ(m.seams.size(), edges.size()) << fx.what;
        if (fx.wrong.empty()) {
            EXPECT_FALSE(edges.empty()) << fx.what << ": the fixture has no disagreeing edge";
        }
        for (const Case& c : cases()) {
            // Worked out once per case, outside the renderer loop: the geometry on the screen
            // depends on the angle and the projection, not on which renderer draws it.
            const auto faces = meshmodel::facesInWindow(independent, width, height, c.angle, c.settings.projection);
            for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
                FrameParams f{width, height, static_cast<float>(c.angle), c.settings};
                // FrameParams takes only a pointer, so the mesh has to stay alive and in place
                // while frames are drawn from it.
                f.model = &m;
                f.layers = layerWoundWrong;
                const std::string where = std::string(fx.what) + ", " + settingName(r) + " renderer, at " +
                                          std::to_string(c.angle) + " deg (" + describeChanges(c.settings) + ")";
                const Image frame = renderFrame(f, r);
                ASSERT_EQ(glErrors(), "") << where;
                ++frames;

                // Outside the layer's pixels, the model's frame.
                meshmodel::Picture expected = meshmodel::predict(independent, width, height, c.angle, c.settings);
                // The mask and judged are indexed alike, one entry per pixel. A pixel the layer
                // reports is struck from the comparison, and a pixel in the edge band stays
                // struck, since the two conditions are joined. The prediction is made afresh for
                // each renderer because this loop alters it.
                const std::vector<bool> mask = shapesOf(f).mask(width, height);
                for (std::size_t i = 0; i < mask.size(); ++i) {
                    expected.judged[i] = expected.judged[i] && !mask[i];
                }
                const meshmodel::Verdict v = meshmodel::compare(expected, frame);
                EXPECT_TRUE(v.ok()) << where << ": " << v.wrong << " of " << v.checked << " pixels differ; first "
                                    << v.first;

                // Every red pixel on a face written wrong, or on an edge
                // where neighbours disagree.
                long redOff = 0;
                std::string firstOff;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        if (!isRed(frame.at(x, y))) {
                            continue;
                        }
                        // Distances are taken from the pixel's centre: pixel (x, y) covers x to x
                        // + 1 in window coordinates.
                        const double px = x + 0.5, py = y + 0.5;
                        bool near = false;
                        for (const int w : fx.wrong) {
                            // Numbers in the list start at 1, hence w - 1. The bound is negative
                            // so that red may reach up to 2.5 pixels past the face's outline,
                            // where a line drawn on its edge spills over.
                            near = near || insideFace(px, py, faces[static_cast<std::size_t>(w - 1)]) > -2.5;
                        }
                        // A thick edge covers half its width on either side of the segment, with
                        // 1.5 pixels more allowed for rasterising.
                        for (const auto& e : edges) {
                            near = near || distanceToSegment(px, py, faces[e[0]][e[1]], faces[e[2]][e[3]]) <
                                               seamWidth / 2 + 1.5;
                        }
                        // The counter moves only for a red pixel that is near nothing, and the
                        // place is written down only the first time, so one message covers a whole
                        // patch.
                        if (!near && redOff++ == 0) {
                            firstOff = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                        }
                    }
                }
                EXPECT_EQ(redOff, 0) << where << ": red off every face written wrong and every seam, first at "
                                     << firstOff;

                // Each face written wrong that GL draws is hatched inside.
                for (const int w : fx.wrong) {
                    const auto& corners = faces[static_cast<std::size_t>(w - 1)];
                    const double area = signedArea(corners);
                    // GL's rule in one comparison: a positive area runs counter-clockwise, and the
                    // face shows its front when that agrees with the front-face setting. With Cw
                    // chosen, an area of 3000 gives true == false, so the back is shown.
                    const bool front = (area > 0) == (c.settings.frontFace == FrontFace::Ccw);
                    // A face that culling removes is not asked for hatching, and one under 2000
                    // square pixels may have too little room more than 3 pixels from its edges to
                    // show the 20 red pixels required.
                    if (std::abs(area) < 2000 || cullingRemoves(c.settings.culling, front)) {
                        continue;
                    }
                    long inside = 0;
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            // Only red more than 3 pixels inside counts, so that red lying along
                            // the face's edges cannot pass for hatching.
                            inside += isRed(frame.at(x, y)) && insideFace(x + 0.5, y + 0.5, corners) > 3 ? 1 : 0;
                        }
                    }
                    EXPECT_GT(inside, 20) << where << ": face " << w << " is drawn but not hatched";
                    ++hatched;
                }

                // Each edge where neighbours disagree is red along most of
                // its length.
                for (const auto& e : edges) {
                    const Vec3 &a = faces[e[0]][e[1]], &b = faces[e[2]][e[3]];
                    const double length = std::hypot(b.x - a.x, b.y - a.y);
                    // With 4 pixels left out at each end, an edge of 20 still gives six samples,
                    // at 4, 6, 8, 10, 12 and 14; a shorter one would rest on too few.
                    if (length < 20) {
                        continue;
                    }
                    int samplesTaken = 0, red = 0;
                    for (double s = 4; s < length - 4; s += 2) {
                        const int x = static_cast<int>(a.x + (b.x - a.x) * s / length);
                        const int y = static_cast<int>(a.y + (b.y - a.y) * s / length);
                        // A point off the frame counts neither as taken nor as red, so an edge
                        // running out of the window is judged by the part that is in it.
                        if (x >= 0 && y >= 0 && x < width && y < height) {
                            ++samplesTaken;
                            red += isRed(frame.at(x, y)) ? 1 : 0;
                        }
                    }
                    // A share of at least six in ten, compared in whole numbers as red * 10
                    // against samples * 6; this also holds when no sample was taken, and no
                    // division by zero can arise.
                    EXPECT_GE(red * 10, samplesTaken * 6)
                        << where << ": an edge where neighbours disagree, from (" << a.x << ", " << a.y << ") to ("
                        << b.x << ", " << b.y << "), is red at " << red << " of " << samplesTaken << " points along it";
                    ++seamsSeen;
                }
            }
        }
    }
    std::printf("wound-wrong layer: %ld frames, %ld faces found hatched, %ld edges found thick\n", frames, hatched,
                seamsSeen);
    // The loops above skip small, culled and short cases. These floors make the test fail if the
    // skipping ever leaves next to nothing to judge.
    EXPECT_GT(hatched, 10);
    EXPECT_GT(seamsSeen, 10);
}

// Coloured by sides, a model's every triangle takes the colour of the side
// it shows: with culling off, the faces written the wrong way round show
// as islands of the other colour.
TEST(ModelLayers, ColouredBySidesAModelsFrameIsThePolygonModels)
{
    long frames = 0, fronts = 0, backs = 0;
    for (const Fixture& fx : fixtures()) {
        mesh::Mesh m;
        ASSERT_TRUE(readFixture(fx, &m)) << fx.what;
        const meshmodel::Model independent = meshmodel::readObj(fx.text);
        // Taken by value, unlike in the other tests, because the colour setting is changed for
        // this test only.
        for (Case c : cases()) {
            c.settings.colour = ColourBy::Sides;
            for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
                FrameParams f{400, 400, static_cast<float>(c.angle), c.settings};
                f.model = &m;
                const Image frame = renderFrame(f, r);
                const meshmodel::Verdict v =
                    meshmodel::compare(meshmodel::predict(independent, 400, 400, c.angle, c.settings), frame);
                EXPECT_TRUE(v.ok()) << fx.what << ", " << settingName(r) << " renderer, at " << c.angle << " deg ("
                                    << describeChanges(c.settings) << "): " << v.wrong << " of " << v.checked
                                    << " pixels differ; first " << v.first;
                ++frames;
                // The bytes come in threes, red, green and blue. The two exact colours are those
                // of the front and the back side; counting them shows that both sides really
                // appeared, which a frame agreeing with its prediction does not by itself prove.
                for (std::size_t i = 0; i < frame.rgb.size(); i += 3) {
                    fronts += frame.rgb[i] == 0 && frame.rgb[i + 1] == 114 && frame.rgb[i + 2] == 178 ? 1 : 0;
                    backs += frame.rgb[i] == 213 && frame.rgb[i + 1] == 94 && frame.rgb[i + 2] == 0 ? 1 : 0;
                }
            }
        }
    }
    std::printf("coloured by sides: %ld frames, %ld front and %ld back pixels\n", frames, fronts, backs);
    EXPECT_GT(fronts, 100000);
    EXPECT_GT(backs, 10000);
}

// A face picked by its line in the file (the page's report) is outlined in
// white: drawn or culled, all along its edges, and nothing changes off
// them.
TEST(ModelLayers, APickedFaceIsOutlinedAlongItsEdgesAndNowhereElse)
{
    const int width = 400, height = 400;
    const std::string text = readText(std::string(testpaths::sourceDir) + "/docs/models/cube-split-wrong.obj");
    std::vector<std::string> report;
    mesh::Mesh m;
    ASSERT_TRUE(mesh::read(text, "m.obj", "m.obj", obj::MaterialReader{}, &m, &report));
    // The line of each face statement, counted here from the text.
    std::vector<int> faceLines;
    int line = 0;
    // min turns "not found" into the end of the text, so a last line without a newline is counted
    // too, and at = end + 1 then ends the loop. A face line is told by its first two characters,
    // "f ", as at stands at the start of a line on each turn.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        ++line;
        if (text.compare(at, 2, "f ") == 0) {
            faceLines.push_back(line);
        }
        at = end + 1;
    }
    const meshmodel::Model independent = meshmodel::readObj(text);
    // From here on the same index is used in faceLines and in the polygon model's faces, which is
    // only right if both found the same number of faces.
    ASSERT_EQ(faceLines.size(), independent.faces.size());
    long edgesSeen = 0;
    // The default settings at 30 degrees and clockwise fronts at 140. Both are copied into the
    // list, so the reference stays good although cases() returns temporaries.
    for (const Case& c : {cases()[0], cases()[3]}) {
        const auto faces = meshmodel::facesInWindow(independent, width, height, c.angle, c.settings.projection);
        // Counted from 0: faces 1, 4 and 11 of the file. Of these, face 4 is among those written
        // the wrong way round, so the outline is tried on both kinds.
        for (const std::size_t picked : {std::size_t{0}, std::size_t{3}, std::size_t{10}}) {
            for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
                FrameParams f{width, height, static_cast<float>(c.angle), c.settings};
                f.model = &m;
                f.layers = layerWoundWrong;
                // The wound-wrong layer is on in both frames and only the picked line differs, so
                // each pixel that changes between them is due to the pick, not to the layer's own
                // red.
                const Image without = renderFrame(f, r);
                f.pickedLine = faceLines[picked];
                const Image with = renderFrame(f, r);
                const std::string where = "face " + std::to_string(picked + 1) + " (line " +
                                          std::to_string(f.pickedLine) + "), " + settingName(r) + " renderer, at " +
                                          std::to_string(c.angle) + " deg";
                const auto& corners = faces[picked];
                long off = 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        if (std::equal(with.at(x, y), with.at(x, y) + 3, without.at(x, y))) {
                            continue;
                        }
                        // The nearest of all the face's edges, the closing one from the last
                        // corner to the first included.
                        double nearest = 1e300;
                        for (std::size_t i = 0; i < corners.size(); ++i) {
                            nearest = std::min(nearest, distanceToSegment(x + 0.5, y + 0.5, corners[i],
                                                                          corners[(i + 1) % corners.size()]));
                        }
                        // Half the line's width and 2.5 pixels of grace; a pixel changed farther
                        // off than that belongs to no edge of the picked face.
                        off += nearest > seamWidth / 2 + 2.5 ? 1 : 0;
                    }
                }
                EXPECT_EQ(off, 0) << where << ": pixels changed off the picked face's edges";
                for (std::size_t i = 0; i < corners.size(); ++i) {
                    const Vec3 &a = corners[i], &b = corners[(i + 1) % corners.size()];
                    const double length = std::hypot(b.x - a.x, b.y - a.y);
                    int taken = 0, white = 0;
                    for (double t = 4; t < length - 4; t += 2) {
                        const std::uint8_t* p = with.at(static_cast<int>(a.x + (b.x - a.x) * t / length),
                                                        static_cast<int>(a.y + (b.y - a.y) * t / length));
                        ++taken;
                        white += p[0] > 240 && p[1] > 240 && p[2] > 240 ? 1 : 0;
                    }
                    if (length >= 20) {
                        // At least eight in ten. Short edges are sampled too but not judged, for
                        // the same reason as the seams: their ends are left out and little
                        // remains.
                        EXPECT_GE(white * 10, taken * 8)
                            << where << ": edge " << i << " white at " << white << " of " << taken << " points";
                        ++edgesSeen;
                    }
                }
            }
        }
    }
    // Two cases, three picks, two renderers and three edges to a triangle make 36 at the most, so
    // this allows some edges to be too short but not half of them.
    EXPECT_GT(edgesSeen, 20);
}

// The arrow, the verdicts and the numbers each face of a model gets, as
// worked out here from the file's own points: the centre of its corners,
// the normal of its first three (out of the side they run
// counter-clockwise round), GL's rule for the culling, and the
// orthographic view for the view-direction test (that view culls exactly
// what the test culls). Over a whole turn, in both projections, under each
// culling and front face.
TEST(ModelLayers, EachFacesArrowVerdictsAndNumbersAreThePolygonModels)
{
    const int width = 400, height = 400;
    Settings cw, none, front, perspective, perspectiveCw;
    cw.frontFace = FrontFace::Cw;
    none.culling = Culling::None;
    front.culling = Culling::Front;
    perspective.projection = Projection::Perspective;
    // Copied only after the projection is set, so perspectiveCw differs from the defaults in both
    // respects.
    perspectiveCw = perspective;
    perspectiveCw.frontFace = FrontFace::Cw;
    long arrows = 0, numbered = 0, mistakes[2] = {0, 0};
    for (const Fixture& fx : fixtures()) {
        mesh::Mesh m;
        ASSERT_TRUE(readFixture(fx, &m)) << fx.what;
        const meshmodel::Model independent = meshmodel::readObj(fx.text);
        const auto placed = meshmodel::facesPlaced(independent);
        // Up to modelArrowsKept faces, each face gets its arrow, and the test relies on that
        // below: entry k of modelFaces is compared with face k. Larger models, which keep only
        // some arrows, have a test of their own.
        ASSERT_LE(placed.size(), modelArrowsKept) << fx.what << ": a fixture small enough for an arrow on each face";
        for (const Settings& s : {Settings(), cw, none, front, perspective, perspectiveCw}) {
            const bool ccw = s.frontFace == FrontFace::Ccw;
            // The culling rule written out here, not taken from the program: Back removes what
            // does not show its front, Front removes what does, and None falls through to false on
            // both counts.
            const auto removes = [&](bool frontShown) {
                return s.culling == Culling::Back ? !frontShown : s.culling == Culling::Front && frontShown;
            };
            // 72 angles from 2.5 to 357.5. The offset keeps them off the multiples of 90 degrees,
            // and as multiples of a half they survive the conversion to float exactly, so the
            // program and the polygon model turn by the same angle.
            for (double angle = 2.5; angle < 360; angle += 5) {
                FrameParams f{width, height, static_cast<float>(angle), s};
                f.model = &m;
                f.layers = layerNormals | layerWinding | layerViewTest;
                const LayerShapes shapes = shapesOf(f);
                const auto seen = meshmodel::facesInWindow(independent, width, height, angle, s.projection);
                // The orthographic view stands in for the view-direction test whatever the
                // projection in use: the face's side as seen here, put through the culling rule,
                // is the verdict that test should give.
                const auto ortho = meshmodel::facesInWindow(independent, width, height, angle, Projection::Ortho);
                const std::string where =
                    std::string(fx.what) + " at " + std::to_string(angle) + " deg (" + describeChanges(s) + ")";
                ASSERT_EQ(shapes.modelFaces.size(), placed.size()) << where << ": every face has its arrow";
                long wrongHere = 0;
                for (std::size_t k = 0; k < placed.size(); ++k) {
                    const LayerShapes::Face& face = shapes.modelFaces[k];
                    const auto& c = placed[k];
                    const std::string which = where + ", face " + std::to_string(k + 1);
                    ASSERT_EQ(face.polygon, k) << which;
                    EXPECT_TRUE(face.arrow) << which;

                    // The plain mean of the corners, which is where the arrow starts; it is not
                    // weighted by area.
                    Vec3 centre{};
                    for (const Vec3& v : c) {
                        centre = {centre.x + v.x / c.size(), centre.y + v.y / c.size(), centre.z + v.z / c.size()};
                    }
                    const Vec3 u = {c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z};
                    const Vec3 w = {c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z};
                    // The cross product of two edges from the first corner, pointing out of the
                    // side from which the corners run counter-clockwise. Its length, twice the
                    // triangle's area, is divided out below.
                    Vec3 n = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
                    // The divisor carries both the sign and the wanted length. For the corners (0,
                    // 0, 0), (20, 0, 0), (20, 20, 0) n is (0, 0, 400) and the divisor 400 / 6,
                    // giving (0, 0, 6); with clockwise fronts the divisor is negative and the
                    // arrow becomes (0, 0, -6).
                    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) * (ccw ? 1 : -1) / 6;
                    n = {n.x / length, n.y / length, n.z / length}; // the front side's, 6 units long
                    // Tail and tip are each turned and projected in full. In perspective, an arrow
                    // projected as a mere direction would come out with the wrong length and
                    // slant.
                    const Vec3 tail = model::toWindow(model::toEye(centre, angle), width, height, s.projection);
                    const Vec3 tip =
                        model::toWindow(model::toEye({centre.x + n.x, centre.y + n.y, centre.z + n.z}, angle), width,
                                        height, s.projection);
                    // Half a pixel of leeway, since the program gets its angle as a float while
                    // the polygon model works in doubles.
                    EXPECT_NEAR(face.tail[0], tail.x, 0.5) << which;
                    EXPECT_NEAR(face.tail[1], tail.y, 0.5) << which;
                    EXPECT_NEAR(face.tip[0], tip.x, 0.5) << which;
                    EXPECT_NEAR(face.tip[1], tip.y, 0.5) << which;
                    ++arrows;

                    const double area = signedArea(seen[k]), orthoArea = signedArea(ortho[k]);
                    // The arrow has been checked by now, because it is defined at any angle. The
                    // side shown is not: near zero area, rounding can turn the sign either way.
                    if (std::abs(area) < 2) {
                        continue; // edge-on, or nearly: either verdict will do
                    }
                    const bool frontShown = (area > 0) == ccw;
                    EXPECT_EQ(face.towardViewer, frontShown) << which;
                    EXPECT_EQ(face.culled, removes(frontShown)) << which;
                    EXPECT_EQ(face.numbered, placed.size() <= windingFacesKept) << which;
                    // The labels of all faces are in one list, so those of face k are counted out
                    // of it. A numbered face has one label per corner, and nine at the most.
                    const long labels =
                        std::count_if(shapes.labels.begin(), shapes.labels.end(),
                                      [&](const LayerShapes::Label& l) { return l.face == static_cast<int>(k); });
                    EXPECT_EQ(labels, face.numbered ? static_cast<long>(std::min<std::size_t>(c.size(), 9)) : 0)
                        << which;
                    numbered += face.numbered ? 1 : 0;
                    // A second edge-on check, since a face can be well open in perspective and yet
                    // edge-on in the orthographic view, where the test's own verdict would hang on
                    // rounding.
                    if (std::abs(orthoArea) >= 2) {
                        const bool testCulls = removes((orthoArea > 0) == ccw);
                        EXPECT_EQ(face.viewTestCulled, testCulls) << which;
                        if (testCulls != face.culled) {
                            ++wrongHere;
                            // Slot 0 counts faces the test culls although GL draws them, slot 1
                            // faces it keeps although GL culls them.
                            ++mistakes[testCulls ? 0 : 1];
                        }
                    }
                }
                // The hint names how many the test gets wrong.
                const std::string words = viewTestMistakesOf(f);
                EXPECT_EQ(words.empty(), wrongHere == 0) << where << ": " << words;
                // Each pair of labels once. Two boxes are too close only if they come within
                // labelGap on both axes: were the gap 4, boxes spanning x 10 to 20 and 23 to 33
                // would be near in x, and would fail only if their y ranges were near as well.
                for (std::size_t i = 0; i < shapes.labels.size(); ++i) {
                    for (std::size_t j = i + 1; j < shapes.labels.size(); ++j) {
                        const LayerShapes::Label &a = shapes.labels[i], &b = shapes.labels[j];
                        EXPECT_FALSE(a.x0 < b.x1 + labelGap && b.x0 < a.x1 + labelGap && a.y0 < b.y1 + labelGap &&
                                     b.y0 < a.y1 + labelGap)
                            << where << ": the numbers of faces " << a.face + 1 << " and " << b.face + 1
                            << " come closer than " << labelGap << " pixels";
                    }
                }
                if (s.projection == Projection::Ortho) {
                    EXPECT_EQ(wrongHere, 0) << where << ": orthographic, the test is always right";
                }
            }
        }
    }
    std::printf("model layers: %ld arrows, %ld faces numbered; the view-direction test wrongly culls %ld and "
                "keeps %ld\n",
                arrows, numbered, mistakes[0], mistakes[1]);
    // Both kinds of mistake have to turn up. The orthographic frames contribute none, so the last
    // two floors rest on the perspective ones.
    EXPECT_GT(numbered, 1000);
    EXPECT_GT(mistakes[0], 10);
    EXPECT_GT(mistakes[1], 10);
}

// A larger model keeps its arrows readable: a share of its faces spread
// over it and every face wound wrong; its numbers go on the faces wound
// wrong only.
TEST(ModelLayers, ALargeModelHasArrowsOnAShareOfItsFacesAndOnEveryFaceWoundWrong)
{
    // Face numbers from 1, on a torus of 24 by 16 = 384 quads. Two of them, 77 and 78, follow one
    // another, so the reader also has to tell a wrong pair from its right neighbours.
    const std::vector<int> wrong = {5, 77, 78, 200, 291, 300};
    const std::string text = samples::toObj(samples::turned(samples::torus(24, 16), wrong));
    std::vector<std::string> report;
    mesh::Mesh m;
    ASSERT_TRUE(mesh::read(text, "m.obj", "m.obj", obj::MaterialReader{}, &m, &report));
    // Asserted first, since the rest is about which faces the program holds to be wound wrong; if
    // it found others, the checks on arrows and numbers would mislead.
    ASSERT_EQ(m.woundWrong, wrong.size());
    FrameParams f{400, 400, 70.0f, Settings()};
    f.model = &m;
    f.layers = layerNormals | layerWinding;
    const LayerShapes shapes = shapesOf(f);
    std::size_t arrows = 0, numbered = 0;
    for (const LayerShapes::Face& face : shapes.modelFaces) {
        // The polygon number starts at 0 and the list at 1, hence the added one.
        const bool isWrong = std::find(wrong.begin(), wrong.end(), static_cast<int>(face.polygon) + 1) != wrong.end();
        arrows += face.arrow ? 1 : 0;
        numbered += face.numbered ? 1 : 0;
        // "If wrong, then it has an arrow", written as an or; the next check has the converse
        // shape, "if numbered, then it is wrong".
        EXPECT_TRUE(face.arrow || !isWrong) << "face " << face.polygon + 1 << " is wound wrong but has no arrow";
        EXPECT_TRUE(!face.numbered || isWrong) << "face " << face.polygon + 1 << " is numbered";
    }
    // Spread over the torus, one to a cell of the grid.
    EXPECT_GE(arrows, 16u);
    // At most one arrow per cell of a grid with arrowCells cells along each axis, plus one for
    // each wrong face that was not its cell's choice.
    EXPECT_LE(arrows, static_cast<std::size_t>(arrowCells * arrowCells * arrowCells) + wrong.size());
    EXPECT_EQ(numbered, wrong.size()) << "every face wound wrong numbered (none is edge-on at 70 deg)";
}

// The faces a description names drawn and culled, by number from 0: 'd',
// 'c', or 0 for neither (edge-on).
std::vector<char> namedFaces(const FrameDescription& d, std::size_t faces)
{
    // Starts as neither: a face that stays 0 is in neither list, which is how the callers
    // recognise one reported as edge-on.
    std::vector<char> out(faces, 0);
    // The two lists go through one loop by pointer, so nothing is copied, and each brings the
    // letter it writes.
    for (const auto& [list, mark] : {std::pair{&d.drawn, 'd'}, std::pair{&d.culled, 'c'}}) {
        for (const std::string& n : *list) {
            // Names are numbers from 1, so "12" becomes index 11. A "0" would wrap round to a huge
            // value and fail the range check that follows.
            const std::size_t k = std::stoul(n) - 1;
            EXPECT_LT(k, faces) << n;
            EXPECT_EQ(out[std::min(k, faces - 1)], 0) << "face " << n << " named twice";
            // EXPECT does not stop the function, so the index is held within the vector: a name
            // out of range is reported as a failure and does not write past the end.
            out[std::min(k, faces - 1)] = mark;
        }
    }
    return out;
}

// A face is seen edge-on when its plane holds the line of sight, however
// small it is; a face merely small (under a square pixel) is drawn or culled
// as its side says. Faces built here in eye space, edge-on along the line of
// sight (the view axis, or the way to the eye in perspective) at 6 to 0.005
// units across, and others 0.06 units across turned well away from it, then
// turned back into the model's space with the polygon model's own turn.
TEST(ModelLayers, AFaceIsEdgeOnWhenItsPlaneHoldsTheLineOfSightNotWhenItIsSmall)
{
    Settings perspective, cwFront;
    perspective.projection = Projection::Perspective;
    cwFront.frontFace = FrontFace::Cw;
    // Both settings reversed together: clockwise triangles are now the front, and the front is
    // culled, so the same triangles go as with the defaults, but by the other branch of each rule.
    cwFront.culling = Culling::Front;
    std::mt19937 random(36);
    // Maps the generator's raw output to a range by hand. The fixed seed and the output of mt19937
    // are the same with every standard library, while the standard distributions may differ
    // between them, so this gives the same faces everywhere.
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * static_cast<double>(random() - std::mt19937::min()) /
                         static_cast<double>(std::mt19937::max() - std::mt19937::min());
    };
    const auto unit = [](Vec3 v) {
        const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return Vec3{v.x / l, v.y / l, v.z / l};
    };
    long edgeOnFaces = 0, smallFaces = 0;
    for (const Settings& s : {Settings(), perspective, cwFront}) {
        for (const double angle : {0.0, 37.25, 120.0, 200.5, 300.0}) {
            // The polygon model's turn is a rotation: back again by its transpose.
            const Vec3 axes[3] = {model::toEye({1, 0, 0}, angle), model::toEye({0, 1, 0}, angle),
                                  model::toEye({0, 0, 1}, angle)};
            // axes[i] is where the turn sends the model's axis i, so the dot product with it
            // recovers the coordinate along that axis. This holds only while toEye is a pure
            // rotation; a shift or a scale in it would put the faces elsewhere.
            const auto toModel = [&](const Vec3& e) {
                return Vec3{axes[0].x * e.x + axes[0].y * e.y + axes[0].z * e.z,
                            axes[1].x * e.x + axes[1].y * e.y + axes[1].z * e.z,
                            axes[2].x * e.x + axes[2].y * e.y + axes[2].z * e.z};
            };
            // Placed as it is written: a polyline spans the box's cube.
            std::string text = "v -10 -10 -10\nv 10 10 10\nl 1 2\n";
            std::vector<bool> edgeOn;
            // The polyline's two vertices come first, so the first face starts at vertex 3. Its
            // corners at -10 and 10 fix the bounds: centre 0 and extent 20, hence a scale of 1.
            int vertices = 2;
            for (int k = 0; k < 48; ++k) {
                // Within the box's cube however it turns, so that placing it moves nothing.
                const Vec3 q = {uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)};
                // The direction from the face toward the viewer: along the view axis when
                // orthographic, from q to the eye at (0, 0, eyeZ) in perspective, where it differs
                // from face to face.
                const Vec3 sight =
                    s.projection == Projection::Ortho ? Vec3{0, 0, 1} : unit(Vec3{-q.x, -q.y, model::eyeZ - q.z});
                const Vec3 other = unit({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)});
                const bool along = k % 2 == 0;
                // Even k are the edge-on faces. k / 2 % 4 steps through the sizes, so k = 0, 2, 4,
                // 6 give 6, 1, 0.05 and 0.005 and k = 8 starts again; 24 such faces make six of
                // each size.
                const double size =
                    along ? std::array{6.0, 1.0, 0.05, 0.005}[static_cast<std::size_t>(k / 2 % 4)] : 0.06;
                // With one side along the line of sight, the triangle's plane holds that line
                // whatever the other side is, so the face is edge-on by construction at any size.
                Vec3 u = sight;
                if (!along) { // a side at least 0.3 of the way toward the eye
                    // Perpendicular to other by construction, as their dot product cancels. Both
                    // have length 1, so n has too, and its product with sight is the cosine of the
                    // angle between the normal and the line of sight.
                    u = unit({other.y, -other.x, 0});
                    const Vec3 n = {u.y * other.z - u.z * other.y, u.z * other.x - u.x * other.z,
                                    u.x * other.y - u.y * other.x};
                    if (std::abs(n.x * sight.x + n.y * sight.y + n.z * sight.z) < 0.3) {
                        // Leaves before anything is written, so the text, the vertex count and
                        // edgeOn stay in step. How many small faces remain therefore depends on
                        // the random draw.
                        continue;
                    }
                }
                const auto step = [&](const Vec3& v) {
                    return Vec3{q.x + size * v.x, q.y + size * v.y, q.z + size * v.z};
                };
                for (const Vec3& e : {q, step(u), step(other)}) {
                    const Vec3 p = toModel(e);
                    char line[96];
                    // Seventeen significant digits bring a double back unchanged. With fewer,
                    // rounding could tilt the smallest edge-on faces, 0.005 units across, out of
                    // the line of sight.
                    std::snprintf(line, sizeof line, "v %.17g %.17g %.17g\n", p.x, p.y, p.z);
                    text += line;
                }
                text += "f " + std::to_string(vertices + 1) + " " + std::to_string(vertices + 2) + " " +
                        std::to_string(vertices + 3) + "\n";
                vertices += 3;
                edgeOn.push_back(along);
            }
            mesh::Mesh m;
            std::vector<std::string> report;
            ASSERT_TRUE(mesh::read(text, "m.obj", "m.obj", obj::MaterialReader{}, &m, &report));
            FrameParams f{400, 400, static_cast<float>(angle), s};
            f.model = &m;
            const FrameDescription d = wordsOf(f);
            const std::vector<char> named = namedFaces(d, edgeOn.size());
            const auto seen = meshmodel::facesInWindow(meshmodel::readObj(text), 400, 400, angle, s.projection);
            const std::string where = std::to_string(angle) + " deg (" + describeChanges(s) + "): " + d.sentences;
            // Comes to 24 for each text, because only the small faces can be dropped above. The
            // words must give the same number.
            const long along = std::count(edgeOn.begin(), edgeOn.end(), true);
            EXPECT_NE(d.sentences.find(std::to_string(along) + " faces are seen edge-on."), std::string::npos) << where;
            for (std::size_t k = 0; k < edgeOn.size(); ++k) {
                const double area = signedArea(seen[k]);
                if (edgeOn[k]) {
                    EXPECT_EQ(named[k], 0) << "face " << k + 1 << " at " << where;
                    ++edgeOnFaces;
                    continue;
                }
                // Checks the test's own making: under one square pixel shows that the face is
                // small, and over 0.001 that its sign can be trusted to tell the side.
                ASSERT_LT(std::abs(area), 1) << "face " << k + 1 << " at " << where << ": not small";
                ASSERT_GT(std::abs(area), 0.001) << "face " << k + 1 << " at " << where;
                const bool front = (area > 0) == (s.frontFace == FrontFace::Ccw);
                EXPECT_EQ(named[k], cullingRemoves(s.culling, front) ? 'c' : 'd')
                    << "face " << k + 1 << " of " << area << " square pixels at " << where;
                ++smallFaces;
            }
        }
    }
    // Three settings, five angles and 24 faces make 360 edge-on faces. The floor for the small
    // ones is lower since some of them are dropped.
    EXPECT_GT(edgeOnFaces, 300);
    EXPECT_GT(smallFaces, 100);
}

// A fine model, a torus of 100,352 triangles, each under a few square
// pixels: the words count its faces drawn and culled, and name them, as the
// polygon model finds them from each face's side.
TEST(ModelLayers, TheWordsCountAFineModelsFacesDrawnAndCulledAsThePolygonModelDoes)
{
    samples::Mesh torus = samples::torus(224, 224);
    std::vector<std::vector<int>> triangles;
    for (const std::vector<int>& q : torus.faces) {
        // Split along the diagonal from the first corner to the third, keeping the order of the
        // corners, so both triangles face the way the quad did. 224 by 224 quads become the
        // 100,352 triangles checked below.
        triangles.push_back({q[0], q[1], q[2]});
        triangles.push_back({q[0], q[2], q[3]});
    }
    torus.faces = triangles;
    const std::string text = samples::toObj(torus);
    mesh::Mesh m;
    std::vector<std::string> report;
    ASSERT_TRUE(mesh::read(text, "torus.obj", "torus.obj", obj::MaterialReader{}, &m, &report));
    const meshmodel::Model independent = meshmodel::readObj(text);
    ASSERT_EQ(independent.faces.size(), 100352u);
    Settings perspective, none, cw;
    perspective.projection = Projection::Perspective;
    none.culling = Culling::None;
    cw.frontFace = FrontFace::Cw;
    for (const auto& [angle, s] :
         {std::pair{30.0, Settings()}, std::pair{200.0, perspective}, std::pair{75.0, none}, std::pair{140.0, cw}}) {
        FrameParams f{400, 400, static_cast<float>(angle), s};
        f.model = &m;
        const FrameDescription d = wordsOf(f);
        const std::string where = std::to_string(angle) + " deg (" + describeChanges(s) + ")";
        const std::vector<char> named = namedFaces(d, independent.faces.size());
        const auto seen = meshmodel::facesInWindow(independent, 400, 400, angle, s.projection);
        std::size_t drawn = 0, culled = 0, either = 0, wrong = 0, fronts = 0, eitherDrawn = 0;
        for (std::size_t k = 0; k < seen.size(); ++k) {
            const double area = signedArea(seen[k]);
            // Such faces are counted apart and may be named either way. How many of them were
            // named drawn is kept as well, since the drawn count in the words includes them.
            if (std::abs(area) < 1e-3) {
                ++either; // edge-on, or so nearly that rounding decides
                eitherDrawn += named[k] == 'd' ? 1 : 0;
                continue;
            }
            const bool front = (area > 0) == (s.frontFace == FrontFace::Ccw);
            const bool removed = cullingRemoves(s.culling, front);
            // The conditional picks which of the two counters to raise.
            ++(removed ? culled : drawn);
            fronts += !removed && front ? 1 : 0;
            // Every mismatch is counted, but only the first is reported in detail; a wrong rule
            // could otherwise produce a hundred thousand messages. A face named in neither list
            // has the mark 0 and counts as wrong here too.
            if (named[k] != (removed ? 'c' : 'd') && wrong++ == 0) {
                ADD_FAILURE() << where << ": face " << k + 1 << " of " << area << " square pixels named '" << named[k]
                              << "'";
            }
        }
        EXPECT_EQ(wrong, 0u) << where;
        // Fewer than one face in a hundred may go unjudged, so the exact comparison really covers
        // the model.
        EXPECT_LT(either * 100, seen.size()) << where << ": too few faces judged";
        EXPECT_GT(drawn, 30000u) << where;
        // The list holds at least the faces surely drawn, and at most those and the unclear ones.
        // For the culled, the upper bound is enough: a surely culled face missing from the list
        // has already been counted as wrong.
        EXPECT_GE(d.drawn.size(), drawn) << where;
        EXPECT_LE(d.drawn.size(), drawn + either) << where;
        EXPECT_LE(d.culled.size(), culled + either) << where;
        // The sentence counts what the lists hold, and the front sides
        // among them as the model does.
        const std::string counted = "The model torus.obj, 100352 faces: " + std::to_string(d.drawn.size()) + " drawn, ";
        ASSERT_EQ(d.sentences.rfind(counted, 0), 0u) << where << ": " << d.sentences.substr(0, 200);
        // stoul stops at the first character that is no digit, so it reads just the number that
        // follows "drawn, ".
        const std::size_t frontsSaid = std::stoul(d.sentences.substr(counted.size()));
        EXPECT_GE(frontsSaid, fronts) << where << ": " << d.sentences;
        // An unclear face named drawn may be counted as showing its front or not, hence the slack
        // of eitherDrawn and no more.
        EXPECT_LE(frontsSaid, fronts + eitherDrawn) << where << ": " << d.sentences;
        // Finds the end of the first sentence after the counted part and steps over the full stop
        // and the space, to the start of the sentence on culling.
        const std::size_t culledAt = d.sentences.find(". ", counted.size()) + 2;
        const std::string culledSaid =
            s.culling == Culling::None ? "Culling is off." : std::to_string(d.culled.size()) + " culled, ";
        EXPECT_EQ(d.sentences.substr(culledAt, culledSaid.size()), culledSaid) << where << ": " << d.sentences;
        std::printf("torus at %s: %zu drawn, %zu culled, %zu too nearly edge-on to judge\n", where.c_str(),
                    d.drawn.size(), d.culled.size(), either);
    }
}

// A closed part wound inward as a whole is to be turned face by face, yet
// none of its faces is wound against its neighbours: the words say what
// quelvor-winding says of it, and count those of its faces culled now as
// the polygon model finds them. Alone, and beside a cube with one face
// wound against its neighbours.
TEST(ModelLayers, APartWoundInwardAsAWholeIsNamedSoAndNotAsFacesAgainstTheirNeighbours)
{
    // With all six faces turned, every pair of neighbours agrees again, so nothing is wound
    // against a neighbour; only the part as a whole has its outside in.
    const samples::Mesh inward = samples::turned(samples::cube(), {1, 2, 3, 4, 5, 6});
    samples::Mesh both = inward;
    const samples::Mesh other = samples::turned(samples::cube(), {2});
    // Taken before any vertex is added: it is the number of vertices the first cube has, and what
    // each index of the second must be raised by.
    const int offset = static_cast<int>(both.vertices.size());
    for (const auto& v : other.vertices) {
        both.vertices.push_back({v[0] + 3, v[1], v[2]});
    }
    // Copied, because its indices are changed. In the joined mesh, faces 1 to 6 are the inward
    // cube and 7 to 12 the other, whose second face becomes number 8.
    for (std::vector<int> f : other.faces) {
        for (int& corner : f) {
            corner += offset;
        }
        both.faces.push_back(f);
    }
    Settings perspective, front;
    perspective.projection = Projection::Perspective;
    front.culling = Culling::Front;
    // The cast makes both pointers the same type, as one list needs: inward is const and both is
    // not.
    for (const samples::Mesh* sample : {&inward, static_cast<const samples::Mesh*>(&both)}) {
        const std::string text = samples::toObj(*sample);
        // quelvor-winding's own words for the part.
        const winding::Analysis analysis = winding::analyse(obj::read(text, obj::MaterialReader{}));
        ASSERT_FALSE(analysis.findings.empty());
        EXPECT_NE(analysis.findings[0].text.find("part 1 (6 faces, from face 1) is closed and wound inward as a whole"),
                  std::string::npos)
            << analysis.findings[0].text;
        mesh::Mesh m;
        std::vector<std::string> report;
        ASSERT_TRUE(mesh::read(text, "m.obj", "m.obj", obj::MaterialReader{}, &m, &report));
        const meshmodel::Model independent = meshmodel::readObj(text);
        for (const auto& [angle, s] :
             {std::pair{30.0, Settings()}, std::pair{200.0, perspective}, std::pair{110.0, front}}) {
            FrameParams f{400, 400, static_cast<float>(angle), s};
            f.model = &m;
            const std::string words = wordsOf(f).sentences;
            const auto seen = meshmodel::facesInWindow(independent, 400, 400, angle, s.projection);
            std::vector<bool> culled;
            for (const auto& corners : seen) {
                const double area = signedArea(corners);
                // No cube face may be near edge-on at the chosen angles. The expected sentences
                // carry exact counts, so a face whose side hung on rounding would make them
                // uncertain.
                ASSERT_GT(std::abs(area), 100) << "a cube's face seen nearly edge-on";
                culled.push_back(cullingRemoves(s.culling, (area > 0) == (s.frontFace == FrontFace::Ccw)));
            }
            // The inward cube's faces are the first six in either sample, so the same range serves
            // both.
            const long inwardCulled = std::count(culled.begin(), culled.begin() + 6, true);
            std::string expected;
            if (sample == &inward) {
                expected = " The model is closed and wound inward as a whole: all 6 faces are to be turned, " +
                           std::to_string(inwardCulled) + " of them culled now.";
                EXPECT_EQ(words.find("against"), std::string::npos) << words;
            } else {
                // Index 7 is face 8, the second cube's turned face. The sentence continues in one
                // of two ways, according to whether it is culled at this angle.
                expected = std::string(" 1 face is wound against its neighbours") +
                           (culled[7] ? ", and culled now." : "; it is not culled now.") +
                           " 1 part of it (6 faces) is closed and wound inward as a whole: all 6 are to be turned, " +
                           std::to_string(inwardCulled) + " of them culled now.";
            }
            // Without this check, the subtraction below would wrap round for a text shorter than
            // the expected ending, and substr would throw.
            ASSERT_GE(words.size(), expected.size());
            // Only the ending is compared, since these sentences close the description; what comes
            // before depends on the drawn and culled faces and is tested elsewhere.
            EXPECT_EQ(words.substr(words.size() - expected.size()), expected)
                << angle << " deg (" << describeChanges(s) << "): " << words;
        }
    }
}

// Drawn by both renderers: outside each layer's pixels the frame is the
// model's; the arrows end where the model says, each culled face is dashed
// round in its colour, and each face the view-direction test would wrongly
// cull is hatched. The hidden parts show the box only: with a model they
// add nothing.
TEST(ModelLayers, TheBoxsLayersDrawTheirMarksOverAModelAndNothingElse)
{
    const int width = 400, height = 400;
    long tips = 0, outlines = 0, hatched = 0;
    for (const Fixture& fx : fixtures()) {
        mesh::Mesh m;
        ASSERT_TRUE(readFixture(fx, &m)) << fx.what;
        const meshmodel::Model independent = meshmodel::readObj(fx.text);
        // More of the perspective view, where the view-direction test goes wrong.
        std::vector<Case> all = cases();
        for (const double angle : {20.0, 110.0, 160.0, 250.0}) {
            // Relies on the last of the shared cases being the perspective one. Each added case
            // has the same settings, so back() gives them again on the next turn, and the list
            // grows from five to nine.
            all.push_back({all.back().settings, angle});
        }
        for (const Case& c : all) {
            const auto seen = meshmodel::facesInWindow(independent, width, height, c.angle, c.settings.projection);
            const auto ortho = meshmodel::facesInWindow(independent, width, height, c.angle, Projection::Ortho);
            const meshmodel::Picture plain = meshmodel::predict(independent, width, height, c.angle, c.settings);
            // One layer at a time, so a mark missing from one cannot be made up for by another.
            for (const unsigned layers : {layerNormals, layerWinding, layerViewTest, layerHidden}) {
                for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
                    FrameParams f{width, height, static_cast<float>(c.angle), c.settings};
                    f.model = &m;
                    f.layers = layers;
                    const std::string where = std::string(fx.what) + ", layers " + std::to_string(layers) + ", " +
                                              settingName(r) + " renderer, at " + std::to_string(c.angle) + " deg (" +
                                              describeChanges(c.settings) + ")";
                    const Image frame = renderFrame(f, r);
                    ASSERT_EQ(glErrors(), "") << where;
                    const LayerShapes shapes = shapesOf(f);
                    // No shapes means an empty mask, so for this layer the comparison below covers
                    // the whole frame but the edge band.
                    if (layers == layerHidden) {
                        EXPECT_TRUE(shapes.lines.empty() && shapes.triangles.empty()) << where;
                    }
                    // A copy for each frame: the prediction without layers is worked out once per
                    // case and must stay whole, as the mask is struck out of the copy.
                    meshmodel::Picture expected = plain;
                    const std::vector<bool> mask = shapes.mask(width, height);
                    for (std::size_t i = 0; i < mask.size(); ++i) {
                        expected.judged[i] = expected.judged[i] && !mask[i];
                    }
                    const meshmodel::Verdict v = meshmodel::compare(expected, frame);
                    EXPECT_TRUE(v.ok()) << where << ": " << v.wrong << " of " << v.checked << " pixels differ; first "
                                        << v.first;

                    for (std::size_t k = 0; k < seen.size() && layers != layerHidden; ++k) {
                        const double area = signedArea(seen[k]);
                        const bool front = (area > 0) == (c.settings.frontFace == FrontFace::Ccw);
                        const bool culled = c.settings.culling == Culling::Back    ? !front
                                            : c.settings.culling == Culling::Front ? front
                                                                                   : false;
                        const std::string which = where + ", face " + std::to_string(k + 1);
                        if (layers == layerNormals) {
                            const auto& face = shapes.modelFaces[k];
                            // Looks for the arrow's orange within 2 pixels of the reported tip.
                            // That the tip itself is in the right place is checked against the
                            // polygon model in another test; this one shows that it was drawn
                            // there.
                            EXPECT_TRUE(anyNear(frame, face.tip[0], face.tip[1], 2, model::Rgb8{255, 140, 0}))
                                << which << ": no arrow at its tip";
                            ++tips;
                        }
                        if (layers == layerNormals && culled && std::abs(area) > 2000) {
                            // Dashes of its colour along its edges.
                            const model::Rgb8 colour = independent.faces[k].colour;
                            int taken = 0, found = 0;
                            for (std::size_t i = 0; i < seen[k].size(); ++i) {
                                const Vec3 &a = seen[k][i], &b = seen[k][(i + 1) % seen[k].size()];
                                const double length = std::hypot(b.x - a.x, b.y - a.y);
                                for (double t = 3; t < length - 3; t += 2) {
                                    ++taken;
                                    // One pixel of tolerance on either side, since a dashed line
                                    // may be rasterised beside the exact segment. The first and
                                    // last 3 pixels are left out, where edges meet.
                                    found += anyNear(frame, a.x + (b.x - a.x) * t / length,
                                                     a.y + (b.y - a.y) * t / length, 1, colour)
                                                 ? 1
                                                 : 0;
                                }
                            }
                            // (Where two culled faces meet, the one drawn later covers the other's dashes.)
                            EXPECT_GE(found * 4, taken) << which << ": culled, but its colour is along its edges at "
                                                        << found << " of " << taken << " points";
                            ++outlines;
                        }
                        // The same question put to the orthographic areas: would the face be
                        // culled if seen along the view axis? Where this and culled disagree, the
                        // view-direction test is wrong about the face.
                        const bool testCulls =
                            c.settings.culling == Culling::Back
                                ? (signedArea(ortho[k]) > 0) != (c.settings.frontFace == FrontFace::Ccw)
                            : c.settings.culling == Culling::Front
                                ? (signedArea(ortho[k]) > 0) == (c.settings.frontFace == FrontFace::Ccw)
                                : false;
                        // Only faces the test would cull while GL draws them are asked for
                        // hatching here, and only large ones, which have room for more than 20 red
                        // pixels away from their edges.
                        if (layers == layerViewTest && testCulls && !culled && std::abs(area) > 2000) {
                            long inside = 0;
                            for (int y = 0; y < height; ++y) {
                                for (int x = 0; x < width; ++x) {
                                    inside += isRed(frame.at(x, y)) && insideFace(x + 0.5, y + 0.5, seen[k]) > 3;
                                }
                            }
                            EXPECT_GT(inside, 20) << which << ": wrongly culled by the test, but not hatched";
                            ++hatched;
                        }
                    }
                }
            }
        }
    }
    std::printf("over models: %ld arrow tips, %ld culled faces outlined, %ld faces hatched by the view test\n", tips,
                outlines, hatched);
    EXPECT_GT(tips, 100);
    EXPECT_GT(outlines, 20);
    // One is enough: the perspective angles added above are there to bring such faces about.
    EXPECT_GT(hatched, 0);
}

// The outside view of a model, in its inset and alone (the page's panel):
// the faces GL draws filled in their colours, seen from the inset's
// documented camera, the nearer over the farther; worked out here pixel by
// pixel away from the faces' edges.
TEST(ModelLayers, TheOutsideViewShowsTheModelsDrawnFacesFromItsCamera)
{
    const double pi = 3.14159265358979323846;
    const int width = 400, height = 400;
    long judged = 0;
    for (const Fixture& fx : fixtures()) {
        mesh::Mesh m;
        ASSERT_TRUE(readFixture(fx, &m)) << fx.what;
        const meshmodel::Model independent = meshmodel::readObj(fx.text);
        const auto placed = meshmodel::facesPlaced(independent);
        for (const Case& c : cases()) {
            const auto seen = meshmodel::facesInWindow(independent, width, height, c.angle, c.settings.projection);
            for (const OutsideView where : {OutsideView::Inset, OutsideView::Alone}) {
                // The inset is a square, insetShareTwelfths twelfths of the frame's 400 pixels on
                // a side; alone, the view fills the frame.
                const int side = where == OutsideView::Alone ? 400 : 400 * insetShareTwelfths / 12;
                // Window coordinates have y up, so width - side and height - side put the inset in
                // the upper right corner.
                const double left = where == OutsideView::Alone ? 0 : width - side;
                const double bottom = where == OutsideView::Alone ? 0 : height - side;
                // Each drawn face in the inset: the camera is Rx(insetPitch)
                // Ry(insetYaw) after the demo's own turn.
                std::vector<std::vector<Vec3>> inset;
                std::vector<model::Rgb8> colours;
                std::vector<bool> drawn; // else culled: outlined
                for (std::size_t k = 0; k < placed.size(); ++k) {
                    const double area = signedArea(seen[k]);
                    const bool front = (area > 0) == (c.settings.frontFace == FrontFace::Ccw);
                    const bool culled = c.settings.culling == Culling::Back    ? !front
                                        : c.settings.culling == Culling::Front ? front
                                                                               : false;
                    // Edge-on faces are left out altogether, as it is unclear whether they are
                    // drawn. From here on an index into inset is no longer a face number, which is
                    // why colour and drawn are stored alongside.
                    if (std::abs(area) < 1) {
                        continue;
                    }
                    inset.emplace_back();
                    colours.push_back(independent.faces[k].colour);
                    drawn.push_back(!culled);
                    for (const Vec3& p : placed[k]) {
                        // Three turns in a fixed order: the demo's own, then the yaw about y,
                        // which gives x1 and z1, then the pitch about x, which mixes y with z1.
                        // Exchanging the last two would give another camera.
                        const Vec3 e = model::toEye(p, c.angle);
                        const double cy = std::cos(insetYaw * pi / 180), sy = std::sin(insetYaw * pi / 180);
                        const double x1 = cy * e.x + sy * e.z, z1 = -sy * e.x + cy * e.z;
                        const double cp = std::cos(insetPitch * pi / 180), sp = std::sin(insetPitch * pi / 180);
                        // Pixels per unit: the side of the view spans insetUnits units. Depth does
                        // not enter the x and y below, so the view has no perspective whatever the
                        // main picture uses.
                        const double scale = side / insetUnits;
                        inset.back().push_back({left + side / 2.0 + scale * x1,
                                                bottom + side / 2.0 + scale * (cp * e.y - sp * z1),
                                                sp * e.y + cp * z1});
                    }
                }
                for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
                    FrameParams f{width, height, static_cast<float>(c.angle), c.settings};
                    f.model = &m;
                    f.layers = layerOutside;
                    f.outside = where;
                    const Image frame = renderFrame(f, r);
                    long checked = 0, wrong = 0;
                    std::string first;
                    for (int y = static_cast<int>(bottom); y < bottom + side; ++y) {
                        for (int x = static_cast<int>(left); x < left + side; ++x) {
                            // The nearest drawn face here, if no edge is
                            // near (a culled face's outline may cross it).
                            double nearest = -1e300;
                            int face = -1;
                            bool nearEdge = false;
                            for (std::size_t k = 0; k < inset.size(); ++k) {
                                const auto& q = inset[k];
                                // A quick way out for faces whose bounds are more than 2 pixels
                                // away. The margin equals the edge distance tested below, so no
                                // face that could matter is passed over.
                                const auto [xs, xe] = std::minmax_element(
                                    q.begin(), q.end(), [](const Vec3& a, const Vec3& b) { return a.x < b.x; });
                                const auto [ys, ye] = std::minmax_element(
                                    q.begin(), q.end(), [](const Vec3& a, const Vec3& b) { return a.y < b.y; });
                                if (x + 0.5 < xs->x - 2 || x + 0.5 > xe->x + 2 || y + 0.5 < ys->y - 2 ||
                                    y + 0.5 > ye->y + 2) {
                                    continue; // neither on it nor near its edges
                                }
                                for (std::size_t i = 0; i < q.size(); ++i) {
                                    // Asked of culled faces too, since their outlines are drawn in
                                    // this view and may cross a drawn face.
                                    nearEdge = nearEdge ||
                                               distanceToSegment(x + 0.5, y + 0.5, q[i], q[(i + 1) % q.size()]) < 2;
                                }
                                const double d = insideFace(x + 0.5, y + 0.5, q);
                                if (drawn[k] && d > 0) {
                                    // Faces are ranked by the mean depth of their corners, the
                                    // same for each pixel of a face. A larger z is nearer to this
                                    // camera, so the greatest wins.
                                    double z = 0;
                                    for (const Vec3& p : inset[k]) {
                                        z += p.z / inset[k].size();
                                    }
                                    if (z > nearest) {
                                        nearest = z;
                                        face = static_cast<int>(k);
                                    }
                                }
                            }
                            // Judged only where a drawn face covers the pixel and no edge is
                            // close; background and outlines are left alone.
                            if (nearEdge || face < 0) {
                                continue;
                            }
                            const model::Rgb8 want = colours[static_cast<std::size_t>(face)];
                            const std::uint8_t* got = frame.at(x, y);
                            // Leaves out light greys, 217 and up with all three parts equal, since
                            // these belong to marks over the faces and not to a face.
                            if (got[0] == got[1] && got[1] == got[2] && got[0] >= 217) {
                                continue; // the eye or its pyramid (light grey), drawn over the faces
                            }
                            ++checked;
                            // (A layer's colour is rounded as GL rounds it: within one.)
                            if (std::abs(got[0] - want.r) > 1 || std::abs(got[1] - want.g) > 1 ||
                                std::abs(got[2] - want.b) > 1) {
                                if (wrong++ == 0) {
                                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                                            colourText(want) + ", found " +
                                            colourText(model::Rgb8{got[0], got[1], got[2]});
                                }
                            }
                        }
                    }
                    const std::string what = std::string(fx.what) + (where == OutsideView::Alone ? ", alone" : "") +
                                             ", " + settingName(r) + " renderer, at " + std::to_string(c.angle) +
                                             " deg (" + describeChanges(c.settings) + ")";
                    EXPECT_EQ(wrong, 0) << what << ": " << wrong << " of " << checked
                                        << " pixels not the nearest drawn face's colour; first " << first;
                    judged += checked;
                }
            }
        }
    }
    std::printf("outside view of models: %ld pixels judged\n", judged);
    // Guards against the exclusions above, edges, background and greys, leaving too little of the
    // view to mean anything.
    EXPECT_GT(judged, 50000);
}
} // namespace
