// Frames drawn by the real drawScene on a real OpenGL context, probed at
// points that are worked out from the box's geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame_model.h"
#include "offscreen.h"
#include "probe.h"

namespace {

using model::Rgb8;
using model::Vec3;

// Draws frames through renderFrame and compares chosen pixels with colours and positions worked
// out from the box's geometry. Most tests walk a list of window shapes and angles, send model
// points through project to find their pixels, and read those pixels back from the frame. Two
// tests also ask the software model: faceAt tells which face lies behind a rim point, and predict
// classes the pixels of a whole frame. The pixel scans add a failure for the first bad pixel only
// and then check the total, so a broken frame does not flood the log.
struct Shape {
    int width, height;
};
// Square, wide and tall, so that each side gets to be the shorter one. The shorter side is 400
// pixels in all three, which puts 50 units across 400 pixels: 8 pixels per unit.
const Shape shapes[] = {{400, 400}, {800, 400}, {400, 800}};

std::string where(const Shape& s, double angle)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height) + " at " + std::to_string(angle) + " deg";
}

// Which faces show their inside, by hand from the geometry of the turn.
struct FilledCase {
    double angle;
    bool top, bottom, front, right;
};
// A face is filled while its inward normal has a positive z in eye space. At 0 degrees that z is
// 0.5 for the top, -0.87 for the front and 0 for the right face, which is edge-on and so not
// filled. At 90 degrees it is about 0.62 for the bottom and 0.67 for the right face, and negative
// for the other two.
const FilledCase filledCases[] = {
    {0, true, false, false, false},   {30, true, false, false, true},  {90, false, true, false, true},
    {150, false, true, true, true},   {180, false, true, true, false}, {270, true, false, true, false},
    {330, true, false, false, false},
};

TEST(FrameTest, EachFaceShowsExactlyWhileItsInsideFacesTheViewer)
{
    // Kept in the order of model::Face, because one index f picks the centre, the expected flag
    // and the name and colour.
    const Vec3 centres[model::FaceCount] = {{0, 10, 0}, {0, -10, 0}, {0, 0, 10}, {10, 0, 0}};
    for (const Shape& s : shapes) {
        for (const FilledCase& c : filledCases) {
            const Image frame = renderFrame(s.width, s.height, static_cast<float>(c.angle));
            EXPECT_EQ(glErrors(), "") << where(s, c.angle);
            const bool filled[model::FaceCount] = {c.top, c.bottom, c.front, c.right};
            for (int f = 0; f < model::FaceCount; ++f) {
                const Vec3 p = project(centres[f], c.angle, s.width, s.height);
                const std::uint8_t* found = frame.at(static_cast<int>(p.x), static_cast<int>(p.y));
                const Rgb8 colour = model::faces[f].colour;
                // The box is convex, so the faces that turn their inside to the viewer do not
                // overlap on the screen. The centre of a filled face must therefore show that
                // face's own colour.
                if (filled[f]) {
                    EXPECT_TRUE(sameColour(found, colour))
                        << where(s, c.angle) << ": centre of the " << model::faces[f].name << " face at pixel ("
                        << static_cast<int>(p.x) << ", " << static_cast<int>(p.y) << ") expected " << colourText(colour)
                        << ", found " << colourText(found);
                } else {
                    // Only the face's own colour is ruled out here, since another face or the
                    // background may rightly show at this point.
                    EXPECT_FALSE(sameColour(found, colour))
                        << where(s, c.angle) << ": the " << model::faces[f].name
                        << " face turns its outside to the viewer and must be culled, yet its colour is at ("
                        << static_cast<int>(p.x) << ", " << static_cast<int>(p.y) << ")";
                }
            }
        }
    }
}

