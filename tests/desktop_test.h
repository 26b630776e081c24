// A desktop of its own for each window test: a private X server of the
// screen size given, and a client of it that finds windows, photographs
// them and sends them input.
#ifndef QUELVOR_DESKTOP_TEST_H
#define QUELVOR_DESKTOP_TEST_H

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

// settings.h comes before X's headers: Xlib defines None as a macro, which
// would turn Culling::None into a number in every file after it.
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
