// A model drawn in the box's place: the box itself, read from its OBJ file
// in every form exporters write, must draw the box's frames under every
// setting with flat shading, in both projections, with both renderers,
// judged by the picture model as the box's own frames are; and closed
// models (cubes, a torus) are judged pixel by pixel over a turn by the
// model that knows polygons in general (mesh_model.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "box_variants.h"
#include "frame_check.h"
#include "frame_model.h"
#include "mesh.h"
#include "mesh_model.h"
#include "obj.h"
#include "offscreen.h"
#include "test_paths.h"

namespace {

struct Shape {
    int width, height;
};

TEST(ModelSweep, TheBoxReadFromObjDrawsTheBoxsFramesUnderEveryFlatSetting)
{
    const std::string materials = readText(std::string(testpaths::sourceDir) + "/docs/models/box.mtl");
    const Shape shapes[] = {{400, 400}, {517, 333}};
    const float angles[] = {30, 150, 222.5f, 300};
    long frames = 0, judged = 0;
    int variant = 0;
    for (const BoxVariant& v : boxVariants(readText(std::string(testpaths::sourceDir) + "/docs/models/box.obj"))) {
        ++variant;
        const obj::Model read =
            obj::read(v.text, [&](const std::string&) { return std::optional<std::string>(materials); });
        ASSERT_TRUE(read.ok) << v.what;
        const mesh::Mesh model = mesh::fromObj(read, "box.obj");
        for (const Renderer renderer : {Renderer::Fixed, Renderer::Shader}) {
            for (int i = 0; i < settingsCombinations; ++i) {
                const Settings settings = settingsCombination(i);
                if (settings.shading != Shading::Flat) {
                    continue; // a model's face has one colour: smooth shading is flat for it
                }
                for (std::size_t a = 0; a < std::size(angles); ++a) {
                    // Under a sweep stride (the sanitizers), one angle a setting.
                    if (sweepStride() > 1 && a != static_cast<std::size_t>(i + variant) % std::size(angles)) {
                        continue;
                    }
                    const Shape& s = shapes[(a + static_cast<std::size_t>(i)) % 2];
                    FrameParams frame{s.width, s.height, angles[a], settings};
                    frame.model = &model;
                    const Image actual = renderFrame(frame, renderer);
                    ASSERT_EQ(glErrors(), "") << v.what;
                    const Comparison c = compareFrame(model::predict(s.width, s.height, angles[a], settings), actual);
                    ++frames;
                    judged += c.pixelsChecked;
                    ASSERT_TRUE(c.ok()) << v.what << ", " << settingName(renderer) << " renderer, " << s.width << "x"
                                        << s.height << " at " << angles[a] << " deg, "
                                        << (describeChanges(settings).empty() ? "the demo's settings"
                                                                              : describeChanges(settings))
                                        << ": " << c.pixelsWrong << " of " << c.pixelsChecked << " pixels and "
                                        << c.samplesWrong << " of " << c.samplesChecked
                                        << " rim samples differ from the model; first: " << c.firstProblem;
                }
            }
        }
    }
    std::printf("the box read from OBJ: %ld frames judged, %ld pixels\n", frames, judged);
    EXPECT_GT(judged, frames * 100000L) << "the model judged next to nothing";
}

// The closed models among the samples, both renderers, every flat setting,
// the turn in 5 degree steps spread over the settings (under a sweep
// stride, one angle a setting: every setting, the turn in 30 degree steps).
TEST(ModelSweep, ClosedModelsAreJudgedPixelByPixelOverATurn)
{
    const Shape shapes[] = {{400, 400}, {517, 333}};
    for (const char* name : {"cube.obj", "cube-split-wrong.obj", "torus-turned.obj"}) {
        const std::string text = readText(std::string(testpaths::sourceDir) + "/docs/models/" + name);
        const obj::Model read = obj::read(text);
        ASSERT_TRUE(read.ok) << name;
        const mesh::Mesh model = mesh::fromObj(read, name);
        const meshmodel::Model expected = meshmodel::readObj(text);
        for (const Renderer renderer : {Renderer::Fixed, Renderer::Shader}) {
            long frames = 0, pixels = 0, judged = 0, facesDrawn = 0;
            for (int i = 0; i < settingsCombinations; ++i) {
                const Settings plain = settingsCombination(i);
                if (plain.shading != Shading::Flat) {
                    continue;
                }
                // Six angles as it is, and two more mirrored, under glTF's
                // rule and ignoring it by turns.
                for (int k = 0; k < 8; ++k) {
                    // Under a sweep stride (the sanitizers), one angle a setting.
                    if (sweepStride() > 1 && k != i % 8) {
                        continue;
                    }
                    const float angle = static_cast<float>((5 * i + 60 * k + (k < 6 ? 0 : 17)) % 360);
                    const Shape& s = shapes[static_cast<std::size_t>(k % 2)];
                    Settings settings = plain;
                    if (k >= 6) {
                        settings.mirror = Mirror::X;
                        settings.mirrorRule = (i + k) % 2 == 0 ? MirrorRule::Gltf : MirrorRule::Ignore;
                    }
                    FrameParams frame{s.width, s.height, angle, settings};
                    frame.model = &model;
                    const Image actual = renderFrame(frame, renderer);
                    ASSERT_EQ(glErrors(), "") << name;
                    const meshmodel::Picture picture = meshmodel::predict(expected, s.width, s.height, angle, settings);
                    const meshmodel::Verdict v = meshmodel::compare(picture, actual);
                    ++frames;
                    pixels += static_cast<long>(picture.judged.size());
                    judged += v.checked;
                    facesDrawn += picture.facesDrawn;
                    ASSERT_TRUE(v.ok()) << name << ", " << settingName(renderer) << " renderer, " << s.width << "x"
                                        << s.height << " at " << angle << " deg, "
                                        << (describeChanges(settings).empty() ? "the demo's settings"
                                                                              : describeChanges(settings))
                                        << ": " << v.wrong << " of " << v.checked
                                        << " pixels differ from the model; first: " << v.first;
                }
            }
            std::printf("%s, %s renderer: %ld frames, %.1f%% of pixels judged, %.1f faces drawn a frame\n", name,
                        settingName(renderer), frames,
                        100.0 * static_cast<double>(judged) / static_cast<double>(pixels),
                        static_cast<double>(facesDrawn) / static_cast<double>(frames));
            EXPECT_GT(static_cast<double>(judged) / static_cast<double>(pixels), 0.9) << name;
            EXPECT_GT(facesDrawn, frames) << name << ": the model drew next to nothing";
        }
    }
}

// A corner given twice in a row (as exporters that pad polygons write)
// adds a triangle of no area to the fan that draws its face: nothing to
// see. The polygon model draws the padded cube as it draws the cube, and
// both renderers draw what it says.
TEST(ModelSweep, ACornerGivenTwiceInARowAddsNothingToThePicture)
{
    const std::string plain = readText(std::string(testpaths::sourceDir) + "/docs/models/cube.obj");
    int face = 0;
    const std::string padded = eachLine(plain, [&](const std::string& line, std::string* to) {
        const std::vector<std::string> w = wordsOf(line);
        if (w.size() != 5 || w[0] != "f") {
            *to += line + "\n";
            return;
        }
        // The first corner twice, the third twice, or the first again at the end.
        const int way = face++ % 3;
        *to += "f " + w[1] + (way == 0 ? " " + w[1] : "") + " " + w[2] + " " + w[3] + (way == 1 ? " " + w[3] : "") +
               " " + w[4] + (way == 2 ? " " + w[1] : "") + "\n";
    });
    const obj::Model read = obj::read(padded);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.diagnostics.size(), 6u) << "one warning for each padded face";
    const mesh::Mesh model = mesh::fromObj(read, "padded.obj");
    const meshmodel::Model expected = meshmodel::readObj(padded), unpadded = meshmodel::readObj(plain);
    Settings none;
    none.culling = Culling::None;
    for (const Settings& settings : {Settings{}, none}) {
        for (const float angle : {30.0f, 135.0f, 250.0f}) {
            const meshmodel::Picture picture = meshmodel::predict(expected, 320, 240, angle, settings);
            const meshmodel::Picture cube = meshmodel::predict(unpadded, 320, 240, angle, settings);
            long differ = 0;
            for (std::size_t i = 0; i < picture.colour.size(); ++i) {
                const model::Rgb8 a = picture.colour[i], b = cube.colour[i];
                differ += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
            }
            EXPECT_EQ(differ, 0) << "pixels the padded faces change, at " << angle << " deg";
            for (const Renderer renderer : {Renderer::Fixed, Renderer::Shader}) {
                FrameParams frame{320, 240, angle, settings};
                frame.model = &model;
                const meshmodel::Verdict v = meshmodel::compare(picture, renderFrame(frame, renderer));
                EXPECT_TRUE(v.ok()) << settingName(renderer) << " renderer at " << angle << " deg: " << v.wrong
                                    << " pixels differ; first: " << v.first;
            }
        }
    }
}

} // namespace
