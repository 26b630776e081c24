// The real quelvor binary in a real window on a private X server, driven the
// way a desktop drives it: looked up by title, photographed, resized, closed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test.h"
#include "process.h"
#include "test_paths.h"
#include "virtual_display.h"
#include "x_client.h"

namespace {

// Runs the demo as a separate process and judges it only by what an X client can observe: window
// title, size, captured pixels and how the process ends. Most tests go through
// WindowTest::launch(), which leaves the process in demo and returns the window once something is
// drawn or the wait runs out. Pictures are then reduced to the bounding box of their lit pixels,
// and that box is compared with bounds worked out from the scene's size. Because the picture keeps
// changing, checks allow a range of sizes, and tests wait for a picture that fits instead of
// trusting one capture.
void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Bounds are inclusive and start inverted, so the first lit pixel replaces all four: a single
// pixel at (5, 7) gives width 1 and height 1. With nothing lit, width() is a huge negative number,
// so check empty() first.
struct Extent {
    int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
    int width() const { return right - left + 1; }
    int height() const { return top - bottom + 1; }
    // One field is enough, since litExtent updates all four together and x is never negative.
    bool empty() const { return right < 0; }
};

// The bounding box of everything that is not background.
Extent litExtent(const Image& shot)
{
    Extent e;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.at(x, y);
            // One channel above 40 is enough, so a pure blue pixel counts; exactly 40 is still
            // background.
            if (p[0] > 40 || p[1] > 40 || p[2] > 40) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.bottom = std::min(e.bottom, y);
                e.top = std::max(e.top, y);
            }
        }
    }
    return e;
}

// The size test rejects a picture taken before a resize took effect. The + 1 turns inclusive pixel
// indices into edges: columns 100..299 span 100 to 300, whose middle is 200, the centre of a 400
// pixel window.
bool centredIn(const Image& shot, int width, int height)
{
    const Extent e = litExtent(shot);
    return shot.width == width && shot.height == height && !e.empty() &&
           std::abs((e.left + e.right + 1) / 2.0 - width / 2.0) <= 3.0 &&
           std::abs((e.bottom + e.top + 1) / 2.0 - height / 2.0) <= 3.0;
}

class WindowTest : public DesktopTest {
protected:
    WindowTest() : DesktopTest("4096x3072x24") {}

    // Starts the demo and waits for its window.
    Window launch(const std::vector<std::string>& args = {})
    {
        const Window w = startWindow(testpaths::quelvor, args, "Quadrilateri", &demo);
        // A zero window is returned at once, and each test's own ASSERT_NE reports it. A blank
        // window is recorded as a failure but still returned, because googletest's ASSERT macros
        // need a function returning void.
        if (w) {
            // The first frame on the screen.
            EXPECT_FALSE(
                litExtent(waitForPicture(w, [](const Image& shot) { return !litExtent(shot).empty(); })).empty())
                << "nothing drawn within 10 s";
        }
        return w;
    }

    // Filled by launch(). As a member of the derived class it is destroyed before the members of
    // DesktopTest.
    std::unique_ptr<Process> demo;
};

TEST_F(WindowTest, OpensA400By400WindowTitledQuadrilateri)
{
    const Window w = launch();
    ASSERT_NE(w, 0u) << "no mapped window titled \"Quadrilateri\"";
    EXPECT_EQ(x->title(w), "Quadrilateri");
    int width = 0, height = 0;
    ASSERT_TRUE(x->size(w, &width, &height));
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 400);
}

TEST_F(WindowTest, GlutsOwnCommandLineOptionsChangeNothing)
{
    // Honoured, these would send the window to display :99, shrink it to
    // 10x10 and start it iconified.
    const Window w = launch({"-display", ":99", "-geometry", "10x10", "-iconic", "-sync"});
    ASSERT_NE(w, 0u) << "no mapped window titled \"Quadrilateri\" on the display from $DISPLAY";
    int width = 0, height = 0;
    ASSERT_TRUE(x->size(w, &width, &height));
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 400);
    // The size checks answer for -geometry, and finding the window at all for -display; this one
    // answers for -iconic.
    EXPECT_TRUE(x->mapped(w));
    EXPECT_TRUE(demo->running());
}

TEST_F(WindowTest, TheBoxTurns)
{
    const Window w = launch();
    ASSERT_NE(w, 0u);
    const Image first = x->capture(w);
    const Image second = waitForPicture(
        w, [&first](const Image& shot) { return shot.rgb != first.rgb; }, 5);
    // Buffers of different lengths would also compare unequal, so equal sizes are required before
    // a difference counts as turning.
    ASSERT_EQ(first.rgb.size(), second.rgb.size());
    EXPECT_FALSE(litExtent(first).empty()) << "nothing drawn";
    EXPECT_NE(first.rgb, second.rgb) << "the picture did not change in 5 s";
}