TEST(FrameTest, AtRestOnlyTheTopIsFilledAndTheBottomRimShowsWholeBelowIt)
{
    for (const Shape& s : shapes) {
        const Image frame = renderFrame(s.width, s.height, 0.0f);
        EXPECT_EQ(glErrors(), "");

        // Only blue, rim green and black anywhere in the frame.
        int stray = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const std::uint8_t* p = frame.at(x, y);
                // The front face is culled at rest, so green in this frame can come only from the
                // rims.
                if (!sameColour(p, model::faces[model::Top].colour) && !sameColour(p, model::rimGreen) &&
                    !sameColour(p, model::black)) {
                    if (stray++ == 0) {
                        ADD_FAILURE() << where(s, 0) << ": pixel (" << x << ", " << y << ") is " << colourText(p)
                                      << "; only blue, green and black expected";
                    }
                }
            }
        }
        EXPECT_EQ(stray, 0) << where(s, 0) << ": pixels of another colour";

        // Down the middle of the window, in eye units: the blue face spans
        // y = 3.66 .. 13.66; below it a black band, then the two long sides
        // of the bottom rim at y = -3.66 and -13.66.
        struct Probe {
            double y;
            Rgb8 colour;
            int radius; // 0: that exact pixel; 1: somewhere in the 3x3 around it
        };
        // The tilt takes a model point with x = 0 to eye y = y cos 30 + z sin 30. For the bottom
        // rim, y = -10 gives -k = -8.66 and z = +10 or -10 adds or takes 5, hence 5 - k = -3.66
        // and -5 - k = -13.66.
        const double k = 5 * std::sqrt(3.0);
        const Probe column[] = {
            {20, model::black, 0},
            {13.66 - 1.5, model::faces[model::Top].colour, 0},
            {8.66, model::faces[model::Top].colour, 0},
            {3.66 + 1.0, model::faces[model::Top].colour, 0},
            {2.5, model::black, 0},
            {0, model::black, 0},
            {-2.5, model::black, 0},
            {5 - k, model::rimGreen, 1},
            {-8.66, model::black, 0},
            {-5 - k, model::rimGreen, 1},
            {-17, model::black, 0},
        };
        // Pixels per eye unit, set by the shorter side. The probe at y = -8.66 in a 400 pixel high
        // window falls at 200 - 69.28 = 130.72, so row 130.
        const double unit = s.height < s.width ? s.height / 50.0 : s.width / 50.0;
        for (const Probe& p : column) {
            const double x = s.width / 2.0 + 0.5;
            const double y = s.height / 2.0 + p.y * unit;
            // A rim is a thin line that may be rasterised one pixel beside its computed place, so
            // it gets a 3x3 search. Faces and black bands are probed well away from their edges
            // and must match exactly.
            const bool ok = p.radius == 0 ? sameColour(frame.at(static_cast<int>(x), static_cast<int>(y)), p.colour)
                                          : anyNear(frame, x, y, 1, p.colour);
            EXPECT_TRUE(ok) << where(s, 0) << ": at eye y = " << p.y << " (pixel " << static_cast<int>(x) << ", "
                            << static_cast<int>(y) << ") expected " << colourText(p.colour) << ", found "
                            << colourText(frame.at(static_cast<int>(x), static_cast<int>(y)));
        }

        // The bottom rim is whole: green within a pixel all along its four sides.
        const Vec3 corners[4] = {{-10, -10, -10}, {10, -10, -10}, {10, -10, 10}, {-10, -10, 10}};
        for (int side = 0; side < 4; ++side) {
            const Vec3 a = project(corners[side], 0, s.width, s.height);
            const Vec3 b = project(corners[(side + 1) % 4], 0, s.width, s.height);
            // 1/64 is exact in binary, so t reaches 1.0 and the end corner is tested too. The
            // longest side is 20 units, or 160 pixels, which puts samples 2.5 pixels apart, closer
            // than the 3x3 search is wide.
            for (double t = 0; t <= 1.0; t += 1.0 / 64) {
                const double x = a.x + t * (b.x - a.x);
                const double y = a.y + t * (b.y - a.y);
                EXPECT_TRUE(anyNear(frame, x, y, 1, model::rimGreen))
                    << where(s, 0) << ": bottom rim side " << side << " is broken near pixel (" << x << ", " << y
                    << ")";
            }
        }
    }
}

// A rim edge near the viewer with a filled face behind it along its whole
// length loses to the farther face.
struct HiddenCase {
    double angle;
    Vec3 a, b;
    const char* name;
};
// These edges lie on the viewer's side of the box. At 90 degrees the middle of the first, (0, 10,
// 10), turns to an eye z of about +10.3, in front of the box's centre, while the bottom and right
// faces are filled behind it.
const HiddenCase hiddenCases[] = {
    {90, {-10, 10, 10}, {10, 10, 10}, "top edge at z = +10"},
    {135, {-10, 10, -10}, {10, 10, -10}, "top edge at z = -10"},
    {180, {10, 10, -10}, {10, 10, 10}, "top edge at x = +10"},
};

