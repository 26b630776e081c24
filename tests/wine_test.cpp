// The Windows build (./build-windows.sh) under wine, on a private X server:
// the window, its picture against the model, and a close request.
//
//   QUELVOR_WINDOWS_EXE=$PWD/build-windows/quelvor.exe ctest -L wine
//   (QUELVOR_WINE_SCREENSHOT=FILE.png also keeps the screenshot)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "desktop_test.h"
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

constexpr int clockTicks = 1440; // quarter degrees in a turn

// The clock ticks at whose angles the model matches a screenshot. Edges may
// fall a pixel either way, so a frame matches its own tick and often one or
// two beside it: a short run of ticks, counted on from the first (past 1439
// it wraps to 0). Empty when it matches none.
struct TickRun {
    int first = -1;
    int count = 0;

    bool found() const { return count > 0; }
    bool contains(int tick) const { return found() && (tick - first + clockTicks) % clockTicks < count; }
    bool overlaps(const TickRun& other) const { return contains(other.first) || other.contains(first); }
    std::string degrees() const
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f to %.2f deg", 0.25 * first, 0.25 * ((first + count - 1) % clockTicks));
        return text;
    }
};

bool matchesTick(const Image& shot, int tick)
{
    return compareFrame(model::predict(400, 400, 0.25 * tick), shot).ok();
}

// The run of ticks that match, searched from the tick given onwards (the
// box turns forwards, so a later frame is found soon after an earlier one's).
TickRun matchingTicks(const Image& shot, int from)
{
    for (int i = 0; i < clockTicks; ++i) {
        const int tick = (from + i) % clockTicks;
        if (!matchesTick(shot, tick)) {
            continue;
        }
        TickRun run{tick, 1};
        while (run.count < clockTicks && matchesTick(shot, (run.first + clockTicks - 1) % clockTicks)) {
            run.first = (run.first + clockTicks - 1) % clockTicks;
            ++run.count;
        }
        while (run.count < clockTicks && matchesTick(shot, (run.first + run.count) % clockTicks)) {
            ++run.count;
        }
        return run;
    }
    return TickRun();
}

class WineTest : public DesktopTest {
protected:
    void SetUp() override
    {
        const char* exe = std::getenv("QUELVOR_WINDOWS_EXE");
        ASSERT_TRUE(exe && *exe) << "set QUELVOR_WINDOWS_EXE to the quelvor.exe that ./build-windows.sh made";
        executable = exe;
        DesktopTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        prefix = std::make_unique<TempDir>();
        // No prompts to install .NET or a browser engine into the prefix.
        env = {{"DISPLAY", server->name()},
               {"WINEPREFIX", prefix->path()},
               {"WINEDEBUG", "-all"},
               {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
        Process boot({wineLoader, "wineboot", "-i"}, env);
        const Outcome booted = boot.wait(180);
        ASSERT_TRUE(booted.exited && booted.status == 0) << "wineboot: " << booted.stderrText;
    }

    void TearDown() override
    {
        if (prefix) {
            Process stop({wineServer, "-k"}, env);
            stop.wait(30);
        }
    }

    std::string executable;
    std::unique_ptr<TempDir> prefix;
    std::map<std::string, std::string> env;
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
    ASSERT_TRUE(lit(waitForPicture(w, lit, 30))) << "nothing drawn in 30 s";

    // Each screenshot is a frame of the clock: it matches the model at one
    // of the 1440 angles the clock can produce (and perhaps its neighbours).
    const Image shot = x->capture(w);
    ASSERT_EQ(shot.width, 400);
    ASSERT_EQ(shot.height, 400);
    const TickRun matched = matchingTicks(shot, 0);
    ASSERT_TRUE(matched.found()) << "the screenshot matches the model at no angle the clock can produce";

    // It turns: a later screenshot matches the model only at angles where
    // the first does not. One a tick or so later may still share an angle
    // with it; the next ones are awaited.
    const auto turnDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Image later;
    TickRun laterMatched;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later = x->capture(w);
        if (later.rgb == shot.rgb) {
            continue;
        }
        laterMatched = matchingTicks(later, matched.first);
        ASSERT_TRUE(laterMatched.found()) << "a later screenshot matches the model at no angle the clock can produce";
    } while (!(laterMatched.found() && !laterMatched.overlaps(matched)) &&
             std::chrono::steady_clock::now() < turnDeadline);
    EXPECT_TRUE(laterMatched.found() && !laterMatched.overlaps(matched))
        << "the box did not turn in 30 s: the first screenshot matches the model at " << matched.degrees()
        << (laterMatched.found() ? ", the last at " + laterMatched.degrees() : ", the last is the same picture");
    std::printf("wine: the screenshots are the model's frames at %s and then %s\n", matched.degrees().c_str(),
                laterMatched.degrees().c_str());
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