TEST_F(WindowTest, AWideWindowShowsTheBoxAtTheSameScaleUnstretched)
{
    // Whatever the angle, the box's projection is between 20 units (its
    // edge) and 20 * sqrt(3) units (its diagonal) across in any direction,
    // and centred. At 8 pixels a unit (50 units over 400 pixels) that is
    // 160 to 277 pixels, wide or tall. Stretched sideways to 800 pixels the
    // width would be 320 or more.
    const Window w = launch();
    ASSERT_NE(w, 0u);
    // The same window serves both sizes. The lambda below copies the two values under new names
    // because C++17 lambdas cannot capture structured bindings.
    for (const auto& [width, height] : {std::pair{400, 400}, std::pair{800, 400}}) {
        if (width != 400) {
            ASSERT_TRUE(x->resize(w, width, height, 5)) << "window not resized to " << width << "x" << height;
            // Redrawn at the new size: the box centred in the wider window.
            waitForPicture(
                w, [wide = width, tall = height](const Image& shot) { return centredIn(shot, wide, tall); }, 5);
        }
        for (int shot = 0; shot < 5; ++shot) {
            const Image image = x->capture(w);
            ASSERT_EQ(image.width, width);
            const Extent e = litExtent(image);
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " screenshot " + std::to_string(shot) +
                         ": box spans x " + std::to_string(e.left) + ".." + std::to_string(e.right) + ", y " +
                         std::to_string(e.bottom) + ".." + std::to_string(e.top));
            ASSERT_FALSE(e.empty());
            // The 160 to 277 range with 3 pixels of slack each way; a sideways stretch gives at
            // least 320 and fails the upper bound.
            EXPECT_GE(e.width(), 157);
            EXPECT_LE(e.width(), 280);
            EXPECT_GE(e.height(), 157);
            EXPECT_LE(e.height(), 280);
            EXPECT_NEAR((e.left + e.right + 1) / 2.0, width / 2.0, 3.0);
            EXPECT_NEAR((e.bottom + e.top + 1) / 2.0, height / 2.0, 3.0);
            // Spaces the captures out so that the five can show different angles.
            pause(70);
        }
    }
}

TEST_F(WindowTest, ACloseRequestFromTheWindowManagerEndsTheProgramCleanly)
{
    const Window w = launch();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(x->requestClose(w)) << "the window does not take WM_DELETE_WINDOW";
    const Outcome out = demo->wait(2.0);
    // Three cases are kept apart: not finished means the wait ran out, finished but not exited
    // means a signal whose number is in status, and exited means status is the exit code.
    EXPECT_TRUE(out.finished) << "still running 2 s after the close request";
    EXPECT_TRUE(out.exited) << "ended by signal " << out.status;
    EXPECT_EQ(out.status, 0);
}

TEST_F(WindowTest, SurvivesAStormOfResizesAndEndsUnstretched)
{
    const Window w = launch();
    ASSERT_NE(w, 0u);
    // The fixed seed repeats the same storm on each run with the same standard library.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> width(1, 4000), height(1, 3000), pick(0, 9);
    for (int i = 0; i < 300; ++i) {
        // One draw a statement: the order of a call's arguments is unspecified.
        const int kind = pick(rng);
        const int wide = width(rng);
        const int tall = height(rng);
        // About one resize in ten is 1 pixel wide and another one in ten 1 pixel tall. The result
        // is ignored here; only the final resize has to succeed.
        x->resize(w, kind == 0 ? 1 : wide, kind == 1 ? 1 : tall, 0);
    }
    ASSERT_TRUE(x->resize(w, 900, 500, 5));
    const Image image = waitForPicture(w, [](const Image& shot) { return centredIn(shot, 900, 500); });
    ASSERT_TRUE(demo->running()) << "the demo died in the storm";
    // 500 pixels for 50 units: 10 pixels a unit, so 200 to 346 pixels across.
    ASSERT_EQ(image.width, 900);
    const Extent e = litExtent(image);
    // 200 to 346 with 3 pixels of slack. Stretched over the 900 pixel width, a unit would be 18
    // pixels and the box at least 360 wide.
    EXPECT_GE(e.width(), 197);
    EXPECT_LE(e.width(), 349);
    EXPECT_GE(e.height(), 197);
    EXPECT_LE(e.height(), 349);
    EXPECT_NEAR((e.left + e.right + 1) / 2.0, 450.0, 3.0);
    EXPECT_NEAR((e.bottom + e.top + 1) / 2.0, 250.0, 3.0);
}

TEST_F(WindowTest, EndsPromptlyAndWithoutASignalWhenItsXServerDies)
{
    const Window w = launch();
    ASSERT_NE(w, 0u);
    // The test's own client goes first, while the server is still alive, so it is not left holding
    // a dead connection.
    x.reset();
    server->kill();
    const Outcome out = demo->wait(2.0);
    EXPECT_TRUE(out.finished) << "still running 2 s after its X server died";
    // The exit code is left open here; only death by signal is ruled out.
    EXPECT_TRUE(out.exited) << "ended by signal " << out.status;
}

TEST(XClientTest, AnXErrorFailsTheOneCallNotTheWholeTestProgram)
{
    std::string error;
    const auto server = VirtualDisplay::start("640x480x24", &error);
    ASSERT_TRUE(server) << error;
    XClient x(server->name());
    ASSERT_TRUE(x.connected());
    const Window noSuchWindow = 0x3fffff7;
    int width = 0, height = 0;
    EXPECT_FALSE(x.size(noSuchWindow, &width, &height));
    EXPECT_EQ(x.title(noSuchWindow), "");
    EXPECT_TRUE(x.capture(noSuchWindow).rgb.empty());
    // Getting this far is part of the test, since Xlib's default error handler would have ended
    // the process.
    const std::string errors = x.takeErrors();
    EXPECT_NE(errors.find("BadWindow"), std::string::npos) << errors;
    EXPECT_EQ(x.takeErrors(), "") << "errors are reported once";
}

TEST(NoDisplayTest, WithoutADisplayGlutSaysSoAndTheProgramFails)
{
    // No fixture here, so no private server is started, and DISPLAY is removed from the child's
    // environment.
    Process demo({testpaths::quelvor}, {{"DISPLAY", Process::unset}});
    const Outcome out = demo.wait(10);
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(out.exited) << "ended by signal " << out.status;
    EXPECT_NE(out.status, 0);
    EXPECT_NE(out.stderrText.find("failed to open display"), std::string::npos) << out.stderrText;
}

} // namespace
