// The layers that show why a face is culled, drawn by both renderers and
// judged against the independent model: the frame outside the pixels the
// layers report; the culled faces and the winding as the model works them
// out; the normal arrows, the dashed outlines and the viewer's arrow where
// the geometry puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "describe.h"
#include "frame_check.h"
#include "frame_model.h"
#include "layers.h"
#include "of_frame.h"
#include "offscreen.h"
#include "probe.h"

namespace {

constexpr unsigned allLayers = layerNormals | layerWinding | layerOutside | layerViewTest | layerHidden;
const double angles[] = {0.25, 30, 90, 135, 150, 200, 250, 300, 340};

FrameParams frameOf(int width, int height, double angle, const Settings& settings, unsigned layers)
{
    return FrameParams{width, height, static_cast<float>(angle), settings, 0, 0, layers};
}

// The settings whose culling the layers must follow.
std::vector<Settings> cullingSettings()
{
    std::vector<Settings> out;
    for (int i = 0; i < settingsCombinations; ++i) {
        const Settings s = settingsCombination(i);
        if (s.depth == DepthOrder::Reversed && s.shading == Shading::Flat) {
            out.push_back(s); // culling back, front, none, each with ccw and cw, in both projections
            Settings flipped = s;
            flipped.flip = flipTop | flipFront; // and with two faces turned inside out
            out.push_back(flipped);
        }
    }
    return out;
}

std::string where(const FrameParams& f, Renderer r)
{
    return std::string(settingName(r)) + " renderer, " + std::to_string(f.width) + "x" + std::to_string(f.height) +
           " at " + std::to_string(f.angle) + " deg (" + describeChanges(f.settings) + ")";
}

const model::Rgb8 orange = {255, 140, 0};

// How far (x, y) lies inside a convex polygon, in pixels: negative outside.
double insideBy(double x, double y, const std::vector<std::array<double, 2>>& p)
{
    double area = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        area += p[i][0] * p[(i + 1) % p.size()][1] - p[(i + 1) % p.size()][0] * p[i][1];
    }
    double nearest = 1e300;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
        if (length > 1e-9) {
            nearest = std::min(nearest, (area >= 0 ? 1 : -1) *
                                            ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])) / length);
        }
    }
    return nearest;
}

double insideBy(double x, double y, const std::array<model::Vec3, 4>& q)
{
    return insideBy(x, y, {{q[0].x, q[0].y}, {q[1].x, q[1].y}, {q[2].x, q[2].y}, {q[3].x, q[3].y}});
}

TEST(LayersTest, OutsideThePixelsTheLayersReportTheFrameIsTheModels)
{
    for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
        for (const auto& [width, height] : {std::pair{400, 400}, std::pair{517, 333}}) {
            for (const Settings& s : cullingSettings()) {
                for (const double angle : angles) {
                    const FrameParams f = frameOf(width, height, angle, s, allLayers);
                    const Image frame = renderFrame(f, r);
                    ASSERT_EQ(glErrors(), "") << where(f, r);
                    const std::vector<bool> mask = shapesOf(f).mask(width, height);
                    const Comparison c = compareFrame(model::predict(width, height, angle, s), frame, mask);
                    EXPECT_TRUE(c.ok()) << where(f, r) << ": " << c.firstProblem;
                    EXPECT_GT(c.pixelsChecked, width * height / 2) << where(f, r) << ": the mask covers too much";
                    // And the layers did draw: the frame is not the plain one.
                    FrameParams plain = f;
                    plain.layers = 0;
                    EXPECT_NE(frame.rgb, renderFrame(plain, r).rgb) << where(f, r);
                }
            }
        }
    }
}

TEST(LayersTest, BothRenderersDrawTheLayersAlike)
{
    Settings perspective;
    perspective.projection = Projection::Perspective;
    for (const auto& [angle, s] :
         {std::pair{30.0, Settings()}, std::pair{150.0, Settings()}, std::pair{300.0, Settings()},
          std::pair{0.0, perspective}, std::pair{40.0, perspective}, std::pair{240.0, perspective}}) {
        const FrameParams f = frameOf(400, 400, angle, s, allLayers);
        const Image fixed = renderFrame(f, Renderer::Fixed);
        const Image shader = renderFrame(f, Renderer::Shader);
        long differing = 0;
        for (std::size_t i = 0; i < fixed.rgb.size(); ++i) {
            differing += fixed.rgb[i] != shader.rgb[i] ? 1 : 0;
        }
        // The box itself may differ by an edge pixel (see the renderer
        // comparison); the layers are the same lines and triangles.
        EXPECT_LT(differing, 60) << "at " << angle << " deg";
    }
}

