// Every frame the clock can produce in one turn, at several window shapes,
// drawn by the real drawScene and compared with the independent model.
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
    const std::string stem = std::string(QUELVOR_FAILURE_DIR) + "/sweep-" + std::to_string(s.width) + "x" +
                             std::to_string(s.height) + "-" + std::to_string(angle);
    std::string error, report;
    const std::pair<std::string, Image> pictures[] = {{stem + "-expected.png", expectedPicture(expected)},
                                                      {stem + "-actual.png", actual},
                                                      {stem + "-difference.png", differencePicture(expected, actual)}};
    for (const auto& [path, picture] : pictures) {
        report += writePng(picture, path, &error) ? "\n  " + path : "\n  (" + error + ")";
    }
    return report;
}

TEST(SweepTest, EveryFrameOfATurnMatchesTheModelAtEveryShape)
{
    const Shape shapes[] = {{400, 400}, {800, 400}, {400, 800}, {333, 517}};
    const auto start = std::chrono::steady_clock::now();
    long frames = 0, pixels = 0, samples = 0;
    for (const Shape& s : shapes) {
        for (int tick = 0; tick < 1440; ++tick) {
            // The angles the clock produces: multiples of 0.25 below 360.
            const float angle = 0.25f * static_cast<float>(tick);
            const Image actual = renderFrame(s.width, s.height, angle);
            const std::string errors = glErrors();
            const model::Prediction expected = model::predict(s.width, s.height, angle);
            const Comparison c = compareFrame(expected, actual);
            ++frames;
            pixels += c.pixelsChecked;
            samples += c.samplesChecked;
            ASSERT_EQ(errors, "") << s.width << "x" << s.height << " at " << angle << " deg";
            if (!c.ok()) {
                FAIL() << s.width << "x" << s.height << " at " << angle << " deg (" << model::describe(expected.filled)
                       << " expected): " << c.pixelsWrong << " of " << c.pixelsChecked << " pixels and "
                       << c.samplesWrong << " of " << c.samplesChecked
                       << " rim samples differ from the model; first: " << c.firstProblem
                       << "\nPictures of this frame:" << saveFailure(s, angle, expected, actual);
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("sweep: %ld frames, %ld pixels and %ld rim samples checked in %.1f s\n", frames, pixels, samples,
                seconds);
    RecordProperty("frames", static_cast<int>(frames));
    RecordProperty("pixels", std::to_string(pixels));
    RecordProperty("samples", static_cast<int>(samples));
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
