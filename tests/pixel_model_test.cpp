// Why a pixel shows what it shows (pixel_account.h), against the tests'
// own models of the picture (frame_model.h for the box, mesh_model.h for a
// model): for pixels away from edges, the faces that cover the pixel in
// drawing order, culled or not, the side each shows, the depth test's
// verdicts and the colour the pixel keeps, under every setting, flips, the
// mirror and perspective. No GL: the account is read from the frame's
// geometry alone. (What GL itself holds is in pixel_account_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "box_variants.h"
#include "frame_check.h"
#include "frame_geometry.h"
#include "frame_model.h"
#include "mesh.h"
#include "mesh_model.h"
#include "obj.h"
#include "pixel_account.h"
#include "test_paths.h"

namespace {

const char* const verdicts[] = {"pass", "fail", "off"};

std::string settingsName(const Settings& s)
{
    const std::string changes = describeChanges(s);
    return changes.empty() ? "the demo's settings" : changes;
}

// How far inside the quad (x, y) lies: its distance to the nearest edge,
// negative outside (the corners in order round it, either way).
double insideDistance(const std::array<model::Vec3, 4>& q, double x, double y)
{
    double area = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        area += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    }
    const double orient = area > 0 ? 1 : -1;
    double nearest = 1e9;
    for (std::size_t i = 0; i < 4; ++i) {
        const model::Vec3& a = q[i];
        const model::Vec3& b = q[(i + 1) % 4];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length == 0) {
            continue;
        }
        nearest = std::min(nearest, orient * ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / length);
    }
    return nearest;
}

// The eye-space z where the pixel's ray meets a face, from its window
// corners (z carried through): affine in the window orthographically, its
// distance from the eye's reciprocal affine in perspective.
double zAt(const std::array<model::Vec3, 4>& q, double x, double y, Projection projection)
{
    const model::Vec3 &a = q[0], &b = q[1], &c = q[2];
    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const double l1 = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
    const double l2 = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
    const double l0 = 1 - l1 - l2;
    if (projection == Projection::Ortho) {
        return l0 * a.z + l1 * b.z + l2 * c.z;
    }
    const double inverse = l0 / (model::eyeZ - a.z) + l1 / (model::eyeZ - b.z) + l2 / (model::eyeZ - c.z);
    return model::eyeZ - 1 / inverse;
}

struct Expected {
    int face;
    bool culled, front;
    pixel::Test test;
};

bool near(const pixel::Rgb8& a, const model::Rgb8& b)
{
    return std::abs(a[0] - b.r) <= 1 && std::abs(a[1] - b.g) <= 1 && std::abs(a[2] - b.b) <= 1;
}

std::string listed(const pixel::Account& a)
{
    std::string out;
    for (const pixel::Fragment& f : a.fragments) {
        out += (out.empty() ? "" : ", ") + f.name +
               (f.culled ? " culled" : std::string(" ") + verdicts[static_cast<int>(f.test)]) +
               (f.front ? " front" : " back");
    }
    return out.empty() ? "nothing" : out;
}

std::string listed(const std::vector<Expected>& e)
{
    std::string out;
    for (const Expected& f : e) {
        out += (out.empty() ? "" : ", ") + std::to_string(f.face) +
               (f.culled ? " culled" : std::string(" ") + verdicts[static_cast<int>(f.test)]) +
               (f.front ? " front" : " back");
    }
    return out.empty() ? "nothing" : out;
}

// The verdicts in drawing order, as the model's depth rule gives them: the
// first fragment always finds the cleared buffer.
template <typename ZOf>
void playDepth(DepthOrder depth, std::vector<Expected>* e, const ZOf& zOf)
{
    bool held = false;
    double heldZ = 0;
    for (Expected& f : *e) {
        if (f.culled) {
            continue;
        }
        const double z = zOf(f);
        if (depth == DepthOrder::Off) {
            f.test = pixel::Test::Off;
        } else if (!held || model::replaces(depth, z, heldZ)) {
            f.test = pixel::Test::Pass;
            held = true;
            heldZ = z;
        } else {
            f.test = pixel::Test::Fail;
        }
    }
}