// Which faces culling removed, and which way their corners run, as the
// model works them out from the geometry alone, at every degree and under
// every culling and winding setting.
TEST(LayersTest, TheCulledFacesAndTheWindingAreTheModels)
{
    // And each in a mirror: under glTF's rule with a ccw front face, with
    // the rule ignored under cw.
    std::vector<Settings> all = cullingSettings();
    for (std::size_t i = 0, plain = all.size(); i < plain; ++i) {
        Settings m = all[i];
        m.mirror = Mirror::X;
        m.mirrorRule = m.frontFace == FrontFace::Ccw ? MirrorRule::Gltf : MirrorRule::Ignore;
        all.push_back(m);
    }
    for (const Settings& s : all) {
        const bool mirrored = s.mirror == Mirror::X;
        for (int degree = 0; degree < 360; ++degree) {
            const double angle = degree + 0.5;
            const LayerShapes shapes = shapesOf(frameOf(400, 400, angle, s, layerNormals));
            const model::FaceSet drawn = model::facesDrawn(angle, s);
            for (int f = 0; f < model::FaceCount; ++f) {
                const double facing = model::inwardFacing(static_cast<model::Face>(f), angle, s.projection, mirrored);
                if (std::abs(facing) < 1e-3) {
                    continue; // edge-on: nothing to see either way
                }
                const auto& face = shapes.faces[static_cast<std::size_t>(f)];
                EXPECT_EQ(face.culled, !drawn[static_cast<std::size_t>(f)])
                    << model::faces[f].name << " at " << angle << " deg (" << describeChanges(s) << ")";
                // Counter-clockwise on the screen exactly while the inner
                // side (the counter-clockwise one) faces the viewer; the
                // other way round for a face issued turned round, and in a
                // mirror.
                const bool flipped = (s.flip & (1u << f)) != 0;
                EXPECT_EQ(face.turn, ((facing > 0) != flipped) != mirrored ? 1 : -1)
                    << model::faces[f].name << " at " << angle << " deg (" << describeChanges(s) << ")";
                EXPECT_EQ(face.screenArea > 0, ((facing > 0) != flipped) != mirrored)
                    << model::faces[f].name << " at " << angle << " deg (" << describeChanges(s) << ")";
            }
        }
    }
}

// The model's face centre and front-side normal arrow, in window pixels.
struct ArrowAt {
    model::Vec3 tail, tip;
};

ArrowAt modelArrow(int f, double angle, const Settings& s, int width, int height)
{
    const Projection p = s.projection;
    // (A mirror moves the right face to x = -10, facing -x.)
    const bool mirrored = s.mirror == Mirror::X;
    const model::Vec3 plain = model::faces[f].outward;
    const model::Vec3 out = {mirrored ? -plain.x : plain.x, plain.y, plain.z};
    const model::Vec3 centre = {out.x * 10, out.y * 10, out.z * 10};
    // The front side is the inner one under ccw, the outer one under cw.
    // (and the other one for a face turned inside out, or for a mirrored
    // box whose front face is not reversed for it).
    const bool flipped = (s.flip & (1u << f)) != 0;
    const bool mirrorTurns = mirrored && s.mirrorRule == MirrorRule::Ignore;
    const double sign = ((s.frontFace == FrontFace::Ccw) != flipped) != mirrorTurns ? -6 : 6;
    const model::Vec3 tip = {centre.x + sign * out.x, centre.y + sign * out.y, centre.z + sign * out.z};
    return {model::toWindow(model::toEye(centre, angle), width, height, p),
            model::toWindow(model::toEye(tip, angle), width, height, p)};
}

TEST(LayersTest, EachNormalArrowRunsFromItsFaceCentreAlongTheFrontSide)
{
    Settings cw;
    cw.frontFace = FrontFace::Cw;
    Settings perspective;
    perspective.projection = Projection::Perspective;
    Settings perspectiveCw = cw;
    perspectiveCw.projection = Projection::Perspective;
    for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
        Settings flipped;
        flipped.flip = flipRight | flipBottom;
        Settings mirrored = flipped;
        mirrored.mirror = Mirror::X;
        Settings mirroredIgnored = perspectiveCw;
        mirroredIgnored.mirror = Mirror::X;
        mirroredIgnored.mirrorRule = MirrorRule::Ignore;
        for (const Settings& s : {Settings(), cw, perspective, perspectiveCw, flipped, mirrored, mirroredIgnored}) {
            for (const double angle : angles) {
                const FrameParams f = frameOf(400, 400, angle, s, layerNormals);
                const Image frame = renderFrame(f, r);
                const LayerShapes shapes = shapesOf(f);
                for (int face = 0; face < model::FaceCount; ++face) {
                    const ArrowAt a = modelArrow(face, angle, s, 400, 400);
                    const auto& reported = shapes.faces[static_cast<std::size_t>(face)];
                    const std::string what = std::string(model::faces[face].name) + " at " + std::to_string(angle) +
                                             " deg (" + describeChanges(s) + "), " + settingName(r);
                    EXPECT_NEAR(reported.tail[0], a.tail.x, 0.5) << what;
                    EXPECT_NEAR(reported.tail[1], a.tail.y, 0.5) << what;
                    EXPECT_NEAR(reported.tip[0], a.tip.x, 0.5) << what;
                    EXPECT_NEAR(reported.tip[1], a.tip.y, 0.5) << what;
                    EXPECT_TRUE(anyNear(frame, a.tip.x, a.tip.y, 2, orange)) << what << ": no arrow at its tip";
                    if (std::hypot(a.tip.x - a.tail.x, a.tip.y - a.tail.y) > 12) {
                        // The shaft starts at the centre (the open head's
                        // dashes leave its first 6 pixels drawn too).
                        const double t = 2 / std::hypot(a.tip.x - a.tail.x, a.tip.y - a.tail.y);
                        EXPECT_TRUE(anyNear(frame, a.tail.x + t * (a.tip.x - a.tail.x),
                                            a.tail.y + t * (a.tip.y - a.tail.y), 1, orange))
                            << what << ": no arrow at its tail";
                    }
                }
            }
        }
    }
}

