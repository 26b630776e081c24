// The tick counter, preloaded into the real demo, reports through a file
// that others read while it runs: every report must appear whole.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "process.h"
#include "temp_dir.h"
#include "test_paths.h"
#include "virtual_display.h"

namespace {

TEST(TickCounterTest, TheCountsFileIsOnlyEverReplacedWholeNeverRewrittenInPlace)
{
    std::string error;
    const auto server = VirtualDisplay::start("640x480x24", &error);
    ASSERT_TRUE(server) << error;
    const TempDir dir;
    const std::string counts = dir / "counts";

    // Every change in the folder is seen: a rewrite in place shows as a
    // modification of the counts file itself, a replacement as a rename onto it.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE), 0);

    Process demo({testpaths::quelvor},
                 {{"DISPLAY", server->name()}, {"LD_PRELOAD", testpaths::tickCounter}, {"QUELVOR_COUNTS", counts}});
    ASSERT_TRUE(demo.started()) << demo.startError();

    int replaced = 0, rewrittenInPlace = 0, reads = 0, partialReads = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    alignas(inotify_event) char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        const ssize_t n = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->len == 0 || std::string(e->name) != "counts") {
                continue;
            }
            if (e->mask & IN_MOVED_TO) {
                ++replaced;
            } else {
                ++rewrittenInPlace;
            }
            // Read at once, as a reader racing the writer would.
            std::ifstream in(counts);
            double seconds = 0, firstFrame = 0, cpu = 0;
            long ticks = -1, frames = -1, rss = -1;
            ++reads;
            if (!(in >> seconds >> ticks >> frames >> firstFrame >> cpu >> rss)) {
                ++partialReads;
            }
        }
    }
    close(watch);
    demo.wait(0); // stopped before its folder goes away

    EXPECT_GT(replaced, 5) << "the counter reported fewer than 6 times in 2 s";
    EXPECT_EQ(rewrittenInPlace, 0) << "the counts file was truncated or written in place";
    EXPECT_EQ(partialReads, 0) << "of " << reads << " reads";
}

} // namespace
