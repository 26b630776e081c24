// Every frame the clock can produce in one turn, at several window shapes,
// drawn by the demo's own calls and by the shader renderer and compared with
// the independent model; a turn under every combination of the drawing
// settings, with both renderers; and the two renderers against each other.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame_check.h"
#include "frame_model.h"
#include "offscreen.h"
#include "test_paths.h"

namespace {

struct Shape {
    int width, height;
};

std::string saveFailure(const Shape& s, float angle, Renderer renderer, const model::Prediction& expected,
                        const Image& actual)
{
    std::string settings = describeChanges(expected.settings);
    for (char& c : settings) {
        c = (c == ' ' || c == ',') ? '-' : c;
    }
    const std::string stem = std::string(testpaths::failureDir) + "/sweep-" + settingName(renderer) + "-" +
                             std::to_string(s.width) + "x" + std::to_string(s.height) + "-" + std::to_string(angle) +
                             (settings.empty() ? "" : "-" + settings);
    std::string error, report;
    const std::pair<std::string, Image> pictures[] = {{stem + "-expected.png", expectedPicture(expected)},
                                                      {stem + "-actual.png", actual},
                                                      {stem + "-difference.png", differencePicture(expected, actual)}};
    for (const auto& [path, picture] : pictures) {
        report += writePng(picture, path, &error) ? "\n  " + path : "\n  (" + error + ")";
    }
    return report;
}

// Figures of one part of a sweep.
struct Tally {
    long frames = 0, pixelsTotal = 0, pixels = 0, shown = 0, hidden = 0;

    void add(const model::Prediction& p, const Comparison& c)
    {
        ++frames;
        pixelsTotal += static_cast<long>(p.width) * p.height;
        pixels += c.pixelsChecked;
        shown += c.samplesShown;
        hidden += c.samplesHidden;
    }
    double judgedShare() const { return pixelsTotal ? static_cast<double>(pixels) / pixelsTotal : 0.0; }
};

// Draws one frame, compares it with the model and adds it to the tally;
// false (with the test failed and pictures written) on any difference.
bool checkFrame(const Shape& s, float angle, const Settings& settings, Renderer renderer, Tally* tally)
{
    const Image actual = renderFrame(s.width, s.height, angle, settings, renderer);
    const std::string errors = glErrors();
    const model::Prediction expected = model::predict(s.width, s.height, angle, settings);
    const Comparison c = compareFrame(expected, actual);
    tally->add(expected, c);
    const std::string changes = describeChanges(settings);
    const std::string where = std::string(settingName(renderer)) + " renderer, " + std::to_string(s.width) + "x" +
                              std::to_string(s.height) + " at " + std::to_string(angle) + " deg" +
                              (changes.empty() ? "" : ", " + changes);
    if (!errors.empty()) {
        ADD_FAILURE() << where << ": GL error " << errors;
        return false;
    }
    if (!c.ok()) {
        ADD_FAILURE() << where << " (" << model::describe(expected.filled) << " drawn): " << c.pixelsWrong << " of "
                      << c.pixelsChecked << " pixels and " << c.samplesWrong << " of " << c.samplesChecked
                      << " rim samples differ from the model; first: " << c.firstProblem
                      << "\nPictures of this frame:" << saveFailure(s, angle, renderer, expected, actual);
        return false;
    }
    return true;
}

class RendererSweep : public ::testing::TestWithParam<Renderer> {};

// Every angle the clock produces (multiples of 0.25 below 360) at each
// shape under one set of settings, with floors on how much the model judged.
void sweepTurn(Renderer renderer, const std::vector<Shape>& shapes, const Settings& settings, long shownFloor,
               long hiddenFloor)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string name = describeChanges(settings).empty() ? "the demo's settings" : describeChanges(settings);
    Tally all;
    const int stride = sweepStride();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        Tally shape;
        for (int tick = static_cast<int>(i) % stride; tick < 1440; tick += stride) {
            const float angle = 0.25f * static_cast<float>(tick);
            if (!checkFrame(s, angle, settings, renderer, &shape)) {
                return;
            }
        }
        std::printf("sweep, %s renderer, %dx%d, %s: %.1f%% of pixels judged, %ld rim samples judged shown and %ld "
                    "hidden\n",
                    settingName(renderer), s.width, s.height, name.c_str(), 100 * shape.judgedShare(), shape.shown,
                    shape.hidden);
        // A model that judged next to nothing would pass any frame. (The
        // floors are for a whole turn; a part of it gets its share.)
        EXPECT_GT(shape.judgedShare(), 0.97) << s.width << "x" << s.height;
        EXPECT_GT(shape.shown, shownFloor * shape.frames / 1440) << s.width << "x" << s.height;
        EXPECT_GT(shape.hidden, hiddenFloor * shape.frames / 1440) << s.width << "x" << s.height;
        all.frames += shape.frames;
        all.pixels += shape.pixels;
        all.shown += shape.shown;
        all.hidden += shape.hidden;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("sweep, %s renderer, %s: %ld frames, %ld pixels and %ld rim samples checked in %.1f s\n",
                settingName(renderer), name.c_str(), all.frames, all.pixels, all.shown + all.hidden, seconds);
    ::testing::Test::RecordProperty("frames", static_cast<int>(all.frames));
    ::testing::Test::RecordProperty("pixels", std::to_string(all.pixels));
    ::testing::Test::RecordProperty("samples", static_cast<int>(all.shown + all.hidden));
}