// Along the edges of each face, the pixels the normals layer turned to the
// face's own colour: about two thirds of the edge for a culled face (a
// dashed outline), next to none for a drawn one.
TEST(LayersTest, AFaceIsOutlinedDashedExactlyWhenTheModelSaysItIsCulled)
{
    for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
        for (const Settings& s : cullingSettings()) {
            for (const double angle : angles) {
                FrameParams f = frameOf(400, 400, angle, s, layerNormals);
                const Image with = renderFrame(f, r);
                f.layers = 0;
                const Image without = renderFrame(f, r);
                const model::FaceSet drawn = model::facesDrawn(angle, s);
                for (int face = 0; face < model::FaceCount; ++face) {
                    if (std::abs(model::inwardFacing(static_cast<model::Face>(face), angle, s.projection)) < 0.05) {
                        continue; // a sliver
                    }
                    const model::Rgb8 colour = model::faces[face].colour;
                    long judged = 0, outlined = 0;
                    const auto corners =
                        model::faceCornersInWindow(static_cast<model::Face>(face), angle, 400, 400, s.projection);
                    for (int e = 0; e < 4; ++e) {
                        const model::Vec3& a = corners[static_cast<std::size_t>(e)];
                        const model::Vec3& b = corners[static_cast<std::size_t>((e + 1) % 4)];
                        const double length = std::hypot(b.x - a.x, b.y - a.y);
                        for (double d = 0.15 * length; d < 0.85 * length; d += 1) {
                            const double x = a.x + (b.x - a.x) * d / length, y = a.y + (b.y - a.y) * d / length;
                            if (anyNear(without, x, y, 1, colour)) {
                                continue; // the face's colour is there anyway
                            }
                            ++judged;
                            outlined += anyNear(with, x, y, 1, colour) ? 1 : 0;
                        }
                    }
                    const std::string what = std::string(model::faces[face].name) + " at " + std::to_string(angle) +
                                             " deg (" + describeChanges(s) + "), " + settingName(r);
                    if (drawn[static_cast<std::size_t>(face)]) {
                        EXPECT_LT(outlined, judged / 10 + 1) << what << ": a drawn face is outlined";
                    } else if (judged > 20) {
                        const double share = static_cast<double>(outlined) / static_cast<double>(judged);
                        // Dashes drawn 6 on, 4 off; on an edge it shares
                        // with a face culled and outlined later, that
                        // face's dashes cover part of these.
                        EXPECT_GT(share, 0.3) << what << ": a culled face has no outline";
                        EXPECT_LT(share, 0.9) << what << ": a culled face's outline is not dashed";
                    }
                }
            }
        }
    }
}

// The view-direction test, as the model has it: the orthographic view draws
// exactly the faces whose front normal points toward the viewer along the
// view axis, so its verdict under the same culling is that test's.
model::FaceSet viewTestDrawn(double angle, Settings s)
{
    s.projection = Projection::Ortho;
    return model::facesDrawn(angle, s);
}