// The account's faces against the model's, and none of its lines (pixels
// near a rim are left out).
::testing::AssertionResult sameAccount(const pixel::Account& a, const std::vector<Expected>& e)
{
    bool same = a.fragments.size() == e.size();
    for (std::size_t i = 0; same && i < e.size(); ++i) {
        const pixel::Fragment& f = a.fragments[i];
        same = !f.line && f.face == e[i].face && f.culled == e[i].culled && f.front == e[i].front &&
               (f.culled || f.test == e[i].test);
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the account lists " << listed(a) << "; the model " << listed(e);
}

TEST(PixelAccount, TheBoxsAccountIsTheModelsAwayFromEdgesUnderEverySetting)
{
    constexpr int width = 160, height = 128;
    long pixels = 0, covered = 0, depthTested = 0, culledListed = 0;
    for (int i = 0; i < settingsCombinations; ++i) {
        for (int variant = 0; variant < 4; ++variant) {
            Settings s = settingsCombination(i);
            // A face flipped, the mirror under either rule, coloured by sides.
            s.flip = variant == 1 ? 1u << (i % 4) : 0u;
            s.mirror = variant == 2 ? Mirror::X : Mirror::None;
            s.mirrorRule = i % 2 == 0 ? MirrorRule::Gltf : MirrorRule::Ignore;
            s.colour = variant == 3 ? ColourBy::Sides : ColourBy::Faces;
            const bool mirrored = s.mirror == Mirror::X;
            for (int k = 0; k < 4; ++k) {
                // Under a sweep stride (the sanitizers), one angle a variant.
                if (sweepStride() > 1 && k != (i + variant) % 4) {
                    continue;
                }
                const float angle = static_cast<float>((37 * i + 90 * k + 11 * variant) % 360) + 0.5f;
                const FrameGeometry g = frameGeometry(FrameParams{width, height, angle, s});
                const model::Prediction p = model::predict(width, height, angle, s);
                const model::FaceSet drawn = model::facesDrawn(angle, s);
                const model::FaceSet fronts = model::frontsTowardViewer(angle, s);
                std::array<std::array<model::Vec3, 4>, model::FaceCount> quads{};
                for (int f = 0; f < model::FaceCount; ++f) {
                    quads[static_cast<std::size_t>(f)] = model::faceCornersInWindow(
                        static_cast<model::Face>(f), angle, width, height, s.projection, mirrored);
                }
                for (int y = 1; y < height; y += 3) {
                    for (int x = 1; x < width; x += 3) {
                        const double cx = x + 0.5, cy = height - y - 0.5; // window, y up
                        const std::int8_t cls = p.at(x, height - 1 - y);
                        std::vector<Expected> e;
                        bool nearEdge = cls == model::edgeBand;
                        for (int f = 0; f < model::FaceCount && !nearEdge; ++f) {
                            const double d = insideDistance(quads[static_cast<std::size_t>(f)], cx, cy);
                            nearEdge = std::abs(d) < 1.5;
                            if (d > 0) {
                                e.push_back({f, !drawn[static_cast<std::size_t>(f)],
                                             fronts[static_cast<std::size_t>(f)], pixel::Test::Off});
                            }
                        }
                        if (nearEdge) {
                            continue;
                        }
                        playDepth(s.depth, &e, [&](const Expected& f) {
                            return zAt(quads[static_cast<std::size_t>(f.face)], cx, cy, s.projection);
                        });
                        const pixel::Account a = pixel::account(g, x, y);
                        ++pixels;
                        covered += a.fragments.empty() ? 0 : 1;
                        for (const Expected& f : e) {
                            depthTested += f.culled ? 0 : 1;
                            culledListed += f.culled ? 1 : 0;
                        }
                        const model::Rgb8 colour = model::colourAt(p, cls, cx, cy);
                        ASSERT_TRUE(sameAccount(a, e)) << "pixel (" << x << ", " << y << ") at " << angle << " deg, "
                                                       << width << "x" << height << ", " << settingsName(s);
                        ASSERT_TRUE(near(a.shown, colour))
                            << "pixel (" << x << ", " << y << ") at " << angle << " deg, " << settingsName(s)
                            << ": the account shows (" << int{a.shown[0]} << ", " << int{a.shown[1]} << ", "
                            << int{a.shown[2]} << "), the model (" << int{colour.r} << ", " << int{colour.g} << ", "
                            << int{colour.b} << ")";
                        EXPECT_EQ(a.shownDraw == 0, cls == model::background) << "pixel (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
    std::printf("%ld pixels judged, %ld covered; %ld fragments depth-tested, %ld culled ones listed\n", pixels, covered,
                depthTested, culledListed);
    EXPECT_GT(covered, pixels / 10) << "next to nothing was covered";
    EXPECT_GT(culledListed, covered / 4) << "the culled faces were hardly ever in the account";
}

// A student's model, by the polygon model: the faces over the pixel, by the
// first of their fan's triangles that holds it.
TEST(PixelAccount, AModelsAccountIsThePolygonModelsAwayFromEdges)
{
    constexpr int width = 150, height = 170;
    long pixels = 0, twoOrMore = 0;
    for (const char* name : {"torus-turned.obj", "cube-split-wrong.obj"}) {
        const std::string text = readText(std::string(testpaths::sourceDir) + "/docs/models/" + name);
        const obj::Model read = obj::read(text);
        ASSERT_TRUE(read.ok) << name;
        const mesh::Mesh m = mesh::fromObj(read, name);
        const meshmodel::Model expected = meshmodel::readObj(text);
        for (int i = 0; i < settingsCombinations; ++i) {
            Settings s = settingsCombination(i);
            if (s.shading != Shading::Flat) {
                continue; // a model's face has one colour
            }
            s.mirror = i % 3 == 0 ? Mirror::X : Mirror::None;
            s.mirrorRule = i % 2 == 0 ? MirrorRule::Gltf : MirrorRule::Ignore;
            const float angle = static_cast<float>((41 * i) % 360) + 0.25f;
            FrameParams frame{width, height, angle, s};
            frame.model = &m;
            const FrameGeometry g = frameGeometry(frame);
            const meshmodel::Picture picture = meshmodel::predict(expected, width, height, angle, s);
            // (Under a sweep stride, the sanitizers, a quarter of the pixels.)
            const int step = sweepStride() > 1 ? 8 : 4;
            for (int y = i % step; y < height; y += step) {
                for (int x = i % 3; x < width; x += step) {
                    const std::size_t at =
                        static_cast<std::size_t>(height - 1 - y) * width + static_cast<std::size_t>(x);
                    if (!picture.judged[at]) {
                        continue;
                    }
                    const double cx = x + 0.5, cy = height - y - 0.5;
                    const std::vector<meshmodel::Covering> over =
                        meshmodel::coveringAt(expected, width, height, angle, s, cx, cy);
                    std::vector<Expected> e;
                    e.reserve(over.size());
                    for (const meshmodel::Covering& c : over) {
                        e.push_back({static_cast<int>(c.face), c.culled, c.front, pixel::Test::Off});
                    }
                    playDepth(s.depth, &e, [&](const Expected& f) {
                        for (const meshmodel::Covering& c : over) {
                            if (static_cast<int>(c.face) == f.face) {
                                return c.z;
                            }
                        }
                        return 0.0;
                    });
                    const pixel::Account a = pixel::account(g, x, y);
                    ++pixels;
                    twoOrMore += a.fragments.size() >= 2 ? 1 : 0;
                    ASSERT_TRUE(sameAccount(a, e))
                        << name << ", pixel (" << x << ", " << y << ") at " << angle << " deg, " << settingsName(s);
                    const model::Rgb8 colour = picture.colour[at];
                    ASSERT_TRUE(near(a.shown, colour))
                        << name << ", pixel (" << x << ", " << y << ") at " << angle << " deg, " << settingsName(s);
                    // Each face by its line in the file, counted from 1.
                    for (const pixel::Fragment& f : a.fragments) {
                        ASSERT_EQ(f.name, "face " + std::to_string(f.face + 1));
                        ASSERT_EQ(f.fileLine, m.elements[static_cast<std::size_t>(f.face)].line);
                    }
                }
            }
        }
    }
    std::printf("%ld pixels judged, %ld with two faces or more\n", pixels, twoOrMore);
    EXPECT_GT(twoOrMore, pixels / 20) << "the faces hardly ever overlapped";
}

} // namespace
