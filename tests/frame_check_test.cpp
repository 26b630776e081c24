// The comparison itself, on small made-up frames: it must judge, and it must
// never read outside the picture it is given.
#include <gtest/gtest.h>

#include "frame_check.h"
#include "frame_model.h"
#include "image.h"

namespace {

// A frame painted exactly as the model predicts: faces, background, and
// the rims green where they must show and the face's colour where hidden;
// the rest of the edge band left black.
Image paintedFrom(const model::Prediction& p)
{
    Image image(p.width, p.height);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::int8_t cls = p.at(x, y);
            if (cls >= 0) {
                const model::Rgb8 c = model::faces[cls].colour;
                std::uint8_t* px = image.at(x, y);
                px[0] = c.r;
                px[1] = c.g;
                px[2] = c.b;
            }
        }
    }
    for (const model::RimSample& s : p.samples) {
        const model::Rgb8 c = s.mustShow ? model::rimGreen : model::faces[s.face].colour;
        const int r = s.mustShow ? 0 : 1;
        for (int y = static_cast<int>(s.y) - r; y <= static_cast<int>(s.y) + r; ++y) {
            for (int x = static_cast<int>(s.x) - r; x <= static_cast<int>(s.x) + r; ++x) {
                std::uint8_t* px = image.at(x, y);
                px[0] = c.r;
                px[1] = c.g;
                px[2] = c.b;
            }
        }
    }
    return image;
}

TEST(FrameCheckTest, AFrameOfAnotherSizeFailsNamingBothSizes)
{
    const model::Prediction expected = model::predict(120, 90, 30);
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{119, 90}, Case{120, 89}, Case{90, 120}, Case{240, 180}, Case{1, 1}, Case{0, 0}}) {
        const Image actual(c.width, c.height);
        const Comparison result = compareFrame(expected, actual);
        EXPECT_FALSE(result.ok()) << c.width << "x" << c.height;
        EXPECT_NE(result.firstProblem.find(std::to_string(c.width) + "x" + std::to_string(c.height)), std::string::npos)
            << result.firstProblem;
        EXPECT_NE(result.firstProblem.find("120x90"), std::string::npos) << result.firstProblem;
    }
}

TEST(FrameCheckTest, OneWrongPixelIsFoundAndNamed)
{
    const model::Prediction expected = model::predict(120, 90, 30);
    Image actual = paintedFrom(expected);
    const Comparison clean = compareFrame(expected, actual);
    ASSERT_TRUE(clean.ok()) << clean.firstProblem;
    ASSERT_GT(clean.samplesChecked, 0);
    // A background pixel in a corner, turned blue.
    actual.at(3, 4)[2] = 255;
    const Comparison c = compareFrame(expected, actual);
    EXPECT_EQ(c.pixelsWrong, 1);
    EXPECT_NE(c.firstProblem.find("pixel (3, 4)"), std::string::npos) << c.firstProblem;
}

} // namespace