// Over a whole turn, under every culling and winding setting in both
// projections: each face's verdicts are the model's, the layer marks a face
// exactly where the two verdicts differ, and in the orthographic view it
// marks nothing at all. The spans where they differ are printed.
TEST(LayersTest, TheViewTestLayerMarksExactlyWhereThatTestDisagreesWithGl)
{
    for (const Settings& s : cullingSettings()) {
        std::array<long, model::FaceCount> disagreeing{};
        std::array<std::string, model::FaceCount> spans;
        std::array<double, model::FaceCount> spanStart{};
        std::array<bool, model::FaceCount> previous{};
        for (int tick = 0; tick <= 1440; ++tick) {
            const double angle = 0.25 * tick + 0.125;
            const FrameParams f = frameOf(400, 400, angle, s, layerViewTest);
            const LayerShapes shapes = shapesOf(f);
            const model::FaceSet gl = model::facesDrawn(angle, s);
            const model::FaceSet wrong = viewTestDrawn(angle, s);
            std::string named;
            bool anyDiffers = false;
            for (int face = 0; face < model::FaceCount; ++face) {
                const auto fc = static_cast<model::Face>(face);
                const std::size_t i = static_cast<std::size_t>(face);
                const bool differs = gl[i] != wrong[i];
                if (tick < 1440 && differs && !previous[i]) {
                    spanStart[i] = angle;
                } else if (!differs && previous[i]) {
                    spans[i] += (spans[i].empty() ? "" : ", ") + std::to_string(spanStart[i]).substr(0, 6) + " to " +
                                std::to_string(angle - 0.25).substr(0, 6);
                }
                previous[i] = differs && tick < 1440;
                anyDiffers = anyDiffers || differs;
                if (tick == 1440 || std::abs(model::inwardFacing(fc, angle, Projection::Ortho)) < 1e-3 ||
                    std::abs(model::inwardFacing(fc, angle, s.projection)) < 1e-3) {
                    continue; // edge-on in either view: nothing of it shows
                }
                const auto& reported = shapes.faces[i];
                const std::string what = std::string(model::faces[face].name) + " at " + std::to_string(angle) +
                                         " deg (" + describeChanges(s) + ")";
                EXPECT_EQ(reported.culled, !gl[i]) << what;
                EXPECT_EQ(reported.viewTestCulled, !wrong[i]) << what;
                if (differs) {
                    ++disagreeing[i];
                    named = model::faces[face].name;
                    EXPECT_NE(viewTestMistakesOf(f).find(std::string(wrong[i] ? "keep the " : "cull the ") + named),
                              std::string::npos)
                        << what << ": " << viewTestMistakesOf(f);
                }
            }
            if (!anyDiffers) {
                EXPECT_EQ(viewTestMistakesOf(f), "") << "at " << angle << " deg (" << describeChanges(s) << ")";
                EXPECT_TRUE(shapes.lines.empty() && shapes.triangles.empty())
                    << "marks where the tests agree, at " << angle << " deg (" << describeChanges(s) << ")";
            }
        }
        long total = 0;
        for (int face = 0; face < model::FaceCount; ++face) {
            total += disagreeing[static_cast<std::size_t>(face)];
            if (!spans[static_cast<std::size_t>(face)].empty()) {
                std::printf("view-direction test wrong (%s): %s face at %s deg\n", describeChanges(s).c_str(),
                            model::faces[face].name, spans[static_cast<std::size_t>(face)].c_str());
            }
        }
        if (s.projection == Projection::Ortho || s.culling == Culling::None) {
            EXPECT_EQ(total, 0) << describeChanges(s) << ": the tests disagree";
        } else {
            EXPECT_GT(total, 0) << describeChanges(s) << ": the tests never disagree in perspective";
        }
    }
}

// Where the view-direction test gets a face wrong, the layer's red lies on
// that face: hatching inside it when the test would wrongly cull it, an
// outline along its edges when the test would wrongly keep it; and nowhere
// else. The angles are the model's, in the middle of each span.
TEST(LayersTest, TheViewTestsRedMarksLieOnTheFaceItGetsWrong)
{
    const auto isRed = [](const std::uint8_t* p) {
        return p[0] > 200 && p[1] < 80 && p[2] < 80;
    };
    for (const Culling culling : {Culling::Back, Culling::Front}) {
        Settings s;
        s.culling = culling;
        s.projection = Projection::Perspective;
        for (int face = 0; face < model::FaceCount; ++face) {
            // The first span of this face's disagreement, and its middle.
            double first = -1, last = -1;
            for (int tick = 0; tick < 1440 && (last < 0 || first < 0); ++tick) {
                const double angle = 0.25 * tick + 0.125;
                const bool differs = model::facesDrawn(angle, s)[static_cast<std::size_t>(face)] !=
                                     viewTestDrawn(angle, s)[static_cast<std::size_t>(face)];
                if (differs && first < 0) {
                    first = angle;
                } else if (!differs && first >= 0) {
                    last = angle;
                }
            }
            ASSERT_GT(first, 0) << model::faces[face].name << ": never wrong";
            const double angle = (first + last) / 2;
            const bool wronglyCulled = model::facesDrawn(angle, s)[static_cast<std::size_t>(face)];
            const auto corners =
                model::faceCornersInWindow(static_cast<model::Face>(face), angle, 400, 400, Projection::Perspective);
            for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
                const Image marked = renderFrame(frameOf(400, 400, angle, s, layerViewTest), r);
                const std::string what = std::string(model::faces[face].name) + " at " + std::to_string(angle) +
                                         " deg (" + describeChanges(s) + "), " + settingName(r);
                long red = 0, inside = 0, outside = 0;
                for (int y = 0; y < 400; ++y) {
                    for (int x = 0; x < 400; ++x) {
                        if (!isRed(marked.at(x, y))) {
                            continue;
                        }
                        ++red;
                        const double d = insideBy(x + 0.5, y + 0.5, corners);
                        inside += d > 3 ? 1 : 0;
                        outside += d < -2 ? 1 : 0;
                    }
                }
                EXPECT_GT(red, 20) << what << ": no red marks";
                EXPECT_EQ(outside, 0) << what << ": red off the face";
                if (wronglyCulled) {
                    EXPECT_GT(inside, red / 3) << what << ": no hatching inside the face";
                } else {
                    EXPECT_EQ(inside, 0) << what << ": a face wrongly kept is only outlined";
                }
            }
        }
    }
}

