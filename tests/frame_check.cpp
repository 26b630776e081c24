/*
 * Judges a drawn frame against the model's prediction, and paints pictures that help explain a
 * failure. compareFrame first requires equal sizes, then goes over the pixels outside the edge
 * band, then over the rim samples, and gathers counts and the first problem in a Comparison. Both
 * compareFrame and differencePicture go through matches and sampleHolds, so the tolerances live in
 * one place. The stride for sweeps of many frames is also read here, from the environment.
 */
#include "frame_check.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "probe.h"

namespace {

// The colour expected at pixel (x, y), and whether `p` has it: flat colours
// to within the one step of rounding, the smooth gradient to within two.
model::Rgb8 colourOf(const model::Prediction& e, std::int8_t cls, int x, int y)
{
    // The model works in continuous window coordinates, where a pixel's centre lies half a unit
    // in: pixel (3, 4) is asked for at (3.5, 4.5).
    return model::colourAt(e, cls, x + 0.5, y + 0.5);
}

bool matches(const model::Prediction& e, std::int8_t cls, const std::uint8_t* p, model::Rgb8 c)
{
    if (cls == model::Right && e.rightGradient) {
        return std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2;
    }
    return sameColour(p, c);
}

std::string describePixel(std::int8_t cls)
{
    return cls >= 0 ? std::string(model::faces[cls].name) + " face" : "background";
}

// Checks one rim sample; on failure says why.
bool sampleHolds(const model::Prediction& e, const model::RimSample& s, const Image& actual, std::string* why)
{
    // A sample is a point in the window; floor gives the pixel that contains it, so 57.8 falls in
    // pixel 57.
    const int cx = static_cast<int>(std::floor(s.x));
    const int cy = static_cast<int>(std::floor(s.y));
    // One green pixel nearby is enough for a shown rim, since a thin line may be rasterized a
    // pixel to either side of its ideal place.
    if (s.mustShow) {
        if (anyNear(actual, s.x, s.y, 1, model::rimGreen)) {
            return true;
        }
        *why = "rim edge " + std::to_string(s.rimEdge) + " should show green near (" + std::to_string(cx) + ", " +
               std::to_string(cy) + ") but is " + colourText(actual.at(cx, cy)) + " there";
        return false;
    }
    // A hidden rim must leave no trace, so all nine pixels have to match the face. The model keeps
    // samples at least 2 from the window's sides, so in a frame 120 wide x is at most 118 and cx +
    // 1 at most 119. Hidden samples always have a winning face, which makes s.face a valid index
    // here.
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x) {
            const auto cls = static_cast<std::int8_t>(s.face);
            const model::Rgb8 face = colourOf(e, cls, x, y);
            if (!matches(e, cls, actual.at(x, y), face)) {
                *why = "rim edge " + std::to_string(s.rimEdge) + " should be hidden by the winning " +
                       model::faces[s.face].name + " face at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): expected " + colourText(face) + ", found " + colourText(actual.at(x, y));
                return false;
            }
        }
    }
    return true;
}

} // namespace

Comparison compareFrame(const model::Prediction& expected, const Image& actual)
{
    return compareFrame(expected, actual, {});
}

