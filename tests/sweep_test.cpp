// Every frame the clock can produce in one turn, at several window shapes,
// drawn by the real drawScene and compared with the independent model; and
// a turn under every combination of the drawing settings.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "frame_check.h"
#include "frame_model.h"
#include "offscreen.h"

namespace {

struct Shape {
    int width, height;
};

std::string saveFailure(const Shape& s, float angle, const model::Prediction& expected, const Image& actual)
{
    std::string settings = describeChanges(expected.settings);
    for (char& c : settings) {
        c = (c == ' ' || c == ',') ? '-' : c;
    }
    const std::string stem = std::string(QUELVOR_FAILURE_DIR) + "/sweep-" + std::to_string(s.width) + "x" +
                             std::to_string(s.height) + "-" + std::to_string(angle) +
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
bool checkFrame(const Shape& s, float angle, const Settings& settings, Tally* tally)
{
    const Image actual = renderFrame(s.width, s.height, angle, settings);
    const std::string errors = glErrors();
    const model::Prediction expected = model::predict(s.width, s.height, angle, settings);
    const Comparison c = compareFrame(expected, actual);
    tally->add(expected, c);
    const std::string changes = describeChanges(settings);
    const std::string where = std::to_string(s.width) + "x" + std::to_string(s.height) + " at " +
                              std::to_string(angle) + " deg" + (changes.empty() ? "" : ", " + changes);
    if (!errors.empty()) {
        ADD_FAILURE() << where << ": GL error " << errors;
        return false;
    }
    if (!c.ok()) {
        ADD_FAILURE() << where << " (" << model::describe(expected.filled) << " drawn): " << c.pixelsWrong << " of "
                      << c.pixelsChecked << " pixels and " << c.samplesWrong << " of " << c.samplesChecked
                      << " rim samples differ from the model; first: " << c.firstProblem
                      << "\nPictures of this frame:" << saveFailure(s, angle, expected, actual);
        return false;
    }
    return true;
}

TEST(SweepTest, EveryFrameOfATurnMatchesTheModelAtEveryShape)
{
    // Square, wide and tall at whole ratios, and both ways at fractional ones.
    const Shape shapes[] = {{400, 400}, {800, 400}, {400, 800}, {333, 517}, {517, 333}};
    const auto start = std::chrono::steady_clock::now();
    Tally all;
    for (const Shape& s : shapes) {
        Tally shape;
        for (int tick = 0; tick < 1440; ++tick) {
            // The angles the clock produces: multiples of 0.25 below 360.
            const float angle = 0.25f * static_cast<float>(tick);
            if (!checkFrame(s, angle, Settings(), &shape)) {
                return;
            }
        }
        std::printf("sweep %dx%d: %.1f%% of pixels judged, %ld rim samples judged shown and %ld hidden\n", s.width,
                    s.height, 100 * shape.judgedShare(), shape.shown, shape.hidden);
        // A model that judged next to nothing would pass any frame.
        EXPECT_GT(shape.judgedShare(), 0.97) << s.width << "x" << s.height;
        EXPECT_GT(shape.shown, 40000) << s.width << "x" << s.height;
        EXPECT_GT(shape.hidden, 10000) << s.width << "x" << s.height;
        all.frames += shape.frames;
        all.pixels += shape.pixels;
        all.shown += shape.shown;
        all.hidden += shape.hidden;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("sweep: %ld frames, %ld pixels and %ld rim samples checked in %.1f s\n", all.frames, all.pixels,
                all.shown + all.hidden, seconds);
    RecordProperty("frames", static_cast<int>(all.frames));
    RecordProperty("pixels", std::to_string(all.pixels));
    RecordProperty("samples", static_cast<int>(all.shown + all.hidden));
}

TEST(SettingsSweepTest, EveryCombinationOfSettingsMatchesTheModelOverATurn)
{
    const Shape shapes[] = {{400, 400}, {517, 333}};
    const auto start = std::chrono::steady_clock::now();
    long frames = 0;
    for (int i = 0; i < settingsCombinations; ++i) {
        const Settings settings = settingsCombination(i);
        Tally combination;
        for (const Shape& s : shapes) {
            for (int step = 0; step < 120; ++step) {
                if (!checkFrame(s, 3.0f * static_cast<float>(step), settings, &combination)) {
                    return;
                }
            }
        }
        frames += combination.frames;
        const std::string name = i == 0 ? "the demo's settings" : describeChanges(settings);
        std::printf("settings %2d (%s): %ld pixels (%.1f%%), %ld rim samples shown, %ld hidden\n", i, name.c_str(),
                    combination.pixels, 100 * combination.judgedShare(), combination.shown, combination.hidden);
        EXPECT_GT(combination.judgedShare(), 0.97) << name;
        // With no culling the top and bottom faces are always drawn, and
        // every rim runs along one of their edges, at their depth: which of
        // the two shows there is up to rasterisation, so no rim point can be
        // judged. Under culling, some faces are away and the rims are judged.
        if (settings.culling != Culling::None) {
            EXPECT_GT(combination.shown, 5000) << name;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("settings sweep: %ld frames in %.1f s\n", frames, seconds);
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