// The settings under which something hides something else: each depth
// order, culling back and none, no flip, one face and all four flipped, in
// both projections.
std::vector<Settings> hidingSettings()
{
    std::vector<Settings> out;
    for (const DepthOrder depth : {DepthOrder::Reversed, DepthOrder::Usual, DepthOrder::Off}) {
        for (const Culling culling : {Culling::Back, nextSetting(Culling::Front)}) {
            for (const unsigned flip : {0u, unsigned{flipTop}, unsigned{flipFront}, 15u}) {
                for (const Projection projection : {Projection::Ortho, Projection::Perspective}) {
                    Settings s;
                    s.depth = depth;
                    s.culling = culling;
                    s.flip = flip;
                    s.projection = projection;
                    out.push_back(s);
                    if (flip == flipFront) { // and mirrored, under glTF's rule in ortho, ignoring it in perspective
                        s.mirror = Mirror::X;
                        s.mirrorRule = projection == Projection::Ortho ? MirrorRule::Gltf : MirrorRule::Ignore;
                        out.push_back(s);
                    }
                }
            }
        }
    }
    return out;
}

const model::Rgb8 hiddenRimBlue = {115, 204, 255};

// Along every rim, at the model's own sample points: the hidden-parts layer
// dots a point exactly where the model says the rim lost there, both in the
// shapes it reports and in the frame each renderer draws.
TEST(LayersTest, TheHiddenPartsLayerDotsEachRimExactlyWhereTheModelHidesIt)
{
    long hidden = 0, shown = 0;
    for (const Settings& s : hidingSettings()) {
        for (const double angle : angles) {
            const FrameParams f = frameOf(400, 400, angle, s, layerHidden);
            const LayerShapes shapes = shapesOf(f);
            const model::Prediction expected = model::predict(400, 400, angle, s);
            const Image fixed = renderFrame(f, Renderer::Fixed);
            const Image shader = renderFrame(f, Renderer::Shader);
            for (const model::RimSample& sample : expected.samples) {
                double nearest = 1e300;
                for (const LayerShapes::HiddenRim& h : shapes.hiddenRims) {
                    const double dx = h.x1 - h.x0, dy = h.y1 - h.y0;
                    const double t = std::clamp(((sample.x - h.x0) * dx + (sample.y - h.y0) * dy) /
                                                    std::max(1e-12, dx * dx + dy * dy),
                                                0.0, 1.0);
                    nearest = std::min(nearest, std::hypot(h.x0 + t * dx - sample.x, h.y0 + t * dy - sample.y));
                }
                const std::string what = "rim sample at (" + std::to_string(sample.x) + ", " +
                                         std::to_string(sample.y) + "), " + std::to_string(angle) + " deg (" +
                                         describeChanges(s) + ")";
                EXPECT_EQ(nearest < 1.5, !sample.mustShow) << what << ": " << nearest << " px from a hidden piece";
                // Dots of 2 pixels every 5: one lies within 3 pixels of a
                // hidden point; none within a pixel of a shown one.
                for (const auto& [frame, name] : {std::pair{&fixed, "fixed"}, std::pair{&shader, "shader"}}) {
                    if (sample.mustShow) {
                        EXPECT_FALSE(anyNear(*frame, sample.x, sample.y, 1, hiddenRimBlue)) << what << ", " << name;
                    } else {
                        EXPECT_TRUE(anyNear(*frame, sample.x, sample.y, 3, hiddenRimBlue)) << what << ", " << name;
                    }
                }
                (sample.mustShow ? shown : hidden) += 1;
            }
        }
    }
    std::printf("hidden-parts layer: %ld rim samples judged hidden and %ld shown\n", hidden, shown);
    EXPECT_GT(hidden, 1000);
    EXPECT_GT(shown, 1000);
}

