// The real demo for two minutes on a private X server: its memory must not
// creep and its tick rate must not sag.
//
// Mesa's software renderer keeps growing its own memory pools for a while
// after start-up, in steps of 0.5 to 3 MiB: seen here at 20 to 35 s, and in
// one run of many 1 MiB more between 60 s and 120 s; then flat for minutes.
// So growth is judged over the second minute, against 2 MiB: a leak of even
// 40 bytes a frame (at about 880 frames a second) would go past that; a warm-up
// step would not fail it. The growth after 10 s is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "temp_dir.h"
#include "test_paths.h"
#include "virtual_display.h"

namespace {

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

long ticksSoFar(const std::string& countsFile)
{
    std::ifstream in(countsFile);
    double seconds = 0;
    long ticks = -1;
    in >> seconds >> ticks;
    return ticks;
}

TEST(SoakTest, TwoMinutesWithoutMemoryGrowthOrSlowdown)
{
    const int seconds = 120;
    std::string error;
    const auto server = VirtualDisplay::start("1024x768x24", &error);
    ASSERT_TRUE(server) << error;
    const TempDir dir; // removed after the demo below has been stopped
    const std::string counts = dir / "counts";
    Process demo({testpaths::quelvor},
                 {{"DISPLAY", server->name()}, {"LD_PRELOAD", testpaths::tickCounter}, {"QUELVOR_COUNTS", counts}});

    std::vector<long> rss, ticks;
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s <= seconds; ++s) {
        std::this_thread::sleep_until(start + std::chrono::seconds(s));
        ASSERT_TRUE(demo.running()) << "the demo ended after " << s << " s";
        rss.push_back(residentKiB(demo.pid()));
        ticks.push_back(ticksSoFar(counts));
    }
    demo.wait(0);

    const int warmUp = 60;
    long peakAfter10 = 0, peakAfterWarmUp = 0;
    for (int s = 10; s <= seconds; ++s) {
        peakAfter10 = std::max(peakAfter10, rss[s]);
        if (s >= warmUp) {
            peakAfterWarmUp = std::max(peakAfterWarmUp, rss[s]);
        }
    }
    // The typical rate of the first and of the last half minute: the median
    // of the per-second rates, so that a few seconds in which another
    // program on this shared machine took the processor do not count.
    const auto medianRate = [&ticks](int from, int to) {
        std::vector<long> perSecond;
        for (int s = from; s < to; ++s) {
            perSecond.push_back(ticks[s + 1] - ticks[s]);
        }
        std::nth_element(perSecond.begin(), perSecond.begin() + perSecond.size() / 2, perSecond.end());
        return static_cast<double>(perSecond[perSecond.size() / 2]);
    };
    const double firstRate = medianRate(0, 30);
    const double lastRate = medianRate(seconds - 30, seconds);
    std::printf("soak: resident %ld KiB at 10 s (+%ld KiB after), %ld KiB at %d s (+%ld KiB after); "
                "median %.0f ticks/s in the first 30 s, %.0f in the last 30 s\n",
                rss[10], peakAfter10 - rss[10], rss[warmUp], warmUp, peakAfterWarmUp - rss[warmUp], firstRate,
                lastRate);
    EXPECT_LE(peakAfterWarmUp - rss[warmUp], 2048) << "resident memory grew after the renderer warmed up";
    ASSERT_GT(firstRate, 0);
    EXPECT_NEAR(lastRate / firstRate, 1.0, 0.10) << "the tick rate changed over the run";
}

} // namespace
