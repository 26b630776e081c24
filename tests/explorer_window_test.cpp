// The real quelvor-explore in a real window on a private X server, driven
// as a user drives it: keys and a mouse drag sent through the X server
// (XTest), screenshots compared with the model.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "desktop_test.h"
#include "frame_check.h"
#include "frame_model.h"
#include "layers.h"
#include "of_frame.h"
#include "pixel_account.h"
#include "process.h"
#include "test_paths.h"
#include "virtual_display.h"
#include "x_client.h"

namespace {

class ExplorerWindowTest : public DesktopTest {
protected:
    Window launch(const std::vector<std::string>& args)
    {
        return startWindow(testpaths::explore, args, "Quelvor explorer", &explorer);
    }

    // Screenshots until one matches the model under these settings, or 5 s
    // pass; the comparison of the last one.
    Comparison waitForModel(Window w, double angle, const Settings& settings)
    {
        const model::Prediction expected = model::predict(400, 400, angle, settings);
        return compareFrame(expected, waitForPicture(
                                          w, [&](const Image& shot) { return compareFrame(expected, shot).ok(); }, 5));
    }

    std::unique_ptr<Process> explorer;
};

TEST_F(ExplorerWindowTest, KeysAndADragChangeThePictureAsTheModelSays)
{
    const Window w = launch({"--paused", "--angle", "30"});
    ASSERT_NE(w, 0u) << "no window titled \"Quelvor explorer\"";

    // h hides the overlay: then the window is the model's frame.
    ASSERT_TRUE(x->pressKey(w, "h"));
    Comparison c = waitForModel(w, 30, Settings());
    ASSERT_TRUE(c.ok()) << "after h, at 30 deg: " << c.firstProblem;

    // Each setting key, one after another, the settings adding up.
    struct Step {
        const char* key;
        Settings after;
    };
    // (X11's headers take the name None: culling none is the one after front.)
    const Culling noCulling = nextSetting(Culling::Front);
    const Step steps[] = {
        {"c", {Culling::Front}},
        {"f", {Culling::Front, FrontFace::Cw}},
        {"d", {Culling::Front, FrontFace::Cw, DepthOrder::Usual}},
        {"s", {Culling::Front, FrontFace::Cw, DepthOrder::Usual, Shading::Smooth}},
        // The shader renderer draws the same pictures; r below keeps it.
        {"g", {Culling::Front, FrontFace::Cw, DepthOrder::Usual, Shading::Smooth}},
        {"c", {noCulling, FrontFace::Cw, DepthOrder::Usual, Shading::Smooth}},
        {"p", {noCulling, FrontFace::Cw, DepthOrder::Usual, Shading::Smooth, Projection::Perspective}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(x->pressKey(w, step.key));
        c = waitForModel(w, 30, step.after);
        EXPECT_TRUE(c.ok()) << "after " << step.key << " (" << describeChanges(step.after) << "): " << c.firstProblem;
    }

    // r: the demo's picture at 0 degrees, still paused, overlay still hidden,
    // drawn with shaders from here on.
    ASSERT_TRUE(x->pressKey(w, "r"));
    c = waitForModel(w, 0, Settings());
    EXPECT_TRUE(c.ok()) << "after r: " << c.firstProblem;

    // Four steps to the right: one degree.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(x->pressKey(w, "Right"));
    }
    c = waitForModel(w, 1, Settings());
    EXPECT_TRUE(c.ok()) << "after four Right presses: " << c.firstProblem;

    // A drag turns the view away from the demo's; r brings it back (to 0 deg).
    const Image before = x->capture(w);
    ASSERT_TRUE(x->drag(w, 200, 200, 260, 230));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Image after = x->capture(w);
    while (after.rgb == before.rgb && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        after = x->capture(w);
    }
    EXPECT_NE(after.rgb, before.rgb) << "the drag did not change the picture";
    EXPECT_FALSE(compareFrame(model::predict(400, 400, 1, Settings()), after).ok()) << "the view did not turn";
    ASSERT_TRUE(x->pressKey(w, "r"));
    c = waitForModel(w, 0, Settings());
    EXPECT_TRUE(c.ok()) << "after the drag and r: " << c.firstProblem;

    // Still paused all along: the picture holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(compareFrame(model::predict(400, 400, 0, Settings()), x->capture(w)).ok()) << "it moved while paused";

    // q ends it, at once and cleanly.
    ASSERT_TRUE(x->pressKey(w, "q"));
    const Outcome out = explorer->wait(2.0);
    EXPECT_TRUE(out.finished) << "still running 2 s after q";
    EXPECT_TRUE(out.exited) << "ended by signal " << out.status;
    EXPECT_EQ(out.status, 0) << out.stderrText;
    EXPECT_EQ(x->takeErrors(), "");
}

// n, w and o add the layers that show why a face is culled, in either
// renderer: outside the pixels they report, the window is the model's frame.
TEST_F(ExplorerWindowTest, TheLayerKeysDrawTheLayersOverTheModelsFrame)
{
    const Window w = launch({"--paused", "--angle", "150", "--renderer", "shader"});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(x->pressKey(w, "h"));
    const model::Prediction expected = model::predict(400, 400, 150, Settings());
    ASSERT_TRUE(compareFrame(expected, waitForPicture(
                                           w, [&](const Image& shot) { return compareFrame(expected, shot).ok(); }, 5))
                    .ok());
    const Image plain = x->capture(w);
    FrameParams frame;
    frame.angle = 150;
    for (const char* key : {"n", "w", "o", "g"}) {
        ASSERT_TRUE(x->pressKey(w, key));
        if (std::string(key) == "n") {
            frame.layers |= layerNormals;
        } else if (std::string(key) == "w") {
            frame.layers |= layerWinding;
        } else if (std::string(key) == "o") {
            frame.layers |= layerOutside;
        }
        const std::vector<bool> mask = shapesOf(frame).mask(400, 400);
        const Image shot = waitForPicture(
            w, [&](const Image& s) { return s.rgb != plain.rgb && compareFrame(expected, s, mask).ok(); }, 5);
        const Comparison c = compareFrame(expected, shot, mask);
        EXPECT_NE(shot.rgb, plain.rgb) << "after " << key << ": no layer drawn";
        EXPECT_TRUE(c.ok()) << "after " << key << ": " << c.firstProblem;
    }
    ASSERT_TRUE(x->pressKey(w, "q"));
    EXPECT_TRUE(explorer->wait(2.0).finished);
}

TEST_F(ExplorerWindowTest, RunningItTurnsAndEscapeOrAClosedWindowEndsIt)
{
    for (const char* how : {"Escape", "close"}) {
        const Window w = launch({"--angle", "10"});
        ASSERT_NE(w, 0u);
        const Image first = x->capture(w);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Image later = x->capture(w);
        while (later.rgb == first.rgb && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            later = x->capture(w);
        }
        EXPECT_NE(later.rgb, first.rgb) << "not turning";
        if (std::string(how) == "close") {
            ASSERT_TRUE(x->requestClose(w));
        } else {
            ASSERT_TRUE(x->pressKey(w, how));
        }
        const Outcome out = explorer->wait(2.0);
        EXPECT_TRUE(out.finished && out.exited && out.status == 0) << how << ": status " << out.status;
    }
}

TEST_F(ExplorerWindowTest, BadOptionsAreRefusedInOneLineWithoutAWindow)
{
    const std::vector<std::string> bad[] = {
        {"--size", "0x400"}, {"--angle", "inf"}, {"--angle"}, {"--speed", "2"}, {"--size", "400"},
    };
    for (const auto& args : bad) {
        std::vector<std::string> argv = {testpaths::explore};
        argv.insert(argv.end(), args.begin(), args.end());
        Process p(argv, {{"DISPLAY", server->name()}});
        const Outcome out = p.wait(5);
        ASSERT_TRUE(out.finished && out.exited) << args[0];
        EXPECT_EQ(out.status, 2) << args[0];
        EXPECT_EQ(out.stderrText.rfind("quelvor-explore: ", 0), 0u) << out.stderrText;
        EXPECT_EQ(std::count(out.stderrText.begin(), out.stderrText.end(), '\n'), 1) << out.stderrText;
    }
    EXPECT_EQ(x->waitForWindow("Quelvor explorer", 0.2), 0u) << "a window was opened";
}

// A click picks a pixel: a marker round it, which stays while the picture
// changes under it; z shows the depth buffer, the pixel's grey its
// account's depth; k clears the pick. (The overlay, which lists the
// account, is hidden so that the picture shows whole.)
TEST_F(ExplorerWindowTest, AClickPicksAPixelAndZShowsTheDepthBuffer)
{
    const Window w = launch({"--paused", "--angle", "30", "--culling", "none"});
    ASSERT_NE(w, 0u) << "no window titled \"Quelvor explorer\"";
    ASSERT_TRUE(x->pressKey(w, "h"));
    Settings none;
    none.culling = nextSetting(Culling::Front); // none (X11 takes its name for a macro)
    ASSERT_TRUE(waitForModel(w, 30, none).ok());
    const int px = 200, py = 120; // the top face over the front face
    const auto at = [](const Image& shot, int cx, int cy) {
        const std::uint8_t* p = shot.at(cx, shot.height - 1 - cy);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> white = {255, 255, 255};
    ASSERT_TRUE(x->click(w, px, py));
    Image shot = waitForPicture(
        w, [&](const Image& s) { return at(s, px - 3, py - 3) == white; }, 5);
    EXPECT_EQ(at(shot, px - 3, py - 3), white) << "no marker round the picked pixel";
    EXPECT_EQ(at(shot, px + 3, py + 3), white);
    EXPECT_EQ(at(shot, px, py), (std::array<int, 3>{0, 0, 255})) << "the picked pixel itself is covered";
    // Turned by a step, the marker stays at the pixel.
    ASSERT_TRUE(x->pressKey(w, "Up"));
    shot = waitForPicture(
        w, [&](const Image& s) { return compareFrame(model::predict(400, 400, 45, none), s, {}).pixelsWrong < 200; },
        5);
    EXPECT_EQ(at(shot, px - 3, py - 3), white) << "the marker did not stay";
    ASSERT_TRUE(x->pressKey(w, "Down"));

    // The depth view: the top face's depth where it wins, the cleared
    // buffer white.
    FrameParams frame{400, 400, 30, none};
    const pixel::Account a = pixel::account(frameGeometry(frame), px, py);
    ASSERT_EQ(a.shownDraw, 1) << "the top face must win there";
    const int grey = static_cast<int>(std::lround(255 * a.depth));
    ASSERT_TRUE(x->pressKey(w, "z"));
    shot = waitForPicture(
        w, [&](const Image& s) { return at(s, 10, 10) == white && at(s, px, py)[0] == grey; }, 5);
    EXPECT_EQ(at(shot, px, py), (std::array<int, 3>{grey, grey, grey}));
    EXPECT_EQ(at(shot, 10, 10), white);
    // k: the marker goes; the depth view stays until z again.
    ASSERT_TRUE(x->pressKey(w, "k"));
    shot = waitForPicture(
        w, [&](const Image& s) { return at(s, px - 3, py - 3) != white; }, 5);
    EXPECT_NE(at(shot, px - 3, py - 3), white) << "k did not clear the pick";
    ASSERT_TRUE(x->pressKey(w, "z"));
    EXPECT_TRUE(waitForModel(w, 30, none).ok()) << "z did not bring the picture back";
    ASSERT_TRUE(x->pressKey(w, "q"));
    EXPECT_TRUE(explorer->wait(2.0).finished);
}

} // namespace