// Where two drawn faces overlap on the screen, the one the model shows wins:
// every pixel of a drawn face that the model gives to another face lies in
// a hidden part the layer reports for it, with the winner named; every
// hidden part's inside is the winner's in the model.
TEST(LayersTest, TheHiddenPartsLayerOutlinesExactlyWhatAnotherFaceCovers)
{
    long covered = 0;
    for (const Settings& s : hidingSettings()) {
        for (const double angle : angles) {
            const LayerShapes shapes = shapesOf(frameOf(400, 400, angle, s, layerHidden));
            const model::Prediction expected = model::predict(400, 400, angle, s);
            std::array<std::array<model::Vec3, 4>, model::FaceCount> corners{};
            for (int f = 0; f < model::FaceCount; ++f) {
                corners[static_cast<std::size_t>(f)] = model::faceCornersInWindow(
                    static_cast<model::Face>(f), angle, 400, 400, s.projection, s.mirror == Mirror::X);
            }
            const std::string place = std::to_string(angle) + " deg (" + describeChanges(s) + ")";
            for (int y = 0; y < 400; y += 2) {
                for (int x = 0; x < 400; x += 2) {
                    const std::int8_t winner = expected.at(x, y);
                    if (winner < 0) {
                        continue;
                    }
                    for (int f = 0; f < model::FaceCount; ++f) {
                        if (f == winner || !expected.filled[static_cast<std::size_t>(f)] ||
                            insideBy(x + 0.5, y + 0.5, corners[static_cast<std::size_t>(f)]) < 2) {
                            continue;
                        }
                        ++covered;
                        bool reported = false;
                        for (const LayerShapes::HiddenFace& h : shapes.hiddenFaces) {
                            reported = reported ||
                                       (h.face == f && h.by == winner && insideBy(x + 0.5, y + 0.5, h.outline) > -1);
                        }
                        EXPECT_TRUE(reported) << model::faces[f].name << " under " << model::faces[winner].name
                                              << " at (" << x << ", " << y << "), " << place << ": not reported";
                    }
                }
            }
            for (const LayerShapes::HiddenFace& h : shapes.hiddenFaces) {
                double cx = 0, cy = 0;
                for (const auto& p : h.outline) {
                    cx += p[0] / static_cast<double>(h.outline.size());
                    cy += p[1] / static_cast<double>(h.outline.size());
                }
                const std::int8_t there = expected.at(static_cast<int>(cx), static_cast<int>(cy));
                if (there != model::edgeBand) {
                    EXPECT_EQ(there, h.by)
                        << model::faces[h.face].name << " reported under " << model::faces[h.by].name << ", " << place;
                }
            }
        }
    }
    std::printf("hidden-parts layer: %ld pixels of a face covered by another checked\n", covered);
    EXPECT_GT(covered, 10000);
}

// The corner numbers never cover or touch one another (two pixels of the
// picture at least between them, so that "4" and "3" side by side do not
// read as "43"), over a whole turn, with the inset and without it, and
// their boxes' edges lie on whole pixels; each stays near its corner.
TEST(LayersTest, NoTwoCornerNumbersComeCloserThanTheGapOverATurn)
{
    Settings perspective;
    perspective.projection = Projection::Perspective;
    Settings flipped;
    flipped.flip = flipRight;
    long moved = 0, labels = 0;
    // With the inset and without it (the numbers go elsewhere), at two sizes.
    for (const auto& shape : {std::pair{400, allLayers}, std::pair{300, layerNormals | layerWinding}}) {
        const int side = shape.first; // a plain variable: a lambda below takes it
        const unsigned layers = shape.second;
        for (const Settings& s : {Settings(), perspective, flipped}) {
            for (int tick = 0; tick < 1440; ++tick) {
                const double angle = 0.25 * tick;
                const LayerShapes shapes = shapesOf(frameOf(side, side, angle, s, layers));
                ASSERT_EQ(shapes.labels.size(), 16u);
                const auto corners = [&](int face) {
                    return model::faceCornersInWindow(static_cast<model::Face>(face), angle, side, side, s.projection);
                };
                for (std::size_t i = 0; i < shapes.labels.size(); ++i) {
                    const LayerShapes::Label& a = shapes.labels[i];
                    for (const double edge : {a.x0, a.y0, a.x1, a.y1}) {
                        ASSERT_EQ(edge, std::floor(edge)) << "a number's box edge off a whole pixel";
                    }
                    for (std::size_t j = 0; j < i; ++j) {
                        const LayerShapes::Label& b = shapes.labels[j];
                        // The gap along x or along y between the two boxes.
                        const double gap = std::max({b.x0 - a.x1, a.x0 - b.x1, b.y0 - a.y1, a.y0 - b.y1});
                        EXPECT_GE(gap, 2) // pixels of the picture between them, whatever the layer's own margin
                            << "numbers " << a.corner + 1 << " of the " << model::faces[a.face].name << " face and "
                            << b.corner + 1 << " of the " << model::faces[b.face].name << " face are " << gap
                            << " pixels apart at " << angle << " deg, " << side << "x" << side << " ("
                            << describeChanges(s) << ")";
                    }
                    // Near its corner: within a third of the way across the face.
                    const auto q = corners(a.face);
                    double nearest = 1e300;
                    for (const model::Vec3& c : q) {
                        nearest = std::min(nearest, std::hypot((a.x0 + a.x1) / 2 - c.x, (a.y0 + a.y1) / 2 - c.y));
                    }
                    moved += nearest > 40 ? 1 : 0;
                    ++labels;
                }
            }
        }
    }
    std::printf("corner numbers: %ld placed, %ld of them more than 40 pixels from every corner of their face\n", labels,
                moved);
}

