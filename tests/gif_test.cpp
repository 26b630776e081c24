// Animated GIFs written from real frames, decoded again with giflib.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame_check.h"
#include "frame_model.h"
#include "gif.h"
#include "offscreen.h"
#include "temp_dir.h"

namespace {

std::vector<Image> turn(int width, int height, float step, const Settings& settings = Settings())
{
    std::vector<Image> frames;
    for (float a = 0; a < 360; a += step) {
        frames.push_back(renderFrame(width, height, a, settings));
    }
    return frames;
}

// Returns an empty string on success and the error's text otherwise, so a test can compare with ""
// and see the reason when it fails. There must be at least one frame, since frames[0] gives the
// size.
std::string write(const std::string& path, const std::vector<Image>& frames, bool changedRectangles)
{
    GifPalette palette;
    for (const Image& f : frames) {
        palette.count(f);
    }
    // The colours of all the frames are counted before the writer gets the palette, because one
    // palette serves the whole animation.
    palette.finish();
    std::string error;
    auto gif = GifWriter::open(path, frames[0].width, frames[0].height, palette, 40, changedRectangles, &error);
    if (!gif) {
        return error;
    }
    for (const Image& f : frames) {
        if (!gif->add(f, &error)) {
            return error;
        }
    }
    // Closing can fail as well, so its result decides what is returned.
    return gif->close(&error) ? "" : error;
}

TEST(GifTest, ChangedRectanglesDecodeToTheSameFramesAsWholeOnesAndToTheFramesDrawn)
{
    const TempDir dir;
    const std::vector<Image> frames = turn(160, 120, 7.5f);
    ASSERT_EQ(write(dir / "whole.gif", frames, false), "");
    ASSERT_EQ(write(dir / "changed.gif", frames, true), "");
    DecodedGif whole, changed;
    std::string error;
    ASSERT_TRUE(readGif(dir / "whole.gif", &whole, &error)) << error;
    ASSERT_TRUE(readGif(dir / "changed.gif", &changed, &error)) << error;
    ASSERT_EQ(whole.frames.size(), frames.size());
    ASSERT_EQ(changed.frames.size(), frames.size());
    long wholeArea = 0, changedArea = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(changed.frames[i].rgb, whole.frames[i].rgb) << "frame " << i;
        // Without this, two files with the same wrong pixels would pass the comparison above.
        EXPECT_EQ(whole.frames[i].rgb, frames[i].rgb) << "frame " << i << " is not the frame drawn";
        wholeArea += whole.rectangleArea[i];
        changedArea += changed.rectangleArea[i];
    }
    // Whole frames cover 48 * 160 * 120 = 921600 pixels in all.
    EXPECT_EQ(wholeArea, static_cast<long>(frames.size()) * 160 * 120);
    // Shows that the option has an effect: equal pixels alone would also pass if it were ignored.
    EXPECT_LT(changedArea, wholeArea);
}

// More than 256 colours: the most frequent are kept, faces and background
// among them; the gradient's other levels move to the nearest kept colour.
TEST(GifTest, SmoothShadingKeepsEveryFlatColourExactAndMovesOnlyGradientPixelsALittle)
{
    const TempDir dir;
    Settings smooth;
    smooth.shading = Shading::Smooth;
    const std::vector<Image> frames = turn(300, 300, 2.0f, smooth);
    GifPalette palette;
    for (const Image& f : frames) {
        palette.count(f);
    }
    // A second palette, counted from the same frames as the one inside write(), only to ask
    // whether the colours fitted.
    palette.finish();
    ASSERT_FALSE(palette.exact()) << "expected more than 256 colours under smooth shading";
    ASSERT_EQ(write(dir / "smooth.gif", frames, true), "");
    DecodedGif gif;
    std::string error;
    ASSERT_TRUE(readGif(dir / "smooth.gif", &gif, &error)) << error;
    ASSERT_EQ(gif.frames.size(), frames.size());
    int largestMove = 0;
    long moved = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The angle must follow turn()'s step of 2 degrees, or the prediction is of another frame.
        const model::Prediction expected = model::predict(300, 300, 2.0 * static_cast<double>(i), smooth);
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 300; ++x) {
                const std::uint8_t* drawn = frames[i].at(x, y);
                const std::uint8_t* shown = gif.frames[i].at(x, y);
                int move = 0;
                for (int c = 0; c < 3; ++c) {
                    // A pixel's move is the largest difference in one of its three channels, not
                    // their sum.
                    move = std::max(move, std::abs(drawn[c] - shown[c]));
                }
                const std::int8_t cls = expected.at(x, y);
                if (cls != model::edgeBand && cls != model::Right) {
                    ASSERT_EQ(move, 0) << "frame " << i << " pixel (" << x << ", " << y << ")";
                }
                largestMove = std::max(largestMove, move);
                moved += move > 0;
            }
        }
    }
    std::printf("smooth GIF: %ld gradient pixels moved, by at most %d levels\n", moved, largestMove);
    EXPECT_LE(largestMove, 2);
}

} // namespace
