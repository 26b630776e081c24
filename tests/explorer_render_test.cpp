// The explorer's own drawing path, off screen: with the overlay hidden it
// must draw what the model predicts, exactly what quelvor-frames draws; the
// overlay must leave the GL state as it found it.
#define GL_GLEXT_PROTOTYPES 1
#include "glut_header.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "explorer.h"
#include "frame_check.h"
#include "frame_model.h"
#include "gl_state.h"
#include "mesh.h"
#include "mesh_model.h"
#include "obj.h"
#include "offscreen.h"
#include "render.h"
#include "test_paths.h"

namespace {

Image drawn(const Explorer& e, int width, int height)
{
    bindOffscreen(width, height);
    drawExplorerFrame(e, width, height);
    return readBack(width, height);
}

TEST(ExplorerRenderTest, WithTheOverlayHiddenEachSettingChangeDrawsTheModelsPicture)
{
    // The keys in the order a student might press them, each adding a change.
    const char* keys[] = {"",   "c", "c", "c", "f", "d",  "d", "s", "cc", "g", "c",
                          "fd", "s", "p", "d", "4", "13", "r", "g", "p",  "2"};
    const int shapes[][2] = {{400, 400}, {517, 333}};
    for (const auto& shape : shapes) {
        for (double angle : {30.0, 150.0, 271.25}) {
            Explorer e;
            e.start(angle, true, 0);
            e.key('h', 0);
            for (const char* pressed : keys) {
                for (const char* k = pressed; *k; ++k) {
                    e.key(static_cast<unsigned char>(*k), 0);
                }
                if (*pressed == 'r') {
                    e.start(angle, true, 0); // r also went back to 0 degrees
                }
                const Image frame = drawn(e, shape[0], shape[1]);
                ASSERT_EQ(glErrors(), "");
                const std::string where = std::to_string(shape[0]) + "x" + std::to_string(shape[1]) + " at " +
                                          std::to_string(angle) + " deg after '" + pressed + "' (" +
                                          describeChanges(e.settings) + ", " + settingName(e.renderer) + " renderer)";
                const Comparison c = compareFrame(model::predict(shape[0], shape[1], angle, e.settings), frame);
                EXPECT_TRUE(c.ok()) << where << ": " << c.firstProblem;
                const Image frames = renderFrame(shape[0], shape[1], static_cast<float>(angle), e.settings, e.renderer);
                EXPECT_EQ(frame.rgb, frames.rgb) << where << ": not what quelvor-frames draws";
            }
        }
    }
}

// With a model, the explorer draws it in the box's place, under the keys'
// settings and both renderers, as the model of polygons predicts; the
// overlay counts its faces.
TEST(ExplorerRenderTest, AModelIsDrawnInTheBoxsPlaceAndItsFacesCounted)
{
    std::string text, error;
    const std::string path = std::string(testpaths::sourceDir) + "/docs/models/cube-split-wrong.obj";
    ASSERT_TRUE(obj::readFile(path, &text, &error)) << error;
    mesh::Mesh model;
    std::vector<std::string> report;
    ASSERT_TRUE(mesh::load(path, &model, &report));
    const meshmodel::Model expected = meshmodel::readObj(text);
    Explorer e;
    e.models = {&model};
    e.shownModel = 0;
    e.start(30, true, 0);
    e.key('h', 0);
    for (const char* pressed : {"", "c", "c", "f", "d", "g", "p", "d"}) {
        for (const char* k = pressed; *k; ++k) {
            e.key(static_cast<unsigned char>(*k), 0);
        }
        const Image frame = drawn(e, 400, 400);
        ASSERT_EQ(glErrors(), "");
        const meshmodel::Verdict v = meshmodel::compare(meshmodel::predict(expected, 400, 400, 30, e.settings), frame);
        EXPECT_TRUE(v.ok()) << "after '" << pressed << "' (" << describeChanges(e.settings) << ", "
                            << settingName(e.renderer) << " renderer): " << v.first;
    }
    const std::vector<std::string> status = e.statusLines();
    EXPECT_EQ(status.back().rfind("model cube-split-wrong.obj: 12 faces, ", 0), 0u) << status.back();
}

TEST(ExplorerRenderTest, TheOverlayDrawsInTheCornersOnlyAndRestoresTheState)
{
    Explorer e;
    e.start(30, true, 0);
    e.key('c', 0);
    e.key('c', 0); // culling off: the settings most unlike the overlay's own
    e.key('d', 0);
    const Image withOverlay = drawn(e, 400, 400);
    EXPECT_TRUE(modelviewIsSelectedIdentity());
    // The demo's own state, as setRenderState left it.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_FLAT);
    EXPECT_EQ(glErrors(), "");

    e.key('h', 0);
    const Image without = drawn(e, 400, 400);
    // The text is in the top and bottom bands (four lines at the top, three
    // at the bottom); the box between them is untouched.
    long text = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x) {
            const bool differs = std::memcmp(withOverlay.at(x, y), without.at(x, y), 3) != 0;
            if (differs) {
                ++text;
                EXPECT_TRUE(y < 60 || y > 320) << "overlay pixel at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GT(text, 500) << "no overlay text drawn";
}

// The overlay's widths are GLUT's own: each byte as glutBitmapCharacter
// draws it advances the raster position by glutBitmapWidth.
TEST(ExplorerRenderTest, TheOverlaysTextWidthsAreTheFontsOwn)
{
    ensureGlContext();
    for (int c = 1; c < 256; ++c) {
        EXPECT_EQ(overlayTextWidth(std::string(1, static_cast<char>(c))), glutBitmapWidth(GLUT_BITMAP_HELVETICA_12, c))
            << "character " << c;
    }
}

// Drawn into a framebuffer larger than the window, the overlay leaves
// everything beyond the window's right and top edges black: no line runs
// past the edge, whatever the window's size, under hints and model lines
// too long for the default window.
TEST(ExplorerRenderTest, TheOverlaysLinesStayInsideTheWindow)
{
    const std::string turned = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nf 1 2 3\nf 1 4 3\nf 4 3 5\n";
    mesh::Mesh model;
    std::vector<std::string> report;
    ASSERT_TRUE(mesh::read(turned, "m", "my-first-torus-exported-from-the-modeller-v2-final.obj", {}, &model, &report));
    const int spare = 48;
    long lit = 0;
    for (const char* keys : {"14", "pv", "mx", "mw", "cc"}) {
        Explorer e;
        e.models = {&model};
        e.start(30, true, 0);
        for (const char* k = keys; *k; ++k) {
            e.key(static_cast<unsigned char>(*k), 0);
        }
        for (const auto& [width, height] :
             {std::pair{400, 400}, std::pair{300, 400}, std::pair{150, 300}, std::pair{400, 120}, std::pair{60, 60}}) {
            bindOffscreen(width + spare, height + spare);
            drawExplorerFrame(e, width, height);
            const Image frame = readBack(width + spare, height + spare);
            ASSERT_EQ(glErrors(), "");
            long outside = 0, inside = 0;
            for (int y = 0; y < height + spare; ++y) {
                for (int x = 0; x < width + spare; ++x) {
                    const std::uint8_t* p = frame.at(x, y);
                    const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
                    (x < width && y < height ? inside : outside) += black ? 0 : 1;
                }
            }
            EXPECT_EQ(outside, 0) << "keys '" << keys << "' in " << width << " x " << height;
            lit += inside;
        }
    }
    EXPECT_GT(lit, 100000);
}

// One frame's geometry is made once a frame: the picture, every layer and
// the overlay's words (the hint, the faces drawn and culled, the
// view-direction test's mistakes, the words of the box) all read it.
TEST(ExplorerRenderTest, OneFrameWithEveryLayerAndTheOverlayMakesItsGeometryOnce)
{
    mesh::Mesh model;
    std::vector<std::string> report;
    ASSERT_TRUE(mesh::load(std::string(testpaths::sourceDir) + "/docs/models/cube-split-wrong.obj", &model, &report));
    for (const bool withModel : {false, true}) {
        for (const Renderer renderer : {Renderer::Fixed, Renderer::Shader}) {
            for (const Projection projection : {Projection::Ortho, Projection::Perspective}) {
                Explorer e;
                if (withModel) {
                    e.models = {&model};
                    e.shownModel = 0;
                }
                e.start(37.5, true, 0);
                e.renderer = renderer;
                e.settings.projection = projection;
                e.layers = layerNormals | layerWinding | layerOutside | layerViewTest | layerHidden | layerWoundWrong;
                ASSERT_TRUE(e.overlay);
                const std::uint64_t before = frameGeometriesMade();
                const Image frame = drawn(e, 517, 333);
                EXPECT_EQ(frameGeometriesMade() - before, 1u)
                    << (withModel ? "the model" : "the box") << ", " << settingName(renderer) << " renderer, "
                    << settingName(projection);
                EXPECT_EQ(glErrors(), "");
                // The frame was drawn: more than the background shows.
                std::size_t lit = 0;
                for (const std::uint8_t channel : frame.rgb) {
                    lit += channel != 0 ? 1 : 0;
                }
                EXPECT_GT(lit, 10000u);
            }
        }
    }
}

} // namespace
