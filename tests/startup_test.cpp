// The real quelvor binary, started on a private X server with a recorder
// preloaded (trace_shim.cpp): the start-up sequence, the render state it
// leaves for the event loop, and the clock as GLUT delivers it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "process.h"
#include "test_paths.h"
#include "virtual_display.h"

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        server = VirtualDisplay::start("1024x768x24", &error);
        ASSERT_TRUE(server) << error;
    }

    // Runs the demo until the trace ends it (at the first frame after
    // `ticks` ticks, once `frames` frames have been drawn); returns the
    // trace's lines.
    std::vector<std::string> trace(const std::vector<std::string>& args, int ticks, int frames = 0)
    {
        char path[] = "/tmp/quelvor-trace-XXXXXX";
        const int fd = mkstemp(path);
        close(fd);
        std::vector<std::string> argv = {testpaths::quelvor};
        argv.insert(argv.end(), args.begin(), args.end());
        Process demo(argv, {{"DISPLAY", server->name()},
                            {"LD_PRELOAD", testpaths::traceShim},
                            {"QUELVOR_TRACE", path},
                            {"QUELVOR_TRACE_TICKS", std::to_string(ticks)},
                            {"QUELVOR_TRACE_FRAMES", std::to_string(frames)}});
        const Outcome out = demo.wait(20);
        EXPECT_TRUE(out.finished && out.exited && out.status == 0) << "status " << out.status << "\n" << out.stderrText;
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        std::remove(path);
        return lines;
    }

    std::unique_ptr<VirtualDisplay> server;
};

// Drops the " t=..." timestamps, which vary from run to run.
std::string untimed(const std::string& line)
{
    return std::regex_replace(line, std::regex(" t=[0-9.]+"), "");
}

// Read back when the event loop is entered. 0x0201 GL_LESS, 0x0901 GL_CCW.
const std::string expectedState =
    "state clear=0,0,0,1 depthTest=1 depthFunc=0x0201 clearDepth=1 depthRange=0,1 cull=1 cullMode=0x0405 "
    "frontFace=0x0901 shadeModel=0x1d00 lighting=0 blend=0 texture2d=0 doubleBuffer=1 depthBits>0=1";

const std::vector<std::string> expectedStartup = {
    "glutInit argc=1 argv= [quelvor]",
    "glutInitDisplayMode 18",
    "glutInitWindowSize 400 400",
    "glutCreateWindow Quadrilateri",
    "glClearColor 0 0 0 1",
    "glEnable 0x0b71",     // GL_DEPTH_TEST
    "glShadeModel 0x1d00", // GL_FLAT
    "glEnable 0x0b44",     // GL_CULL_FACE
    "glCullFace 0x0405",   // GL_BACK
    "glutReshapeFunc",
    "glutDisplayFunc",
    "glutTimerFunc 33 value=1",
    "glutMainLoop",
    expectedState,
    "end",
};

std::vector<std::string> untimedAll(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& l : lines) {
        out.push_back(untimed(l));
    }
    return out;
}

TEST_F(StartupTest, SetsUpTheWindowAndRenderStateInOrder)
{
    EXPECT_EQ(untimedAll(trace({}, 0)), expectedStartup);
}

TEST_F(StartupTest, CommandLineArgumentsChangeNothingNotEvenGlutsOwnOptions)
{
    EXPECT_EQ(untimedAll(trace({"-display", ":99", "-geometry", "10x10", "-iconic", "-sync", "--help", "x"}, 0)),
              expectedStartup);
}

TEST_F(StartupTest, ReshapesBeforeTheFirstFrameAndTurnsAQuarterDegreeEachTick)
{
    // At least 40 ticks and at least 2 frames, however the two interleave.
    const int ticks = 40;
    const int frames = 2;
    const std::vector<std::string> lines = trace({}, ticks, frames);
    const std::regex armed("glutTimerFunc ([0-9]+) value=(-?[0-9]+) t=([0-9.]+)");
    const std::regex tick("tick ([0-9]+) value=(-?[0-9]+) t=([0-9.]+)");
    const std::regex frame("display ticks=([0-9]+)");
    const std::regex spin("glRotatef ([-0-9.e]+) 1 1 1");
    std::smatch m;

    double firstArmed = -1;
    double firstTick = -1;
    long ticksSeen = 0;
    long framesSeen = 0;
    long ticksAtFrame = -1;
    bool reshaped = false;
    std::string expectNext; // what must follow the previous tick
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE("trace line " + std::to_string(i + 1) + ": " + line);
        if (!expectNext.empty()) {
            EXPECT_EQ(untimed(line), expectNext);
            expectNext = expectNext == "glutPostRedisplay" ? "glutTimerFunc 1 value=1" : "";
        }
        if (line == "reshape 400 400") {
            reshaped = true;
        } else if (std::regex_match(line, m, armed) && firstArmed < 0) {
            firstArmed = std::stod(m[3]);
            EXPECT_EQ(m[1], "33");
            EXPECT_EQ(m[2], "1");
        } else if (std::regex_match(line, m, tick)) {
            ++ticksSeen;
            EXPECT_EQ(std::stol(m[1]), ticksSeen);
            EXPECT_EQ(m[2], "1");
            if (firstTick < 0) {
                firstTick = std::stod(m[3]);
            }
            expectNext = "glutPostRedisplay";
        } else if (std::regex_match(line, m, frame)) {
            ++framesSeen;
            EXPECT_TRUE(reshaped) << "a frame was drawn before the first reshape";
            ticksAtFrame = std::stol(m[1]);
        } else if (std::regex_match(line, m, spin)) {
            // The spin drawn is exactly a quarter degree per tick so far.
            EXPECT_EQ(std::stof(m[1]), 0.25f * static_cast<float>(ticksAtFrame));
        }
    }
    EXPECT_GE(ticksSeen, ticks);
    EXPECT_GE(framesSeen, frames);
    // The trace ends in a frame: it drew every tick seen.
    EXPECT_EQ(ticksAtFrame, ticksSeen);
    ASSERT_GE(firstArmed, 0);
    ASSERT_GE(firstTick, 0);
    // GLUT keeps time in whole milliseconds, so allow for one lost to rounding.
    EXPECT_GE(firstTick - firstArmed, 32.0) << "the first tick came too early";
}

} // namespace