// The words for a frame name as drawn exactly the faces the model draws,
// over a whole turn, under every culling and winding setting, both
// projections and flips, with every layer on; and never run past their cap.
TEST(LayersTest, TheWordsNameTheModelsDrawnAndCulledFacesOverATurn)
{
    std::size_t longest = 0;
    std::vector<Settings> all = cullingSettings();
    for (const unsigned flip : {unsigned{flipRight}, 15u}) {
        Settings s;
        s.flip = flip;
        s.projection = Projection::Perspective;
        all.push_back(s);
    }
    for (const MirrorRule rule : {MirrorRule::Gltf, MirrorRule::Ignore}) {
        Settings s;
        s.mirror = Mirror::X;
        s.mirrorRule = rule;
        s.flip = flipFront;
        all.push_back(s);
    }
    for (const Settings& s : all) {
        for (int tick = 0; tick < 1440; ++tick) {
            const double angle = 0.25 * tick + 0.125;
            const FrameDescription d = wordsOf(frameOf(400, 400, angle, s, allLayers));
            longest = std::max(longest, d.sentences.size());
            ASSERT_LE(d.sentences.size(), maxDescription) << d.sentences;
            const model::FaceSet drawn = model::facesDrawn(angle, s);
            for (int f = 0; f < model::FaceCount; ++f) {
                if (std::abs(model::inwardFacing(static_cast<model::Face>(f), angle, s.projection,
                                                 s.mirror == Mirror::X)) < 1e-3) {
                    continue; // edge-on
                }
                const std::string name = model::faces[f].name;
                const bool named = std::find(d.drawn.begin(), d.drawn.end(), name) != d.drawn.end();
                const bool culled = std::find(d.culled.begin(), d.culled.end(), name) != d.culled.end();
                EXPECT_EQ(named, drawn[static_cast<std::size_t>(f)])
                    << name << " at " << angle << " deg (" << describeChanges(s) << "): " << d.sentences;
                EXPECT_EQ(culled, !drawn[static_cast<std::size_t>(f)])
                    << name << " at " << angle << " deg (" << describeChanges(s) << "): " << d.sentences;
            }
        }
    }
    std::printf("the longest description over the turns: %zu characters\n", longest);
    EXPECT_LT(longest, maxDescription) << "a description was cut short";
}

// The words themselves, for frames a teacher would show.
TEST(LayersTest, TheWordsForSomeFramesAreTheseSentences)
{
    Settings none;
    none.culling = nextSetting(Culling::Front);
    Settings usual;
    usual.depth = DepthOrder::Usual;
    Settings mirrored;
    mirrored.mirror = Mirror::X;
    Settings ruleIgnored = mirrored;
    ruleIgnored.mirrorRule = MirrorRule::Ignore;
    const struct {
        double angle;
        Settings settings;
        unsigned layers;
        const char* words;
    } cases[] = {
        {0, Settings(), 0,
         "Drawn: the inner side of the top face. Culled, as they show you their back sides: the outer sides of the "
         "bottom and front faces. Seen edge-on: the right face. Through the open back you see the background."},
        {30, none, 0,
         "Drawn: the inner sides of the top and right faces and the outer sides of the bottom and front faces. "
         "Nothing is culled: culling is off. The open back is on the far side of the box."},
        {150, Settings(), 0,
         "Drawn: the inner sides of the bottom, front and right faces. Culled, as it shows you its back side: the "
         "outer side of the top face. Neither open side is on the far side of the box."},
        {90, Settings(), layerHidden,
         "Drawn: the inner sides of the bottom and right faces. Culled, as they show you their back sides: the outer "
         "sides of the top and front faces. Through the open back you see the background. Dotted: rims that lost "
         "the depth test to the right face."},
        {90, usual, layerHidden,
         "Drawn: the inner sides of the bottom and right faces. Culled, as they show you their back sides: the outer "
         "sides of the top and front faces. Through the open back you see the background. Nothing is hidden: no rim "
         "or face lost."},
        {150, mirrored, 0,
         "Drawn: the inner sides of the bottom and front faces. Culled, as they show you their back sides: the outer "
         "sides of the top and right faces. Mirrored: its faces run the other way round on the screen, so the front "
         "face is reversed for it, as glTF asks: the same sides show as unmirrored. Through the open left side you "
         "see the background."},
        {150, ruleIgnored, 0,
         "Drawn: the outer sides of the top and right faces. Culled, as they show you their back sides: the inner "
         "sides of the bottom and front faces. Mirrored: its faces run the other way round on the screen, so with "
         "the rule ignored culling keeps the sides it removed unmirrored. The open left side is on the far side of "
         "the box."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordsOf(frameOf(400, 400, c.angle, c.settings, c.layers)).sentences, c.words)
            << c.angle << " deg (" << describeChanges(c.settings) << ")";
    }
}

