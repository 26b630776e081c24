// Why a pixel shows what it shows (pixel_account.h), against what GL holds
// and in its words:
//   - with both renderers, the depth the account leaves is the depth buffer
//     GL holds, read back, and the colour it names is the pixel read back;
//     the shader renderer's depth view is that buffer's grey;
//   - a model's faces are named as their formats count them, and each
//     colour from where it comes.
// (Against the pictures' models: pixel_model_test.cpp; the tool's --why,
// --json and --depth-view: frames_tool_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "box_variants.h"
#include "formats.h"
#include "frame_check.h"
#include "frame_geometry.h"
#include "frame_model.h"
#include "mesh.h"
#include "mesh_model.h"
#include "obj.h"
#include "offscreen.h"
#include "pixel_account.h"
#include "pixel_words.h"
#include "samples.h"
#include "test_paths.h"

namespace {

const char* const verdicts[] = {"pass", "fail", "off"};

std::string settingsName(const Settings& s)
{
    const std::string changes = describeChanges(s);
    return changes.empty() ? "the demo's settings" : changes;
}

// Each colour named from where it comes: a model's faces by the model
// palette's names (never as the sides' colours, though the palette's blue
// and vermilion lie within a step of them), the sides' colours only when
// colouring by sides, the box's by their names.
TEST(PixelAccount, TheWordsNameEachColourFromWhereItComes)
{
    const std::string text = readText(std::string(testpaths::sourceDir) + "/docs/models/torus-turned.obj");
    const mesh::Mesh torus = mesh::fromObj(obj::read(text), "torus-turned.obj");
    const char* const palette[] = {"orange", "sky blue",  "bluish green",   "yellow",
                                   "blue",   "vermilion", "reddish purple", "light grey"};
    std::size_t checked = 0;
    for (const bool sides : {false, true}) {
        for (const mesh::Mesh* m : {&torus, static_cast<const mesh::Mesh*>(nullptr)}) {
            Settings s;
            s.culling = Culling::None;
            s.colour = sides ? ColourBy::Sides : ColourBy::Faces;
            const FrameGeometry g = frameGeometry(FrameParams{160, 160, 50, s, 0, 0, 0, OutsideView::Inset, m});
            for (int y = 0; y < 160; y += 9) {
                for (int x = 0; x < 160; x += 9) {
                    const pixel::Account a = pixel::account(g, x, y);
                    const std::vector<std::string> lines = pixelSentences(a, g);
                    for (std::size_t i = 0; i < a.fragments.size(); ++i) {
                        const std::string& line = lines[i + 1];
                        const std::size_t open = line.find(" ("), close = line.find("): ");
                        ASSERT_NE(close, std::string::npos) << line;
                        const std::string colour = line.substr(open + 2, close - open - 2);
                        std::vector<std::string> allowed;
                        if (sides && !a.fragments[i].line) {
                            allowed = {"front-side blue", "back-side vermillion"};
                        } else if (m != nullptr) {
                            allowed.assign(std::begin(palette), std::end(palette));
                        } else {
                            allowed = {"blue", "pink", "green", "magenta"};
                        }
                        EXPECT_NE(std::find(allowed.begin(), allowed.end(), colour), allowed.end())
                            << (sides ? "by sides: " : "by faces: ") << line;
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 200u);
}

// A glTF or STL model's faces are named as their formats count them: a
// glTF triangle by mesh, primitive and triangle, from 0; an STL facet from
// 1, with the line of its "facet normal" in a text file.
TEST(PixelAccount, AModelsFacesAreNamedAsTheirFormatCountsThem)
{
    std::size_t named = 0;
    for (const samples::FileSample& file : samples::otherFormats()) {
        const formats::Model read = formats::read(file.bytes, file.file, {});
        ASSERT_TRUE(read.model.ok) << file.file;
        const mesh::Mesh m = formats::toMesh(read, formats::analyse(read), file.file);
        const bool gltf = read.format == formats::Format::Gltf;
        Settings s;
        s.culling = Culling::None;
        const FrameGeometry g = frameGeometry(FrameParams{120, 120, 30, s, 0, 0, 0, OutsideView::Inset, &m});
        for (int y = 0; y < 120; y += 7) {
            for (int x = 0; x < 120; x += 7) {
                for (const pixel::Fragment& f : pixel::account(g, x, y).fragments) {
                    ASSERT_FALSE(f.line);
                    const std::string expected = gltf ? read.naming.face(static_cast<std::uint32_t>(f.face))
                                                      : "facet " + std::to_string(f.face + 1);
                    ASSERT_EQ(f.name, expected) << file.file;
                    ASSERT_EQ(f.name.rfind(gltf ? "mesh " : "facet ", 0), 0u) << f.name;
                    // A .gltf's primitive by its line in the JSON; an ASCII
                    // STL's facet by its own line.
                    ASSERT_EQ(f.fileLine, read.model.elements[read.model.faces[static_cast<std::size_t>(f.face)]].line);
                    ASSERT_GT(f.fileLine, 0) << f.name;
                    ++named;
                }
            }
        }
    }
    EXPECT_GT(named, 50u) << "next to no face was named";
}

// A pixel's account and its neighbours' list the same fragments with the
// same verdicts: the pixel is away from every edge.
std::string signature(const pixel::Account& a)
{
    std::string out;
    for (const pixel::Fragment& f : a.fragments) {
        out += std::to_string(f.draw) + (f.culled ? "c" : verdicts[static_cast<int>(f.test)]) + ";";
    }
    return out;
}

struct Case {
    std::string what;
    FrameParams frame;
};

// What GL itself holds: the depth buffer and the colours, read back, with
// both renderers, for the box under many settings and for models of each
// format.
TEST(PixelAccount, TheDepthAndColourAreWhatGlHoldsWithBothRenderers)
{
    std::vector<mesh::Mesh> models;
    {
        const std::string text = readText(std::string(testpaths::sourceDir) + "/docs/models/torus-turned.obj");
        models.push_back(mesh::fromObj(obj::read(text), "torus-turned.obj"));
        for (const samples::FileSample& f : samples::otherFormats()) {
            const formats::Model read = formats::read(f.bytes, f.file, {});
            ASSERT_TRUE(read.model.ok) << f.file;
            models.push_back(formats::toMesh(read, formats::analyse(read), f.file));
        }
    }
    std::vector<Case> cases;
    for (int i = 0; i < settingsCombinations; i += 5) {
        Settings s = settingsCombination(i);
        s.flip = i % 10 == 0 ? unsigned{flipRight} : 0u;
        s.mirror = i % 15 == 0 ? Mirror::X : Mirror::None;
        cases.push_back({"the box, " + settingsName(s), FrameParams{220, 180, static_cast<float>(13 * i % 360), s}});
    }
    for (const mesh::Mesh& m : models) {
        for (int i = 0; i < settingsCombinations; i += 7) {
            Settings s = settingsCombination(i);
            s.culling = i % 2 == 0 ? Culling::None : s.culling; // more faces overlap
            FrameParams f{200, 200, static_cast<float>(29 * i % 360), s};
            f.model = &m;
            cases.push_back({m.name + ", " + settingsName(s), f});
        }
    }
    for (const Renderer renderer : {Renderer::Fixed, Renderer::Shader}) {
        long checked = 0, overlapped = 0, frames = 0;
        for (std::size_t n = 0; n < cases.size(); ++n) {
            // Under a sweep stride (the sanitizers), every third frame.
            if (sweepStride() > 1 && n % 3 != 0) {
                continue;
            }
            ++frames;
            const Case& c = cases[n];
            const FrameParams& f = c.frame;
            const FrameGeometry g = frameGeometry(f);
            drawFrame(f, g, renderer);
            const Image colour = readBack(f.width, f.height);
            const std::vector<float> depth = readDepth(f.width, f.height);
            ASSERT_EQ(glErrors(), "") << c.what;
            const bool smooth = f.settings.shading == Shading::Smooth;
            const int step = sweepStride() > 1 ? 12 : 6;
            for (int y = 2; y + 2 < f.height; y += step) {
                for (int x = 2; x + 2 < f.width; x += step) {
                    const pixel::Account a = pixel::account(g, x, y);
                    const std::string mine = signature(a);
                    bool inside = true;
                    for (int dy = -2; dy <= 2 && inside; dy += 2) {
                        for (int dx = -2; dx <= 2 && inside; dx += 2) {
                            inside = (dx == 0 && dy == 0) || signature(pixel::account(g, x + dx, y + dy)) == mine;
                        }
                    }
                    if (!inside) {
                        continue;
                    }
                    ++checked;
                    overlapped += a.fragments.size() >= 2 ? 1 : 0;
                    const int row = f.height - 1 - y;
                    const std::uint8_t* got = colour.at(x, row);
                    const int tolerance = smooth ? 1 : 0;
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_LE(std::abs(got[k] - a.shown[static_cast<std::size_t>(k)]), tolerance)
                            << c.what << ", " << settingName(renderer) << " renderer, pixel (" << x << ", " << y
                            << "): GL shows (" << int{got[0]} << ", " << int{got[1]} << ", " << int{got[2]}
                            << "), the account (" << int{a.shown[0]} << ", " << int{a.shown[1]} << ", "
                            << int{a.shown[2]} << ")";
                    }
                    const double held = depth[static_cast<std::size_t>(row) * f.width + static_cast<std::size_t>(x)];
                    ASSERT_NEAR(held, a.depth, 2e-6)
                        << c.what << ", " << settingName(renderer) << " renderer, pixel (" << x << ", " << y
                        << "): GL's depth buffer holds " << held << ", the account leaves " << a.depth;
                }
            }
        }
        std::printf("%s renderer: %ld frames, %ld pixels checked, %ld where fragments overlap\n", settingName(renderer),
                    frames, checked, overlapped);
        EXPECT_GT(overlapped, checked / 100) << "hardly any pixel had two fragments";
    }
}

// The shader renderer's own depth view (the web page's, where the depth
// buffer cannot be read back): each pixel the grey of GL's depth buffer
// for the same frame, read back, and white with the depth test off.
TEST(PixelAccount, TheShaderRenderersDepthViewIsTheDepthBuffer)
{
    const mesh::Mesh torus = mesh::fromObj(
        obj::read(readText(std::string(testpaths::sourceDir) + "/docs/models/torus-turned.obj")), "torus-turned.obj");
    long compared = 0;
    for (int i = 0; i < settingsCombinations; i += 3) {
        Settings s = settingsCombination(i);
        s.culling = i % 2 == 0 ? Culling::None : s.culling;
        FrameParams f{180, 150, static_cast<float>(17 * i % 360), s};
        f.layers = i % 4 == 0 ? unsigned{layerNormals} : 0u; // left out of the depth view
        f.model = i % 6 == 0 ? &torus : nullptr;
        const FrameGeometry g = frameGeometry(f);
        drawFrame(f, g, Renderer::Shader);
        const std::vector<float> depth = readDepth(f.width, f.height);
        FrameParams view = f;
        view.depthView = true;
        const Image grey = renderFrame(view, frameGeometry(view), Renderer::Shader);
        ASSERT_EQ(glErrors(), "");
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const std::size_t k = static_cast<std::size_t>(y) * f.width + static_cast<std::size_t>(x);
                const int expected = s.depth == DepthOrder::Off ? 255 : static_cast<int>(std::lround(255 * depth[k]));
                const std::uint8_t* p = grey.at(x, y);
                ASSERT_TRUE(std::abs(p[0] - expected) <= 1 && p[0] == p[1] && p[1] == p[2])
                    << settingsName(s) << (f.model ? ", the torus" : ", the box") << ", window pixel (" << x << ", "
                    << y << "): the depth view shows (" << int{p[0]} << ", " << int{p[1]} << ", " << int{p[2]}
                    << "), the depth buffer " << depth[k] << " (grey " << expected << ")";
                ++compared;
            }
        }
    }
    std::printf("%ld pixels of the depth view compared\n", compared);
}

} // namespace