Comparison compareFrame(const model::Prediction& expected, const Image& actual, const std::vector<bool>& skip)
{
    // Tells whether a rim sample is to be left out. A non-empty `skip` must hold width x height
    // entries, as it is indexed by y * width + x.
    const auto skipped = [&](double x, double y) {
        if (skip.empty() || x < 0 || y < 0 || x >= expected.width || y >= expected.height) {
            return false;
        }
        // A rim sample is judged over its 3 x 3 neighbourhood: skipped when
        // any of it may have been touched.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = static_cast<int>(std::floor(x)) + dx, py = static_cast<int>(std::floor(y)) + dy;
                if (px >= 0 && py >= 0 && px < expected.width && py < expected.height &&
                    skip[static_cast<std::size_t>(py) * static_cast<std::size_t>(expected.width) +
                         static_cast<std::size_t>(px)]) {
                    return true;
                }
            }
        }
        return false;
    };
    Comparison c;
    // This has to come before the loops, which index `actual` by the prediction's size. The single
    // wrong pixel recorded here makes ok() false, while pixelsChecked stays 0.
    if (actual.width != expected.width || actual.height != expected.height ||
        actual.rgb.size() != static_cast<std::size_t>(actual.width) * actual.height * 3) {
        c.pixelsWrong = 1;
        c.firstProblem = "the frame is " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                         " but the model predicts " + std::to_string(expected.width) + "x" +
                         std::to_string(expected.height);
        return c;
    }
    // Every class but a gradient has one colour over the frame: looked up
    // once here rather than asked of the model for each pixel.
    // (Index 0 holds the background's, index f + 1 face f's.)
    std::array<model::Rgb8, model::FaceCount + 1> flat{};
    // The position (0, 0) is arbitrary, as flat colours don't depend on it. With a gradient the
    // right face's slot holds a colour that is never used: the loop below asks colourOf instead.
    for (std::size_t k = 0; k < flat.size(); ++k) {
        flat[k] = model::colourAt(expected, static_cast<std::int8_t>(static_cast<int>(k) - 1), 0, 0);
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::int8_t cls = expected.at(x, y);
            if (cls == model::edgeBand ||
                (!skip.empty() && skip[static_cast<std::size_t>(y) * static_cast<std::size_t>(expected.width) +
                                       static_cast<std::size_t>(x)])) {
                continue;
            }
            ++c.pixelsChecked;
            const std::uint8_t* p = actual.at(x, y);
            const bool gradient = cls == model::Right && expected.rightGradient;
            const std::size_t slot = cls < 0 ? 0 : static_cast<std::size_t>(cls) + 1; // background or face
            const model::Rgb8 want = gradient ? colourOf(expected, cls, x, y) : flat[slot];
            if (!(gradient ? matches(expected, cls, p, want) : sameColour(p, want))) {
                // Every wrong pixel is counted, but only the first one, in row order, builds a
                // message.
                if (c.pixelsWrong++ == 0) {
                    c.firstProblem = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                                     describePixel(cls) + " " + colourText(want) + ", found " + colourText(p);
                }
            }
        }
    }
    for (const model::RimSample& s : expected.samples) {
        // Left-out samples enter none of the counts, so samplesChecked equals samplesShown plus
        // samplesHidden.
        if (skipped(s.x, s.y)) {
            continue;
        }
        ++c.samplesChecked;
        std::string why;
        if (s.mustShow) {
            ++c.samplesShown;
        } else {
            ++c.samplesHidden;
        }
        // The order of the conditions matters: samplesWrong grows only when the sample fails, and
        // grows even if a message is already held. After a wrong pixel, a failing sample is
        // counted but the pixel's message stays.
        if (!sampleHolds(expected, s, actual, &why) && c.samplesWrong++ == 0 && c.firstProblem.empty()) {
            c.firstProblem = why;
        }
    }
    return c;
}

Image expectedPicture(const model::Prediction& expected)
{
    Image picture(expected.width, expected.height);
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::int8_t cls = expected.at(x, y);
            const model::Rgb8 c = cls == model::edgeBand ? model::Rgb8{128, 128, 128} : colourOf(expected, cls, x, y);
            std::uint8_t* p = picture.at(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return picture;
}

Image differencePicture(const model::Prediction& expected, const Image& actual)
{
    if (actual.width != expected.width || actual.height != expected.height) {
        return expectedPicture(expected); // nothing to compare pixel by pixel
    }
    // The frame dimmed, with a red square around every wrong pixel and every
    // failing rim sample, so that even a single pixel stands out.
    Image picture(expected.width, expected.height);
    // Dimming to a quarter takes 255 down to 63, so full red stands out from anything in the
    // frame.
    for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
        picture.rgb[i] = static_cast<std::uint8_t>(actual.rgb[i] / 4);
    }
    // Paints a 5 x 5 square, clipped at the picture's sides. It writes to `picture` while the
    // checks read `actual`, so a mark can't make a neighbouring pixel look wrong.
    auto mark = [&picture](int cx, int cy) {
        for (int y = cy - 2; y <= cy + 2; ++y) {
            for (int x = cx - 2; x <= cx + 2; ++x) {
                if (x >= 0 && y >= 0 && x < picture.width && y < picture.height) {
                    std::uint8_t* p = picture.at(x, y);
                    p[0] = 255;
                    p[1] = 0;
                    p[2] = 0;
                }
            }
        }
    };
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::int8_t cls = expected.at(x, y);
            if (cls != model::edgeBand && !matches(expected, cls, actual.at(x, y), colourOf(expected, cls, x, y))) {
                mark(x, y);
            }
        }
    }
    for (const model::RimSample& s : expected.samples) {
        // sampleHolds needs somewhere to put its reason; only the verdict is used here.
        std::string why;
        if (!sampleHolds(expected, s, actual, &why)) {
            mark(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
        }
    }
    return picture;
}

int sweepStride()
{
    // A static's initializer runs once, so the environment is read and the notice printed on the
    // first call alone, however many sweeps ask.
    static const int stride = [] {
        const char* text = std::getenv("QUELVOR_SWEEP_STRIDE");
        // atoi gives 0 for text that is no number, so unset, "abc", "0" and "-3" all end as 1, and
        // "10" as 10. The result is never below 1, so a loop can step by it.
        const int n = text ? std::atoi(text) : 1;
        if (n > 1) {
            std::printf("sweeps: every %dth frame (QUELVOR_SWEEP_STRIDE=%d)\n", n, n);
        }
        return n > 1 ? n : 1;
    }();
    return stride;
}
