// A desktop of its own for each window test: a private X server of the
// screen size given, and a client of it that finds windows, photographs
// them and sends them input; programs are started on it.
#ifndef QUELVOR_DESKTOP_TEST_H
#define QUELVOR_DESKTOP_TEST_H

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// settings.h comes before X's headers: Xlib defines None as a macro, which
// would turn Culling::None into a number in every file after it.
#include "process.h"
#include "settings.h"
#include "virtual_display.h"
#include "x_client.h"

class DesktopTest : public ::testing::Test {
protected:
    explicit DesktopTest(std::string screen = "1024x768x24") : screen_(std::move(screen)) {}

    void SetUp() override
    {
        std::string error;
        server = VirtualDisplay::start(screen_, &error);
        ASSERT_TRUE(server) << error;
        x = std::make_unique<XClient>(server->name());
        ASSERT_TRUE(x->connected());
    }

    // Starts a program on this desktop and waits up to 10 s for its window
    // with this title, moved to (20, 20) as a window manager might place it;
    // 0 when none appears.
    Window startWindow(const std::string& program, const std::vector<std::string>& args, const std::string& title,
                       std::unique_ptr<Process>* process)
    {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        *process = std::make_unique<Process>(argv, std::map<std::string, std::string>{{"DISPLAY", server->name()}});
        const Window w = x->waitForWindow(title, 10);
        if (w) {
            EXPECT_TRUE(x->move(w, 20, 20, 5));
        }
        return w;
    }

    // Screenshots until one satisfies `wanted` or `seconds` pass; the last one.
    template <typename Wanted>
    Image waitForPicture(Window w, Wanted wanted, double seconds = 10)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        Image shot = x->capture(w);
        while (!wanted(shot) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            shot = x->capture(w);
        }
        return shot;
    }

    std::unique_ptr<VirtualDisplay> server;
    std::unique_ptr<XClient> x;

private:
    std::string screen_;
};

#endif
