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
#include <string>
#include <vector>

#include "box_variants.h"
#include "layers.h"
#include "mesh.h"
#include "mesh_model.h"
#include "obj.h"
#include "offscreen.h"
#include "samples.h"
#include "test_paths.h"

namespace {

using model::Vec3;

struct Fixture {
    const char* what;
    std::string text;
    std::vector<int> wrong; // faces written the wrong way round, from 1
};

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

// The edges along which two faces of the file run the same way: an edge
// that exactly two faces use (points compared by value), both from its
// first end to its second. Each as its two ends, by face and corner.
std::vector<std::array<std::size_t, 4>> disagreeingEdges(const meshmodel::Model& m)
{
    const auto same = [](const Vec3& a, const Vec3& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    std::vector<std::array<std::size_t, 4>> out;
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        const auto& c = m.faces[f].corners;
        for (std::size_t i = 0; i < c.size(); ++i) {
            const Vec3 &a = c[i], &b = c[(i + 1) % c.size()];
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
            if (users == 2 && sameWayFace > f + 1) { // each edge once
                out.push_back({f, i, f, (i + 1) % c.size()});
            }
        }
    }
    return out;
}

double distanceToSegment(double x, double y, const Vec3& a, const Vec3& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// How far (x, y) lies inside the triangle, in pixels: negative outside.
double insideTriangle(double x, double y, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    double nearest = 1e300;
    const Vec3* p[3] = {&a, &b, &c};
    for (int e = 0; e < 3; ++e) {
        const Vec3& s = *p[e];
        const Vec3& t = *p[(e + 1) % 3];
        const double length = std::hypot(t.x - s.x, t.y - s.y);
        if (length > 1e-9) {
            nearest =
                std::min(nearest, (area >= 0 ? 1 : -1) * ((t.x - s.x) * (y - s.y) - (t.y - s.y) * (x - s.x)) / length);
        }
    }
    return nearest;
}

// How far inside the face's fan of triangles (x, y) lies: the most of any.
double insideFace(double x, double y, const std::vector<Vec3>& w)
{
    double best = -1e300;
    for (std::size_t k = 1; k + 1 < w.size(); ++k) {
        best = std::max(best, insideTriangle(x, y, w[0], w[k], w[k + 1]));
    }
    return best;
}

double signedArea(const std::vector<Vec3>& w)
{
    double twice = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        twice += w[i].x * w[(i + 1) % w.size()].y - w[(i + 1) % w.size()].x * w[i].y;
    }
    return twice / 2;
}

bool isRed(const std::uint8_t* p)
{
    return p[0] > 200 && p[1] < 80 && p[2] < 80;
}

struct Case {
    Settings settings;
    double angle;
};

std::vector<Case> cases()
{
    Settings none, cw, perspective;
    none.culling = Culling::None;
    cw.frontFace = FrontFace::Cw;
    perspective.projection = Projection::Perspective;
    return {{Settings(), 30}, {Settings(), 200}, {none, 75}, {cw, 140}, {perspective, 300}};
}

TEST(ModelLayers, TheWoundWrongLayerMarksExactlyTheFacesWrittenTheWrongWayAndWhereNeighboursDisagree)
{
    const int width = 400, height = 400;
    long frames = 0, hatched = 0, seamsSeen = 0;
    for (const Fixture& fx : fixtures()) {
        std::vector<std::string> report;
        mesh::Mesh m;
        ASSERT_TRUE(mesh::read(fx.text, "m.obj", "m.obj", obj::MaterialReader{}, &m, &report)) << fx.what;
        const meshmodel::Model independent = meshmodel::readObj(fx.text);
        const auto edges = disagreeingEdges(independent);
        EXPECT_EQ(m.seams.size(), edges.size()) << fx.what;
        if (fx.wrong.empty()) {
            EXPECT_FALSE(edges.empty()) << fx.what << ": the fixture has no disagreeing edge";
        }
        for (const Case& c : cases()) {
            const auto faces = meshmodel::facesInWindow(independent, width, height, c.angle, c.settings.projection);
            for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
                FrameParams f{width, height, static_cast<float>(c.angle), c.settings};
                f.model = &m;
                f.layers = layerWoundWrong;
                const std::string where = std::string(fx.what) + ", " + settingName(r) + " renderer, at " +
                                          std::to_string(c.angle) + " deg (" + describeChanges(c.settings) + ")";
                const Image frame = renderFrame(f, r);
                ASSERT_EQ(glErrors(), "") << where;
                ++frames;

                // Outside the layer's pixels, the model's frame.
                meshmodel::Picture expected = meshmodel::predict(independent, width, height, c.angle, c.settings);
                const std::vector<bool> mask = layerShapes(f).mask(width, height);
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
                        const double px = x + 0.5, py = y + 0.5;
                        bool near = false;
                        for (const int w : fx.wrong) {
                            near = near || insideFace(px, py, faces[static_cast<std::size_t>(w - 1)]) > -2.5;
                        }
                        for (const auto& e : edges) {
                            near = near || distanceToSegment(px, py, faces[e[0]][e[1]], faces[e[2]][e[3]]) <
                                               seamWidth / 2 + 1.5;
                        }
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
                    const bool front = (area > 0) == (c.settings.frontFace == FrontFace::Ccw);
                    if (std::abs(area) < 2000 || cullingRemoves(c.settings.culling, front)) {
                        continue;
                    }
                    long inside = 0;
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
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
                    if (length < 20) {
                        continue;
                    }
                    int samplesTaken = 0, red = 0;
                    for (double s = 4; s < length - 4; s += 2) {
                        const int x = static_cast<int>(a.x + (b.x - a.x) * s / length);
                        const int y = static_cast<int>(a.y + (b.y - a.y) * s / length);
                        if (x >= 0 && y >= 0 && x < width && y < height) {
                            ++samplesTaken;
                            red += isRed(frame.at(x, y)) ? 1 : 0;
                        }
                    }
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
        std::vector<std::string> report;
        mesh::Mesh m;
        ASSERT_TRUE(mesh::read(fx.text, "m.obj", "m.obj", obj::MaterialReader{}, &m, &report)) << fx.what;
        const meshmodel::Model independent = meshmodel::readObj(fx.text);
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
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        ++line;
        if (text.compare(at, 2, "f ") == 0) {
            faceLines.push_back(line);
        }
        at = end + 1;
    }
    const meshmodel::Model independent = meshmodel::readObj(text);
    ASSERT_EQ(faceLines.size(), independent.faces.size());
    long edgesSeen = 0;
    for (const Case& c : {cases()[0], cases()[3]}) {
        const auto faces = meshmodel::facesInWindow(independent, width, height, c.angle, c.settings.projection);
        for (const std::size_t picked : {std::size_t{0}, std::size_t{3}, std::size_t{10}}) {
            for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
                FrameParams f{width, height, static_cast<float>(c.angle), c.settings};
                f.model = &m;
                f.layers = layerWoundWrong;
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
                        double nearest = 1e300;
                        for (std::size_t i = 0; i < corners.size(); ++i) {
                            nearest = std::min(nearest, distanceToSegment(x + 0.5, y + 0.5, corners[i],
                                                                          corners[(i + 1) % corners.size()]));
                        }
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
                        EXPECT_GE(white * 10, taken * 8)
                            << where << ": edge " << i << " white at " << white << " of " << taken << " points";
                        ++edgesSeen;
                    }
                }
            }
        }
    }
    EXPECT_GT(edgesSeen, 20);
}

// Without the layer, or with only the box's layers, a model's frame is the
// model's own: the box's layers are left out for a model.
TEST(ModelLayers, TheBoxsLayersAreLeftOutForAModel)
{
    std::vector<std::string> report;
    mesh::Mesh m;
    const std::string text = readText(std::string(testpaths::sourceDir) + "/docs/models/cube-split-wrong.obj");
    ASSERT_TRUE(mesh::read(text, "m.obj", "m.obj", obj::MaterialReader{}, &m, &report));
    for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
        FrameParams plain{400, 400, 40.0f, Settings()};
        plain.model = &m;
        FrameParams boxLayers = plain;
        boxLayers.layers = layerNormals | layerWinding | layerOutside | layerViewTest | layerHidden;
        EXPECT_EQ(renderFrame(plain, r).rgb, renderFrame(boxLayers, r).rgb) << settingName(r);
        EXPECT_TRUE(layerShapes(boxLayers).lines.empty());
        EXPECT_TRUE(layerShapes(boxLayers).triangles.empty());
    }
}

} // namespace
