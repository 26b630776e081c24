#include "frame_check.h"

#include <cmath>

#include "probe.h"

namespace {

model::Rgb8 colourOf(std::int8_t cls)
{
    return cls >= 0 ? model::faces[cls].colour : model::black;
}

std::string describePixel(std::int8_t cls)
{
    return cls >= 0 ? std::string(model::faces[cls].name) + " face" : "background";
}

// Checks one rim sample; on failure says why.
bool sampleHolds(const model::RimSample& s, const Image& actual, std::string* why)
{
    const int cx = static_cast<int>(std::floor(s.x));
    const int cy = static_cast<int>(std::floor(s.y));
    if (s.mustShow) {
        if (anyNear(actual, s.x, s.y, 1, model::rimGreen)) {
            return true;
        }
        *why = "rim edge " + std::to_string(s.rimEdge) + " should show green near (" + std::to_string(cx) + ", " +
               std::to_string(cy) + ") but is " + colourText(actual.at(cx, cy)) + " there";
        return false;
    }
    const model::Rgb8 face = model::faces[s.face].colour;
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x) {
            if (!sameColour(actual.at(x, y), face)) {
                *why = "rim edge " + std::to_string(s.rimEdge) + " should be hidden by the farther " +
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
    Comparison c;
    if (actual.width != expected.width || actual.height != expected.height ||
        actual.rgb.size() != static_cast<std::size_t>(actual.width) * actual.height * 3) {
        c.pixelsWrong = 1;
        c.firstProblem = "the frame is " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                         " but the model predicts " + std::to_string(expected.width) + "x" +
                         std::to_string(expected.height);
        return c;
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::int8_t cls = expected.at(x, y);
            if (cls == model::edgeBand) {
                continue;
            }
            ++c.pixelsChecked;
            const std::uint8_t* p = actual.at(x, y);
            if (!sameColour(p, colourOf(cls))) {
                if (c.pixelsWrong++ == 0) {
                    c.firstProblem = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                                     describePixel(cls) + " " + colourText(colourOf(cls)) + ", found " + colourText(p);
                }
            }
        }
    }
    for (const model::RimSample& s : expected.samples) {
        ++c.samplesChecked;
        std::string why;
        if (!sampleHolds(s, actual, &why) && c.samplesWrong++ == 0 && c.firstProblem.empty()) {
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
            const model::Rgb8 c = cls == model::edgeBand ? model::Rgb8{128, 128, 128} : colourOf(cls);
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
    for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
        picture.rgb[i] = static_cast<std::uint8_t>(actual.rgb[i] / 4);
    }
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
            if (cls != model::edgeBand && !sameColour(actual.at(x, y), colourOf(cls))) {
                mark(x, y);
            }
        }
    }
    for (const model::RimSample& s : expected.samples) {
        std::string why;
        if (!sampleHolds(s, actual, &why)) {
            mark(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
        }
    }
    return picture;
}