TEST(FrameTest, NearRimEdgesAreHiddenByTheFartherFaceBehindThem)
{
    for (const Shape& s : shapes) {
        for (const HiddenCase& c : hiddenCases) {
            const Image frame = renderFrame(s.width, s.height, static_cast<float>(c.angle));
            const Vec3 a = project(c.a, c.angle, s.width, s.height);
            const Vec3 b = project(c.b, c.angle, s.width, s.height);
            int checked = 0;
            // Starts and stops short of the corners, where other rim edges meet this one and could
            // show green of their own.
            for (double t = 0.02; t < 0.99; t += 0.02) {
                const double x = a.x + t * (b.x - a.x);
                const double y = a.y + t * (b.y - a.y);
                // Where the face behind is the green front face, a hidden
                // rim looks the same as a shown one: judge only elsewhere.
                const int behind = model::faceAt(x, y, s.width, s.height, c.angle, 3.0);
                // The margin of 3 pixels given to faceAt keeps the 3x3 search below inside the
                // face, away from green rims along its border.
                if (behind < 0 || behind == model::Front) {
                    continue;
                }
                ++checked;
                EXPECT_FALSE(anyNear(frame, x, y, 1, model::rimGreen))
                    << where(s, c.angle) << ": the " << c.name << " shows near pixel (" << x << ", " << y
                    << "); a filled face lies behind it and must win";
            }
            // Without this count the test would pass with nothing checked if every sample were
            // skipped.
            EXPECT_GE(checked, 5) << where(s, c.angle) << ": too little of the " << c.name << " lies over a face";
        }
    }
}

TEST(FrameTest, TheRightFaceIsOneFlatMagenta)
{
    for (double angle : {20.0, 90.0, 150.0}) {
        const model::Prediction expected = model::predict(400, 400, angle);
        const Image frame = renderFrame(400, 400, static_cast<float>(angle));
        int inside = 0;
        int wrong = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 400; ++x) {
                // Pixels too close to an edge or rim are classed edgeBand, not Right, so they are
                // left out and only the clear interior is judged.
                if (expected.at(x, y) != model::Right) {
                    continue;
                }
                ++inside;
                const std::uint8_t* p = frame.at(x, y);
                // Compares the bytes directly, so even a one-step drift towards another corner's
                // colour counts as wrong.
                if (p[0] != 255 || p[1] != 0 || p[2] != 255) {
                    if (wrong++ == 0) {
                        ADD_FAILURE() << "at " << angle << " deg pixel (" << x << ", " << y << ") of the right face is "
                                      << colourText(p) << ", expected (255, 0, 255)";
                    }
                }
            }
        }
        // Guards against an empty pass: if the model placed hardly any of the right face in view,
        // wrong would stay 0 without proving anything.
        EXPECT_GT(inside, 1000) << "the right face should be well in view at " << angle << " deg";
        EXPECT_EQ(wrong, 0) << "at " << angle << " deg";
    }
}

TEST(FrameTest, EverythingBeyondTheBoxIsBlack)
{
    // No corner of the box is farther than 10 * sqrt(3) units from its centre.
    const double reach = 10 * std::sqrt(3.0) + 0.5;
    for (const Shape& s : shapes) {
        for (double angle : {0.0, 45.0, 123.25, 300.0}) {
            const Image frame = renderFrame(s.width, s.height, static_cast<float>(angle));
            EXPECT_EQ(glErrors(), "");
            const double unit = std::min(s.width, s.height) / 50.0;
            int wrong = 0;
            for (int y = 0; y < frame.height; ++y) {
                for (int x = 0; x < frame.width; ++x) {
                    // Takes the pixel's centre back to eye units. The 0.5 added to reach leaves 4
                    // pixels at this scale for lines drawn slightly outside the outermost corners.
                    const double ex = (x + 0.5 - s.width / 2.0) / unit;
                    const double ey = (y + 0.5 - s.height / 2.0) / unit;
                    // The order of the conditions matters: wrong++ runs only for a pixel that is
                    // both outside the reach and not black, so it counts all such pixels while the
                    // message is written for the first.
                    if (std::hypot(ex, ey) > reach && !sameColour(frame.at(x, y), model::black) && wrong++ == 0) {
                        ADD_FAILURE() << where(s, angle) << ": pixel (" << x << ", " << y << ") outside the box is "
                                      << colourText(frame.at(x, y));
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << where(s, angle);
        }
    }
}

} // namespace
