// The Windows build (./build-windows.sh) under wine, on a private X server:
// the window, its picture against the model, and a close request.
//
//   QUELVOR_WINDOWS_EXE=$PWD/build-windows/quelvor.exe ctest -L wine
//   (QUELVOR_WINE_SCREENSHOT=FILE.png also keeps the screenshot)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "frame_check.h"
#include "frame_model.h"
#include "process.h"
#include "temp_dir.h"
#include "virtual_display.h"
#include "x_client.h"

namespace {

const char wineLoader[] = "/usr/lib/wine/wine64";
const char wineServer[] = "/usr/lib/wine/wineserver";

bool lit(const Image& shot)
{
    return std::any_of(shot.rgb.begin(), shot.rgb.end(), [](std::uint8_t v) { return v > 40; });
}

// The clock tick (0..1439) whose frame the screenshot is, or -1.
int clockAngleOf(const Image& shot)
{
    for (int tick = 0; tick < 1440; ++tick) {
        if (compareFrame(model::predict(400, 400, 0.25 * tick), shot).ok()) {
            return tick;
        }
    }
    return -1;
}

class WineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* exe = std::getenv("QUELVOR_WINDOWS_EXE");
        ASSERT_TRUE(exe && *exe) << "set QUELVOR_WINDOWS_EXE to the quelvor.exe that ./build-windows.sh made";
        executable = exe;
        std::string error;
        server = VirtualDisplay::start("1024x768x24", &error);
        ASSERT_TRUE(server) << error;
        prefix = std::make_unique<TempDir>();
        // No prompts to install .NET or a browser engine into the prefix.
        env = {{"DISPLAY", server->name()},
               {"WINEPREFIX", prefix->path()},
               {"WINEDEBUG", "-all"},
               {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
        Process boot({wineLoader, "wineboot", "-i"}, env);
        const Outcome booted = boot.wait(180);
        ASSERT_TRUE(booted.exited && booted.status == 0) << "wineboot: " << booted.stderrText;
        x = std::make_unique<XClient>(server->name());
        ASSERT_TRUE(x->connected());
    }

    void TearDown() override
    {
        if (prefix) {
            Process stop({wineServer, "-k"}, env);
            stop.wait(30);
        }
    }

    std::string executable;
    std::unique_ptr<VirtualDisplay> server;
    std::unique_ptr<TempDir> prefix;
    std::map<std::string, std::string> env;
    std::unique_ptr<XClient> x;
};

TEST_F(WineTest, TheWindowsBuildOpensTheWindowDrawsTheBoxAndClosesCleanly)
{
    Process demo({wineLoader, executable}, env);
    const Window w = x->waitForWindow("Quadrilateri", 60);
    ASSERT_NE(w, 0u) << "no window titled \"Quadrilateri\"\n" << demo.wait(0).stderrText;
    int width = 0, height = 0;
    ASSERT_TRUE(x->size(w, &width, &height));
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 400);

    // The box drawn.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Image first = x->capture(w);
    while (!lit(first) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        first = x->capture(w);
    }
    ASSERT_TRUE(lit(first)) << "nothing drawn in 30 s";

    // Each screenshot is a frame of the clock: its angle is found among the
    // 1440 the clock can produce. A later one is at another angle: it turns.
    const Image shot = x->capture(w);
    ASSERT_EQ(shot.width, 400);
    ASSERT_EQ(shot.height, 400);
    const int matched = clockAngleOf(shot);
    ASSERT_GE(matched, 0) << "the screenshot matches the model at no angle the clock can produce";
    Image later = x->capture(w);
    while (later.rgb == shot.rgb && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later = x->capture(w);
    }
    const int laterMatched = clockAngleOf(later);
    ASSERT_GE(laterMatched, 0) << "a later screenshot matches the model at no angle the clock can produce";
    EXPECT_NE(laterMatched, matched) << "the box did not turn";
    std::printf("wine: the screenshots are the model's frames at %.2f and then %.2f deg\n", 0.25 * matched,
                0.25 * laterMatched);
    if (const char* keep = std::getenv("QUELVOR_WINE_SCREENSHOT")) {
        std::string error;
        EXPECT_TRUE(writePng(later, keep, &error)) << error;
    }

    // A close request, as a window manager sends it.
    ASSERT_TRUE(x->requestClose(w)) << "the window does not take WM_DELETE_WINDOW";
    const Outcome out = demo.wait(10);
    EXPECT_TRUE(out.finished) << "still running 10 s after the close request";
    EXPECT_TRUE(out.exited) << "ended by signal " << out.status;
    EXPECT_EQ(out.status, 0) << out.stderrText;
}

} // namespace
