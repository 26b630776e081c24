// The layers that show why a face is culled, drawn by both renderers and
// judged against the independent model: the frame outside the pixels the
// layers report; the culled faces and the winding as the model works them
// out; the normal arrows, the dashed outlines and the viewer's arrow where
// the geometry puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame_check.h"
#include "frame_model.h"
#include "layers.h"
#include "offscreen.h"
#include "probe.h"

namespace {

constexpr unsigned allLayers = layerNormals | layerWinding | layerOutside;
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
            out.push_back(s); // culling back, front, none, each with ccw and cw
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

TEST(LayersTest, OutsideThePixelsTheLayersReportTheFrameIsTheModels)
{
    for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
        for (const auto& [width, height] : {std::pair{400, 400}, std::pair{517, 333}}) {
            for (const Settings& s : cullingSettings()) {
                for (const double angle : angles) {
                    const FrameParams f = frameOf(width, height, angle, s, allLayers);
                    const Image frame = renderFrame(f, r);
                    ASSERT_EQ(glErrors(), "") << where(f, r);
                    const std::vector<bool> mask = layerShapes(f).mask(width, height);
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
    for (const double angle : angles) {
        const FrameParams f = frameOf(400, 400, angle, Settings(), allLayers);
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
    for (const Settings& s : cullingSettings()) {
        for (int degree = 0; degree < 360; ++degree) {
            const double angle = degree + 0.5;
            const LayerShapes shapes = layerShapes(frameOf(400, 400, angle, s, layerNormals));
            const model::FaceSet drawn = model::facesDrawn(angle, s);
            for (int f = 0; f < model::FaceCount; ++f) {
                const double facing = model::inwardFacing(static_cast<model::Face>(f), angle);
                if (std::abs(facing) < 1e-3) {
                    continue; // edge-on: nothing to see either way
                }
                const auto& face = shapes.faces[static_cast<std::size_t>(f)];
                EXPECT_EQ(face.culled, !drawn[static_cast<std::size_t>(f)])
                    << model::faces[f].name << " at " << angle << " deg (" << describeChanges(s) << ")";
                // Counter-clockwise on the screen exactly while the inner
                // side (the counter-clockwise one) faces the viewer.
                EXPECT_EQ(face.turn, facing > 0 ? 1 : -1) << model::faces[f].name << " at " << angle << " deg";
                EXPECT_EQ(face.screenArea > 0, facing > 0) << model::faces[f].name << " at " << angle << " deg";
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
    const model::Vec3 out = model::faces[f].outward;
    const model::Vec3 centre = {out.x * 10, out.y * 10, out.z * 10};
    // The front side is the inner one under ccw, the outer one under cw.
    const double sign = s.frontFace == FrontFace::Ccw ? -6 : 6;
    const model::Vec3 tip = {centre.x + sign * out.x, centre.y + sign * out.y, centre.z + sign * out.z};
    return {model::toWindow(model::toEye(centre, angle), width, height),
            model::toWindow(model::toEye(tip, angle), width, height)};
}

TEST(LayersTest, EachNormalArrowRunsFromItsFaceCentreAlongTheFrontSide)
{
    Settings cw;
    cw.frontFace = FrontFace::Cw;
    for (const Renderer r : {Renderer::Fixed, Renderer::Shader}) {
        for (const Settings& s : {Settings(), cw}) {
            for (const double angle : angles) {
                const FrameParams f = frameOf(400, 400, angle, s, layerNormals);
                const Image frame = renderFrame(f, r);
                const LayerShapes shapes = layerShapes(f);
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
                    if (std::abs(model::inwardFacing(static_cast<model::Face>(face), angle)) < 0.05) {
                        continue; // a sliver
                    }
                    const model::Rgb8 colour = model::faces[face].colour;
                    long judged = 0, outlined = 0;
                    const auto corners = model::faceCornersInWindow(static_cast<model::Face>(face), angle, 400, 400);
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
                        EXPECT_GT(share, 0.4) << what << ": a culled face has no outline";
                        EXPECT_LT(share, 0.9) << what << ": a culled face's outline is not dashed";
                    }
                }
            }
        }
    }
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