TEST_P(RendererSweep, EveryFrameOfATurnMatchesTheModelAtEveryShape)
{
    // Square, wide and tall at whole ratios, and both ways at fractional ones.
    sweepTurn(GetParam(), {{400, 400}, {800, 400}, {400, 800}, {333, 517}, {517, 333}}, Settings(), 40000, 10000);
}

// The demo's settings but for the eye 40 units away: a square and a tall
// window at a fractional ratio.
TEST_P(RendererSweep, EveryFrameOfATurnInPerspectiveMatchesTheModel)
{
    Settings perspective;
    perspective.projection = Projection::Perspective;
    sweepTurn(GetParam(), {{400, 400}, {333, 517}}, perspective, 40000, 10000);
}

TEST_P(RendererSweep, EveryCombinationOfSettingsMatchesTheModelOverATurn)
{
    const Renderer renderer = GetParam();
    const Shape shapes[] = {{400, 400}, {517, 333}};
    const auto start = std::chrono::steady_clock::now();
    long frames = 0;
    for (int i = 0; i < settingsCombinations; ++i) {
        const Settings settings = settingsCombination(i);
        Tally combination;
        for (int k = 0; k < 2; ++k) {
            for (int step = (i + k) % sweepStride(); step < 120; step += sweepStride()) {
                if (!checkFrame(shapes[k], 3.0f * static_cast<float>(step), settings, renderer, &combination)) {
                    return;
                }
            }
        }
        frames += combination.frames;
        const std::string name = i == 0 ? "the demo's settings" : describeChanges(settings);
        std::printf("%s renderer, settings %2d (%s): %ld pixels (%.1f%%), %ld rim samples shown, %ld hidden\n",
                    settingName(renderer), i, name.c_str(), combination.pixels, 100 * combination.judgedShare(),
                    combination.shown, combination.hidden);
        EXPECT_GT(combination.judgedShare(), 0.97) << name;
        // With no culling the top and bottom faces are always drawn, and
        // every rim runs along one of their edges, at their depth: which of
        // the two shows there is up to rasterisation, so no rim point can be
        // judged. Under culling, some faces are away and the rims are judged.
        if (settings.culling != Culling::None) {
            EXPECT_GT(combination.shown, 5000 * combination.frames / 240) << name;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("settings sweep, %s renderer: %ld frames in %.1f s\n", settingName(renderer), frames, seconds);
}

// Coloured by sides: under every combination of settings (a third of them
// with the right face flipped too), each face in the colour of the side it
// shows, the rims green; twelve angles a turn (one under a sweep stride).
TEST_P(RendererSweep, ColouredBySidesEveryCombinationMatchesTheModel)
{
    const Renderer renderer = GetParam();
    long frames = 0;
    for (int i = 0; i < settingsCombinations; ++i) {
        Settings settings = settingsCombination(i);
        settings.colour = ColourBy::Sides;
        settings.flip = i % 3 == 0 ? unsigned{flipRight} : 0u;
        Tally tally;
        for (int step = 0; step < 12; ++step) {
            if (sweepStride() > 1 && step != i % 12) {
                continue;
            }
            if (!checkFrame({400, 400}, 30.0f * static_cast<float>(step) + 7.5f, settings, renderer, &tally)) {
                return;
            }
        }
        frames += tally.frames;
        EXPECT_GT(tally.judgedShare(), 0.97) << describeChanges(settings);
    }
    std::printf("coloured by sides, %s renderer: %ld frames\n", settingName(renderer), frames);
}

// Faces turned inside out: each one alone and all four, in both
// projections, with culling back and none, under each depth order; a turn
// at 3 degree steps at 400 x 400.
TEST_P(RendererSweep, EveryFlipMatchesTheModelOverATurn)
{
    const Renderer renderer = GetParam();
    const auto start = std::chrono::steady_clock::now();
    long frames = 0;
    int combination = 0;
    for (const unsigned flip :
         {unsigned{flipTop}, unsigned{flipBottom}, unsigned{flipFront}, unsigned{flipRight}, 15u}) {
        for (const Projection projection : {Projection::Ortho, Projection::Perspective}) {
            for (const Culling culling : {Culling::Back, nextSetting(Culling::Front)}) {
                for (const DepthOrder depth : {DepthOrder::Reversed, DepthOrder::Usual, DepthOrder::Off}) {
                    Settings settings;
                    settings.flip = flip;
                    settings.projection = projection;
                    settings.culling = culling;
                    settings.depth = depth;
                    Tally tally;
                    const int first = combination++ % sweepStride();
                    for (int step = first; step < 120; step += sweepStride()) {
                        if (!checkFrame({400, 400}, 3.0f * static_cast<float>(step), settings, renderer, &tally)) {
                            return;
                        }
                    }
                    frames += tally.frames;
                    EXPECT_GT(tally.judgedShare(), 0.97) << describeChanges(settings);
                }
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("flip sweep, %s renderer: %ld frames in %.1f s\n", settingName(renderer), frames, seconds);
}

// The box in a mirror, under each rule: under every combination of settings
// (a third of them with the right face flipped, a fourth coloured by sides)
// at four angles a turn, and the rule decides whether the inner sides still
// show. The model mirrors the box's planes and knows the rule.
TEST_P(RendererSweep, TheMirroredBoxMatchesTheModelUnderEitherRule)
{
    const Renderer renderer = GetParam();
    long frames = 0;
    for (const MirrorRule rule : {MirrorRule::Gltf, MirrorRule::Ignore}) {
        for (int i = 0; i < settingsCombinations; ++i) {
            Settings settings = settingsCombination(i);
            settings.mirror = Mirror::X;
            settings.mirrorRule = rule;
            settings.flip = i % 3 == 0 ? unsigned{flipRight} : 0u;
            settings.colour = i % 4 == 1 ? ColourBy::Sides : ColourBy::Faces;
            Tally tally;
            for (int step = 0; step < 4; ++step) {
                const float angle = 90.0f * static_cast<float>(step) + 2.5f * static_cast<float>(i % 36) + 1.25f;
                if (!checkFrame({400, 400}, angle, settings, renderer, &tally)) {
                    return;
                }
            }
            frames += tally.frames;
            EXPECT_GT(tally.judgedShare(), 0.97) << describeChanges(settings);
        }
    }
    std::printf("mirror sweep, %s renderer: %ld frames\n", settingName(renderer), frames);
}

INSTANTIATE_TEST_SUITE_P(Renderers, RendererSweep, ::testing::Values(Renderer::Fixed, Renderer::Shader),
                         [](const ::testing::TestParamInfo<Renderer>& info) {
                             return info.param == Renderer::Fixed ? "Fixed" : "Shader";
                         });

// The two renderers frame by frame over the settings sweep: a difference
// the model cannot judge (on an edge, under a rim) still shows here. Each
// differing pixel is reported with where it lies in the model's classes.
TEST(RendererComparison, ShaderFramesAreTheFixedFramesPixelForPixel)
{
    const Shape shapes[] = {{400, 400}, {517, 333}};
    // Per projection: the orthographic view first.
    struct Count {
        long frames = 0, pixels = 0, differing = 0, differingFrames = 0, onEdges = 0, rimPixels = 0, oneLevel = 0;
    };
    Count counts[2];
    std::vector<std::string> examples[2];
    for (int i = 0; i < settingsCombinations; ++i) {
        const Settings settings = settingsCombination(i);
        const auto p = static_cast<std::size_t>(settings.projection);
        Count& count = counts[p];
        for (const Shape& s : shapes) {
            for (int step = i % sweepStride(); step < 120; step += sweepStride()) {
                const float angle = 3.0f * static_cast<float>(step);
                const Image fixed = renderFrame(s.width, s.height, angle, settings, Renderer::Fixed);
                const Image shader = renderFrame(s.width, s.height, angle, settings, Renderer::Shader);
                ++count.frames;
                count.pixels += static_cast<long>(s.width) * s.height;
                long here = 0;
                model::Prediction expected;
                for (int y = 0; y < s.height; ++y) {
                    for (int x = 0; x < s.width; ++x) {
                        const std::uint8_t* a = fixed.at(x, y);
                        const std::uint8_t* b = shader.at(x, y);
                        if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
                            continue;
                        }
                        if (here++ == 0) {
                            expected = model::predict(s.width, s.height, angle, settings);
                        }
                        const auto isRim = [](const std::uint8_t* c) {
                            return c[0] == 0 && c[1] == 255 && c[2] == 0;
                        };
                        const auto level = [&](int c) {
                            return std::abs(int(a[c]) - int(b[c]));
                        };
                        if (expected.at(x, y) == model::edgeBand) {
                            ++count.onEdges;
                        } else if (isRim(a) || isRim(b)) {
                            ++count.rimPixels;
                        } else if (level(0) <= 1 && level(1) <= 1 && level(2) <= 1) {
                            ++count.oneLevel;
                        }
                        if (examples[p].size() < 8) {
                            char text[200];
                            std::snprintf(
                                text, sizeof text,
                                "%dx%d at %g deg (%s): pixel (%d, %d) fixed (%d, %d, %d), shader (%d, %d, %d)", s.width,
                                s.height, static_cast<double>(angle), describeChanges(settings).c_str(), x, y, a[0],
                                a[1], a[2], b[0], b[1], b[2]);
                            examples[p].emplace_back(text);
                        }
                    }
                }
                count.differing += here;
                count.differingFrames += here > 0 ? 1 : 0;
            }
        }
    }
    for (std::size_t p = 0; p < 2; ++p) {
        const Count& c = counts[p];
        std::printf("renderers compared, %s: %ld frames, %ld pixels; %ld pixels differ in %ld frames: %ld in the "
                    "model's edge band, %ld more where a rim pixel lies one way or the other, %ld more by one colour "
                    "level of the smooth gradient\n",
                    settingName(static_cast<Projection>(p)), c.frames, c.pixels, c.differing, c.differingFrames,
                    c.onEdges, c.rimPixels, c.oneLevel);
        for (const std::string& e : examples[p]) {
            std::printf("  %s\n", e.c_str());
        }
        const std::string first = examples[p].empty() ? "" : examples[p].front();
        const std::string where = std::string(settingName(static_cast<Projection>(p))) + ": ";
        // Both draw the same triangles with the same rasteriser, from
        // vertices transformed in a different order of float operations:
        // what may differ is an edge pixel, a one-pixel line step that falls
        // the other way, and a gradient value that rounds the other way.
        // Anything else (a face's colour, a culled face, a hidden rim shown)
        // is a real difference.
        EXPECT_EQ(c.differing, c.onEdges + c.rimPixels + c.oneLevel)
            << where << "pixels differ in another way; first: " << first;
        if (p == 0) {
            EXPECT_LT(c.differing, c.pixels / 100000)
                << where << "more than 1 pixel in 100000 differs; first: " << first;
        } else {
            // In perspective both interpolate the gradient perspective-
            // correctly, each rounding its own division by w: one level
            // either way over much of the right face is rounding, and is
            // left out of the count. A face turning in or out is drawn as a
            // sliver a pixel or two wide for longer than in the orthographic
            // view, so more edge pixels fall the other way (about 3 in 10000
            // here).
            EXPECT_LT(c.differing - c.oneLevel, c.pixels / 1000)
                << where << "more than 1 pixel in 1000 differs off the gradient; first: " << first;
        }
    }
    RecordProperty("differing_pixels", std::to_string(counts[0].differing + counts[1].differing));
}

// The faces filled over a turn, and where they switch, worked out from the
// model alone: a check of the model against the geometry of the turn.
TEST(SweepTest, TheModelFillsTheFacesOfTheTurnTable)
{
    struct Span {
        double to;
        const char* faces;
    };
    const Span table[] = {{42.41, "top+right"},  {120, "bottom+right"}, {162.41, "bottom+front+right"},
                          {240, "bottom+front"}, {282.41, "top+front"}, {360, "top"}};
    std::string previous = model::describe(model::facesFilled(0.005));
    std::size_t span = 0;
    for (double a = 0.005; a < 360; a += 0.01) {
        const std::string now = model::describe(model::facesFilled(a));
        if (now != previous) {
            ASSERT_LT(span, std::size(table) - 1) << "an extra switch at " << a << " deg";
            EXPECT_NEAR(a, table[span].to, 0.02) << previous << " -> " << now;
            ++span;
        }
        EXPECT_EQ(now, table[span].faces) << "at " << a << " deg";
        previous = now;
    }
    EXPECT_EQ(span, std::size(table) - 1);
}

} // namespace