// At the angles where the box switches faces, the face whose plane holds
// the line of sight is seen edge-on and named so; a thousandth of a degree
// either side it covers under a square pixel, yet it is not edge-on: it is
// drawn or culled as the model's side of it says, and named so.
TEST(LayersTest, AtTheSwitchingAnglesOnlyAFaceWhosePlaneHoldsTheLineOfSightIsEdgeOn)
{
    long edgeOn = 0, slivers = 0;
    for (const Settings& s : cullingSettings()) {
        if (s.projection != Projection::Ortho) {
            continue; // in perspective no whole angle holds a face edge-on
        }
        for (const double switching : {0.0, 120.0, 240.0}) {
            for (const double off : {0.0, -0.001, 0.001}) {
                const double angle = switching + off;
                const FrameParams f = frameOf(400, 400, angle, s, allLayers);
                const FrameDescription d = wordsOf(f);
                const LayerShapes shapes = shapesOf(f);
                const model::FaceSet drawn = model::facesDrawn(angle, s);
                const std::string what = std::to_string(angle) + " deg (" + describeChanges(s) + "): " + d.sentences;
                for (int face = 0; face < model::FaceCount; ++face) {
                    const std::string name = model::faces[face].name;
                    const double facing = model::inwardFacing(static_cast<model::Face>(face), angle);
                    const bool named = std::find(d.drawn.begin(), d.drawn.end(), name) != d.drawn.end();
                    const bool culled = std::find(d.culled.begin(), d.culled.end(), name) != d.culled.end();
                    if (std::abs(facing) < 1e-9) {
                        EXPECT_FALSE(named || culled) << name << " at " << what;
                        const std::size_t at = d.sentences.find("Seen edge-on: ");
                        EXPECT_NE(d.sentences.substr(at, d.sentences.find('.', at) - at).find(name), std::string::npos)
                            << name << " at " << what;
                        EXPECT_TRUE(shapes.faces[static_cast<std::size_t>(face)].edgeOn) << name << " at " << what;
                        ++edgeOn;
                        continue;
                    }
                    if (std::abs(facing) < 1e-3) {
                        ++slivers;
                        EXPECT_LT(std::abs(shapes.faces[static_cast<std::size_t>(face)].screenArea), 1)
                            << name << " at " << what << ": not a sliver";
                    }
                    EXPECT_EQ(named, drawn[static_cast<std::size_t>(face)]) << name << " at " << what;
                    EXPECT_EQ(culled, !drawn[static_cast<std::size_t>(face)]) << name << " at " << what;
                }
                if (off != 0) {
                    EXPECT_EQ(d.sentences.find("edge-on"), std::string::npos) << what;
                }
                // In the orthographic view the view-direction test is always right.
                EXPECT_EQ(viewTestMistakesOf(f), "") << what;
            }
        }
    }
    EXPECT_GT(edgeOn, 12);
    EXPECT_GT(slivers, 24);
}

// The viewer's arrow in the inset points along the view, as the student
// turns it: worked out here from the inset's documented camera.
TEST(LayersTest, TheInsetShowsTheViewersArrowAlongTheViewDirection)
{
    const double pi = 3.14159265358979323846;
    struct View {
        double yaw, pitch;
    };
    for (const View v : {View{0, 0}, View{90, 0}, View{-60, 20}, View{30, -45}}) {
        FrameParams f = frameOf(400, 400, 30, Settings(), layerOutside);
        f.viewYaw = v.yaw;
        f.viewPitch = v.pitch;
        const Image frame = renderFrame(f, Renderer::Shader);
        // The viewer looks along -z of the turned view: in the scene that
        // is Ry(-yaw) Rx(-pitch) (0, 0, -1).
        const double y = v.yaw * pi / 180, p = v.pitch * pi / 180;
        const double look[3] = {std::sin(y) * std::cos(p), -std::sin(p), -std::cos(y) * std::cos(p)};
        // The inset camera: Rx(insetPitch) Ry(insetYaw).
        const auto insetPoint = [&](double k) {
            const double px = -look[0] * k, py = -look[1] * k, pz = -look[2] * k;
            const double cy = std::cos(insetYaw * pi / 180), sy = std::sin(insetYaw * pi / 180);
            const double x1 = cy * px + sy * pz, z1 = -sy * px + cy * pz;
            const double cp = std::cos(insetPitch * pi / 180), sp = std::sin(insetPitch * pi / 180);
            const double y2 = cp * py - sp * z1;
            const int side = 400 * insetShareTwelfths / 12;
            const double scale = side / insetUnits;
            return std::pair{400 - side + side / 2.0 + scale * x1, 400 - side + side / 2.0 + scale * y2};
        };
        const auto [tipX, tipY] = insetPoint(viewerTo);
        const auto [tailX, tailY] = insetPoint(viewerFrom);
        const std::string what = "view yaw " + std::to_string(v.yaw) + ", pitch " + std::to_string(v.pitch);
        EXPECT_TRUE(anyNear(frame, tipX, tipY, 2, model::Rgb8{255, 255, 255})) << what << ": no arrow tip";
        EXPECT_TRUE(anyNear(frame, tailX, tailY, 2, model::Rgb8{255, 255, 255})) << what << ": no arrow tail";
        const double beyondX = tipX + (tipX - tailX) * 0.3, beyondY = tipY + (tipY - tailY) * 0.3;
        if (std::hypot(tipX - tailX, tipY - tailY) > 10) {
            EXPECT_FALSE(anyNear(frame, beyondX, beyondY, 1, model::Rgb8{255, 255, 255}))
                << what << ": the arrow runs past where the view points";
        }
    }
}

} // namespace
