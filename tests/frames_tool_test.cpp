// quelvor-frames, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame_check.h"
#include "frame_model.h"
#include "gif.h"
#include "image.h"
#include "json.h"
#include "process.h"
#include "settings.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace {

class FramesToolTest : public ::testing::Test {
protected:
    static Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {})
    {
        std::vector<std::string> argv = {testpaths::frames};
        argv.insert(argv.end(), args.begin(), args.end());
        Process tool(argv, env);
        return tool.wait(60);
    }

    const TempDir folder; // removed with what is in it after each test
    const std::string dir = folder.path();
};

TEST_F(FramesToolTest, AFrameMatchesTheModelEvenWithoutADisplay)
{
    const std::string out = dir + "/frame.png";
    const Outcome o = run({"--size", "800x400", "--angle", "90", "--out", out}, {{"DISPLAY", Process::unset}});
    ASSERT_TRUE(o.exited && o.status == 0) << o.stderrText;
    Image frame;
    std::string error;
    ASSERT_TRUE(readPng(out, &frame, &error)) << error;
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 400);
    const Comparison c = compareFrame(model::predict(800, 400, 90), frame);
    EXPECT_TRUE(c.ok()) << c.firstProblem;
    EXPECT_GT(c.pixelsChecked, 300000);
}

// Plain xvfb-run starts its server without -noreset: the server resets
// whenever its last client leaves and turns away whoever connects during
// the reset. The tool's first connection to such a server (the one that
// finds it there) stays open until GLUT has its own: the server's audit
// trail never falls to no client between the tool's first connection and
// its last.
TEST_F(FramesToolTest, OnAServerThatResetsItKeepsAConnectionUntilGlutHasItsOwn)
{
    // A display number no server holds, as xvfb-run -a finds one.
    int number = 99;
    while (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0 ||
           access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) {
        ++number;
    }
    const std::string display = ":" + std::to_string(number);
    std::string xvfb = "Xvfb";
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
    for (std::string folder; std::getline(path, folder, ':');) {
        if (access((folder + "/Xvfb").c_str(), X_OK) == 0) {
            xvfb = folder + "/Xvfb";
            break;
        }
    }
    Process server({xvfb, display, "-screen", "0", "64x64x24", "-nolisten", "tcp", "-audit", "4"}, {});
    ASSERT_TRUE(server.started()) << server.startError();
    for (int i = 0; i < 200 && access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) != 0; ++i) {
        ASSERT_TRUE(server.running()) << "Xvfb " << display << " did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const Outcome o = run({"--size", "64x48", "--angle", "30", "--out", dir + "/f.png"}, {{"DISPLAY", display}});
    EXPECT_TRUE(o.exited && o.status == 0) << o.stderrText;
    kill(server.pid(), SIGTERM);
    const Outcome audit = server.wait(10);
    // "... client 2 connected from local host ...", "... client 2 disconnected"
    int connected = 0, connections = 0;
    std::istringstream lines(audit.stderrText);
    std::string left; // a line after which no client was left, if any came after it
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" connected from ") != std::string::npos) {
            EXPECT_TRUE(left.empty()) << "the server was left without a client, and may have reset, after: " << left;
            ++connected;
            ++connections;
        } else if (line.find(" disconnected") != std::string::npos) {
            left = --connected == 0 ? line : "";
        }
    }
    EXPECT_GE(connections, 2) << audit.stderrText;
    EXPECT_EQ(connected, 0) << audit.stderrText;
}

TEST_F(FramesToolTest, ATurnWritesANumberedSeriesAndASheet)
{
    const Outcome o = run({"--size", "120x100", "--turn", "90", "--out", dir + "/turn.png", "--sheet", dir + "/s.png"});
    ASSERT_TRUE(o.exited && o.status == 0) << o.stderrText;
    for (int i = 0; i < 4; ++i) {
        const std::string path = dir + "/turn-00" + std::to_string(i) + ".png";
        Image frame;
        std::string error;
        ASSERT_TRUE(readPng(path, &frame, &error)) << error;
        const Comparison c = compareFrame(model::predict(120, 100, 90.0 * i), frame);
        EXPECT_TRUE(c.ok()) << path << ": " << c.firstProblem;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/turn-004.png"));

    // Four cells side by side, each with a label band under the frame.
    Image sheet;
    std::string error;
    ASSERT_TRUE(readPng(dir + "/s.png", &sheet, &error)) << error;
    EXPECT_EQ(sheet.width, 4 * 120);
    EXPECT_GT(sheet.height, 100);
    int white = 0;
    for (int y = 0; y < sheet.height - 100; ++y) {
        for (int x = 0; x < sheet.width; ++x) {
            const std::uint8_t* p = sheet.at(x, y);
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    }
    EXPECT_GT(white, 100) << "no label text under the frames";
}

// Any finite angle draws the frame of its remainder in one turn: huge ones
// included, which once drew an all-black frame and reported success.
TEST_F(FramesToolTest, AnyFiniteAngleDrawsTheFrameOfItsRemainder)
{
    struct Case {
        const char* given;
        const char* same;
        double reduced;
    };
    const Case cases[] = {{"1e39", "352", 352}, {"-90", "270", 270}, {"-1e300", "", std::fmod(-1e300, 360.0) + 360.0}};
    for (const Case& c : cases) {
        const std::string a = dir + "/a.png", b = dir + "/b.png";
        const Outcome o = run({"--size", "160x120", "--angle", c.given, "--out", a});
        ASSERT_TRUE(o.exited && o.status == 0) << c.given << ": " << o.stderrText;
        Image frame;
        std::string error;
        ASSERT_TRUE(readPng(a, &frame, &error)) << error;
        const Comparison cmp = compareFrame(model::predict(160, 120, c.reduced), frame);
        EXPECT_TRUE(cmp.ok()) << c.given << " drawn as " << c.reduced << ": " << cmp.firstProblem;
        if (*c.same) {
            ASSERT_EQ(run({"--size", "160x120", "--angle", c.same, "--out", b}).status, 0);
            Image other;
            ASSERT_TRUE(readPng(b, &other, &error)) << error;
            EXPECT_EQ(frame.rgb, other.rgb) << c.given << " and " << c.same << " differ";
        }
    }
}

// Each setting reaches the picture: the frame matches the model under it and
// not the demo's. (At 30 degrees each of them changes the picture; at 150,
// for one, culling none does not: the far faces cover the whole box.)
TEST_F(FramesToolTest, EachSettingReachesTheFrame)
{
    struct Case {
        std::vector<std::string> args;
        Settings settings;
    };
    Settings none, cw, usual, off, smooth;
    none.culling = Culling::None;
    cw.frontFace = FrontFace::Cw;
    usual.depth = DepthOrder::Usual;
    off.depth = DepthOrder::Off;
    smooth.shading = Shading::Smooth;
    const Case cases[] = {{{"--culling", "none"}, none},
                          {{"--front-face", "cw"}, cw},
                          {{"--depth", "usual"}, usual},
                          {{"--depth", "off"}, off},
                          {{"--shading", "smooth"}, smooth}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--size", "200x150", "--angle", "30", "--out", dir + "/f.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = run(args);
        ASSERT_TRUE(o.exited && o.status == 0) << o.stderrText;
        Image frame;
        std::string error;
        ASSERT_TRUE(readPng(dir + "/f.png", &frame, &error)) << error;
        const model::Prediction expected = model::predict(200, 150, 30, c.settings);
        const Comparison cmp = compareFrame(expected, frame);
        EXPECT_TRUE(cmp.ok()) << describeChanges(c.settings) << ": " << cmp.firstProblem;
        // And it differs from the demo's own frame in at least some pixels.
        EXPECT_FALSE(compareFrame(model::predict(200, 150, 30), frame).ok()) << describeChanges(c.settings);
    }
}

// One command, one animation: every frame as drawn, looping for ever, with
// the delays asked for.
TEST_F(FramesToolTest, AGifHoldsEveryFrameOfTheTurnLoopingWithItsDelay)
{
    struct Case {
        std::vector<std::string> args;
        std::size_t frames;
        int delayMs;
    };
    const Case cases[] = {
        {{"--turn", "30"}, 12, 500},                                  // 6 s for the turn
        {{"--turn", "2"}, 180, 30},                                   // 33.3 ms, rounded to 10 ms
        {{"--turn", "0.25"}, 1440, 20},                               // 4.2 ms, raised to the 20 ms floor
        {{"--angle", "10", "--angle", "20", "--delay", "45"}, 2, 50}, // 45 ms rounded
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--size", "64x48", "--gif", dir + "/t.gif", "--out", dir + "/f.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = run(args);
        ASSERT_TRUE(o.exited && o.status == 0) << o.stderrText;
        DecodedGif gif;
        std::string error;
        ASSERT_TRUE(readGif(dir + "/t.gif", &gif, &error)) << error;
        EXPECT_TRUE(gif.loopsForever);
        ASSERT_EQ(gif.frames.size(), c.frames);
        for (std::size_t i = 0; i < c.frames; ++i) {
            EXPECT_EQ(gif.delaysMs[i], c.delayMs) << "frame " << i;
        }
        // Spot frames: bit-identical to the PNG written beside it, and right.
        for (std::size_t i : {std::size_t{0}, c.frames / 2, c.frames - 1}) {
            char name[32];
            std::snprintf(name, sizeof name, "/f-%03zu.png", i);
            Image png;
            ASSERT_TRUE(readPng(dir + (c.frames == 1 ? "/f.png" : name), &png, &error)) << error;
            EXPECT_EQ(gif.frames[i].rgb, png.rgb) << "frame " << i;
        }
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
    }
}

TEST_F(FramesToolTest, EveryGifFrameMatchesTheModel)
{
    const Outcome o = run({"--size", "200x150", "--turn", "15", "--culling", "none", "--gif", dir + "/t.gif"});
    ASSERT_TRUE(o.exited && o.status == 0) << o.stderrText;
    DecodedGif gif;
    std::string error;
    ASSERT_TRUE(readGif(dir + "/t.gif", &gif, &error)) << error;
    ASSERT_EQ(gif.frames.size(), 24u);
    Settings none;
    none.culling = Culling::None;
    for (std::size_t i = 0; i < gif.frames.size(); ++i) {
        const Comparison c = compareFrame(model::predict(200, 150, 15.0 * static_cast<double>(i), none), gif.frames[i]);
        EXPECT_TRUE(c.ok()) << "frame " << i << ": " << c.firstProblem;
    }
}

// The shader renderer behind the same options: a sheet of frames and a GIF,
// each frame as the model predicts it.
TEST_F(FramesToolTest, TheShaderRendererWritesSheetsAndGifsThatMatchTheModel)
{
    Settings none;
    none.culling = Culling::None;
    const Outcome o = run({"--renderer", "shader", "--size", "160x120", "--turn", "60", "--culling", "none", "--out",
                           dir + "/f.png", "--sheet", dir + "/s.png", "--gif", dir + "/t.gif"});
    ASSERT_TRUE(o.exited && o.status == 0) << o.stderrText;
    DecodedGif gif;
    std::string error;
    ASSERT_TRUE(readGif(dir + "/t.gif", &gif, &error)) << error;
    ASSERT_EQ(gif.frames.size(), 6u);
    Image sheet;
    ASSERT_TRUE(readPng(dir + "/s.png", &sheet, &error)) << error;
    EXPECT_EQ(sheet.width, 6 * 160);
    for (std::size_t i = 0; i < 6; ++i) {
        const model::Prediction expected = model::predict(160, 120, 60.0 * static_cast<double>(i), none);
        Image frame;
        ASSERT_TRUE(readPng(dir + "/f-00" + std::to_string(i) + ".png", &frame, &error)) << error;
        const Comparison c = compareFrame(expected, frame);
        EXPECT_TRUE(c.ok()) << "frame " << i << ": " << c.firstProblem;
        EXPECT_EQ(gif.frames[i].rgb, frame.rgb) << "GIF frame " << i << " is not the frame drawn";
    }
}

// cmake --install puts the programs into PREFIX/bin, and they run from there.
// --model: a student's own model in the box's place. The box's own OBJ
// file draws the box's frame; a closed cube is counted face by face; a bad
// file is refused with its lines and nothing written.
TEST_F(FramesToolTest, AModelOfYourOwnIsDrawnInTheBoxsPlaceAndABadOneIsRefused)
{
    const std::string models = std::string(testpaths::sourceDir) + "/docs/models/";
    const std::string out = dir + "/box.png";
    const Outcome drawn = run({"--model", models + "box.obj", "--size", "517x333", "--angle", "30", "--out", out});
    ASSERT_TRUE(drawn.exited && drawn.status == 0) << drawn.stderrText;
    EXPECT_EQ(drawn.stderrText, "") << "the box's file has nothing to warn of";
    Image frame;
    std::string error;
    ASSERT_TRUE(readPng(out, &frame, &error)) << error;
    const Comparison c = compareFrame(model::predict(517, 333, 30), frame);
    EXPECT_TRUE(c.ok()) << c.firstProblem;

    // The cube's outward sides: under back culling, those facing the
    // viewer are drawn, showing their front side; with culling off, the
    // others are drawn too, showing their back side.
    for (const char* culling : {"back", "none"}) {
        const Outcome words = run({"--model", models + "cube.obj", "--angle", "30", "--culling", culling, "--describe"},
                                  {{"DISPLAY", Process::unset}});
        ASSERT_TRUE(words.exited && words.status == 0) << words.stderrText;
        std::istringstream line(words.stdoutText);
        std::string angle, drawnList, culledList;
        line >> angle >> drawnList >> culledList;
        std::string sentences;
        std::getline(line, sentences);
        const auto count = [](const std::string& list) {
            const std::string names = list.substr(list.find('=') + 1);
            return names == "-" ? 0 : 1 + static_cast<int>(std::count(names.begin(), names.end(), ','));
        };
        const int shown = count(drawnList), culled = count(culledList);
        if (std::string(culling) == "back") {
            EXPECT_EQ(shown + culled, 6) << words.stdoutText;
            EXPECT_GE(shown, 2) << words.stdoutText;
            EXPECT_LE(shown, 3) << words.stdoutText;
            EXPECT_NE(sentences.find("The model cube.obj, 6 faces: " + std::to_string(shown) + " drawn, " +
                                     std::to_string(shown) +
                                     " of them showing their front side and 0 their back side. " +
                                     std::to_string(culled) + " culled, as their back side faces the viewer."),
                      std::string::npos)
                << sentences;
        } else {
            EXPECT_EQ(shown, 6) << words.stdoutText;
            EXPECT_NE(sentences.find("6 drawn"), std::string::npos) << sentences;
            EXPECT_NE(sentences.find("Culling is off."), std::string::npos) << sentences;
        }
    }

    // Refused: the error lines as a compiler prints them, exit status 2.
    const std::string bad = dir + "/bad.obj";
    std::ofstream(bad) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n";
    const Outcome refused = run({"--model", bad, "--angle", "0", "--out", dir + "/bad.png"});
    EXPECT_TRUE(refused.exited && refused.status == 2) << refused.stderrText;
    EXPECT_EQ(refused.stderrText.rfind(bad + ":4: error: ", 0), 0u) << refused.stderrText;
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.png"));
    // The explorer refuses it the same way, before it opens a window.
    Process explore({testpaths::explore, "--model", bad}, {{"DISPLAY", Process::unset}});
    const Outcome notOpened = explore.wait(60);
    EXPECT_TRUE(notOpened.exited && notOpened.status == 2) << notOpened.stderrText;
    EXPECT_EQ(notOpened.stderrText.rfind(bad + ":4: error: ", 0), 0u) << notOpened.stderrText;
    const Outcome missing = run({"--model", dir + "/absent.obj", "--angle", "0", "--out", dir + "/bad.png"});
    EXPECT_TRUE(missing.exited && missing.status == 2) << missing.stderrText;
    EXPECT_NE(missing.stderrText.find("absent.obj: error: cannot read it"), std::string::npos) << missing.stderrText;
    const Outcome folder = run({"--model", dir, "--angle", "0", "--out", dir + "/bad.png"});
    EXPECT_TRUE(folder.exited && folder.status == 2) << folder.stderrText;
    EXPECT_EQ(folder.stderrText, dir + ": error: cannot read it: it is a folder, not a file\n");
}

TEST_F(FramesToolTest, InstalledIntoAPrefixTheFramesToolRuns)
{
    const std::string prefix = dir + "/prefix";
    Process install({testpaths::cmake, "--install", testpaths::buildDir, "--prefix", prefix}, {});
    const Outcome installed = install.wait(120);
    ASSERT_TRUE(installed.exited && installed.status == 0) << installed.stderrText;
    for (const char* program : {"quelvor", "quelvor-frames", "quelvor-explore"}) {
        EXPECT_EQ(access((prefix + "/bin/" + program).c_str(), X_OK), 0) << program << " not installed";
    }
    Process frames({prefix + "/bin/quelvor-frames", "--size", "200x100", "--angle", "42", "--out", dir + "/f.png"}, {});
    const Outcome o = frames.wait(60);
    ASSERT_TRUE(o.exited && o.status == 0) << o.stderrText;
    Image frame;
    std::string error;
    ASSERT_TRUE(readPng(dir + "/f.png", &frame, &error)) << error;
    const Comparison c = compareFrame(model::predict(200, 100, 42), frame);
    EXPECT_TRUE(c.ok()) << c.firstProblem;
}

// --help and --version answer on stdout with status 0, without a display:
// the man pages are made from them. --help names every option a tool takes,
// and the explorer's names where its web page is installed.
TEST_F(FramesToolTest, HelpAndVersionAnswerWithoutADisplay)
{
    const struct {
        const char* program;
        const char* name;
        std::vector<std::string> helpNames;
    } tools[] = {
        {testpaths::frames, "quelvor-frames", {"--angle", "--turn", "--out", "--sheet", "--gif", "--delay"}},
        {testpaths::explore, "quelvor-explore", {"--angle", "--paused", "keys:", QUELVOR_PAGE_PATH}},
    };
    const std::vector<std::string> shared = {"--size",    "--culling",  "--front-face", "--depth",
                                             "--shading", "--renderer", "--projection", "--flip",
                                             "--layers",  "view-test",  "hidden",       "--version"};
    for (const auto& tool : tools) {
        Process help({tool.program, "--help"}, {{"DISPLAY", Process::unset}});
        const Outcome h = help.wait(10);
        ASSERT_TRUE(h.exited && h.status == 0) << tool.name << ": " << h.stderrText;
        EXPECT_EQ(h.stdoutText.rfind(std::string("usage: ") + tool.name, 0), 0u) << h.stdoutText;
        std::vector<std::string> names = tool.helpNames;
        names.insert(names.end(), shared.begin(), shared.end());
        for (const std::string& name : names) {
            EXPECT_NE(h.stdoutText.find(name), std::string::npos) << tool.name << " --help does not name " << name;
        }
        Process version({tool.program, "--version"}, {{"DISPLAY", Process::unset}});
        const Outcome v = version.wait(10);
        ASSERT_TRUE(v.exited && v.status == 0) << tool.name << ": " << v.stderrText;
        EXPECT_EQ(v.stdoutText, std::string(tool.name) + " " + QUELVOR_VERSION + "\n");
    }
}

// --describe: one line per frame that a script can split and a person can
// read; the faces named drawn are the model's; the PNG of a frame carries
// the words as its Description, a GIF its first frame's as a comment.
TEST_F(FramesToolTest, DescribeNamesTheModelsFacesAndThePicturesCarryTheWords)
{
    const Outcome words = run({"--turn", "45", "--culling", "none", "--describe"}, {{"DISPLAY", Process::unset}});
    ASSERT_TRUE(words.exited && words.status == 0) << words.stderrText;
    std::istringstream lines(words.stdoutText);
    std::string line;
    int count = 0;
    Settings none;
    none.culling = Culling::None;
    while (std::getline(lines, line)) {
        const double angle = 45.0 * count++;
        char expected[16];
        std::snprintf(expected, sizeof expected, "%.2f ", angle);
        EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
        const model::FaceSet drawn = model::facesDrawn(angle, none);
        std::string names;
        for (int f = 0; f < model::FaceCount; ++f) {
            if (drawn[static_cast<std::size_t>(f)] &&
                std::abs(model::inwardFacing(static_cast<model::Face>(f), angle)) > 1e-3) {
                names += (names.empty() ? "" : ",") + std::string(model::faces[f].name);
            }
        }
        EXPECT_NE(line.find(" drawn=" + names + " culled=- Drawn: "), std::string::npos) << line;
        EXPECT_NE(line.find("Nothing is culled: culling is off."), std::string::npos) << line;
    }
    EXPECT_EQ(count, 8);

    const std::string png = dir + "/frame.png", gif = dir + "/turn.gif";
    const Outcome drawn = run({"--angle", "30", "--out", png, "--describe"});
    ASSERT_TRUE(drawn.exited && drawn.status == 0) << drawn.stderrText;
    std::string description;
    ASSERT_TRUE(readPngText(png, "Description", &description));
    EXPECT_EQ(drawn.stdoutText.substr(0, drawn.stdoutText.find('\n')),
              "30.00 drawn=top,right culled=bottom,front " + description);
    EXPECT_EQ(description.rfind("Drawn: the inner sides of the top and right faces.", 0), 0u) << description;

    const Outcome turned = run({"--size", "100x100", "--turn", "120", "--gif", gif});
    ASSERT_TRUE(turned.exited && turned.status == 0) << turned.stderrText;
    DecodedGif decoded;
    std::string error;
    ASSERT_TRUE(readGif(gif, &decoded, &error)) << error;
    EXPECT_EQ(decoded.frames.size(), 3u);
    EXPECT_EQ(decoded.comment.rfind("Drawn: the inner side of the top face. Culled", 0), 0u) << decoded.comment;

    // A sheet with --describe: a line for each of its frames.
    const Outcome sheet = run({"--angle", "0", "--angle", "90", "--sheet", dir + "/s.png", "--describe"});
    ASSERT_TRUE(sheet.exited && sheet.status == 0) << sheet.stderrText;
    EXPECT_EQ(sheet.stdoutText.rfind("0.00 drawn=top culled=bottom,front Drawn:", 0), 0u) << sheet.stdoutText;
    EXPECT_NE(sheet.stdoutText.find("\n90.00 drawn=bottom,right culled=top,front Drawn:"), std::string::npos)
        << sheet.stdoutText;
}

// A pixel's account: the words say why, for a pixel where the model says a
// drawn face covers a culled one; --json holds the same in its schema; the
// depth view is each pixel's final depth as grey, white where nothing
// writes depth.
TEST_F(FramesToolTest, WhyTellsAPixelsStoryAndTheDepthViewShowsTheBuffer)
{
    // At 30 degrees the top face (drawn) lies over the front face (culled)
    // around (200, 120), as the model places them.
    const std::array<model::Vec3, 4> top = model::faceCornersInWindow(model::Top, 30, 400, 400);
    const std::array<model::Vec3, 4> front = model::faceCornersInWindow(model::Front, 30, 400, 400);
    const auto inside = [](const std::array<model::Vec3, 4>& q, double x, double y) {
        int sign = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const double e = (q[(i + 1) % 4].x - q[i].x) * (y - q[i].y) - (q[(i + 1) % 4].y - q[i].y) * (x - q[i].x);
            sign += e > 2 ? 1 : e < -2 ? -1 : 0;
        }
        return std::abs(sign) == 4;
    };
    ASSERT_TRUE(inside(top, 200.5, 279.5) && inside(front, 200.5, 279.5)) << "the fixture's pixel moved";
    ASSERT_TRUE(model::facesDrawn(30, Settings())[model::Top] && !model::facesDrawn(30, Settings())[model::Front]);

    const Outcome words = run({"--angle", "30", "--why", "200,120", "--why", "5,5"}, {{"DISPLAY", Process::unset}});
    ASSERT_TRUE(words.exited && words.status == 0) << words.stderrText;
    EXPECT_EQ(words.stdoutText,
              "Pixel (200, 120): 1. top face (blue): drawn, its front side faces you; depth 0.44, the buffer held "
              "1.00 (as cleared), 0.44 is less, so it passes and the pixel turns blue. 3. front face (green): "
              "culled: on the screen its corners run clockwise, and the front face is counter-clockwise, so you see "
              "its back side, and back faces are culled. In the end the pixel shows blue, from 1 (top face).\n"
              "Pixel (5, 5): no face or line covers it, so it shows the black background.\n");

    // With culling off both are drawn: the front face's outside is nearer,
    // and in the reversed range the farther, the top face's inside, has the
    // smaller depth and wins.
    const Outcome json =
        run({"--angle", "30", "--culling", "none", "--why", "200,120", "--json", "--out", dir + "/a.png"});
    ASSERT_TRUE(json.exited && json.status == 0) << json.stderrText;
    const json::Document doc = json::parse(json.stdoutText);
    ASSERT_TRUE(doc.ok) << doc.error << "\n" << json.stdoutText;
    ASSERT_EQ(doc.root().type, json::Type::Array);
    ASSERT_EQ(doc.root().size, 1u);
    const json::Value& pixel = doc.element(doc.root(), 0);
    const auto member = [&](const json::Value& v, const char* name) -> const json::Value& {
        const json::Value* m = doc.find(v, name);
        static const json::Value none;
        EXPECT_NE(m, nullptr) << "no \"" << name << "\" in " << json.stdoutText;
        return m != nullptr ? *m : none;
    };
    EXPECT_EQ(member(pixel, "x").number, 200);
    EXPECT_EQ(member(pixel, "y").number, 120);
    const json::Value& fragments = member(pixel, "fragments");
    ASSERT_EQ(fragments.size, 2u) << json.stdoutText;
    const char* names[] = {"top", "front"};
    double depths[2] = {0, 0};
    for (std::uint32_t i = 0; i < 2; ++i) {
        const json::Value& f = doc.element(fragments, i);
        EXPECT_EQ(f.size, 8u) << "draw, kind, name, culled, side, depth, test, rgb";
        EXPECT_EQ(member(f, "draw").number, i == 0 ? 1 : 3);
        EXPECT_EQ(doc.text(member(f, "kind")), "face");
        EXPECT_EQ(doc.text(member(f, "name")), names[i]);
        EXPECT_EQ(doc.find(f, "line"), nullptr) << "the box's faces have no line";
        EXPECT_EQ(member(f, "culled").type, json::Type::False);
        EXPECT_EQ(doc.text(member(f, "side")), i == 0 ? "front" : "back");
        EXPECT_EQ(doc.text(member(f, "test")), i == 0 ? "pass" : "fail");
        EXPECT_EQ(member(f, "rgb").size, 3u);
        depths[i] = member(f, "depth").number;
    }
    EXPECT_LT(depths[0], depths[1]) << "the farther face must have the smaller depth";
    const json::Value& shown = member(pixel, "shown");
    EXPECT_EQ(member(shown, "draw").number, 1);
    EXPECT_EQ(doc.element(member(shown, "rgb"), 2).number, 255);
    // A pixel where nothing is drawn: "draw" null.
    const Outcome empty = run({"--angle", "30", "--why", "5,5", "--json"});
    ASSERT_TRUE(empty.exited && empty.status == 0) << empty.stderrText;
    EXPECT_EQ(empty.stdoutText,
              "[\n{\"x\": 5, \"y\": 5,\n \"fragments\": [],\n \"shown\": {\"draw\": null, \"rgb\": [0, 0, 0]}}\n]\n");
    EXPECT_TRUE(std::filesystem::exists(dir + "/a.png"));

    // The depth view: the top face's depth where it wins, the cleared
    // buffer white, and white everywhere with the depth test off.
    const std::string view = dir + "/depth.png", off = dir + "/off.png";
    for (const auto& [file, depth] : {std::pair{view, "reversed"}, std::pair{off, "off"}}) {
        const Outcome o = run({"--angle", "30", "--culling", "none", "--depth", depth, "--depth-view", "--out", file});
        ASSERT_TRUE(o.exited && o.status == 0) << o.stderrText;
    }
    Image picture, white;
    std::string error;
    ASSERT_TRUE(readPng(view, &picture, &error)) << error;
    ASSERT_TRUE(readPng(off, &white, &error)) << error;
    const std::uint8_t* p = picture.at(200, 400 - 1 - 120);
    EXPECT_EQ(p[0], static_cast<int>(std::lround(255 * depths[0])));
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
    EXPECT_EQ(picture.at(5, 5)[0], 255);
    EXPECT_EQ(std::count(white.rgb.begin(), white.rgb.end(), 255), static_cast<long>(white.rgb.size()));
}

// The members are read through GetParam(), which cppcheck does not follow.
struct BadInput {
    // cppcheck-suppress unusedStructMember
    const char* what;
    // cppcheck-suppress unusedStructMember
    std::vector<std::string> args; // "@" stands for the test's folder
    // cppcheck-suppress unusedStructMember
    const char* message;
};

const BadInput badInputs[] = {
    {"angle not a number", {"--angle", "ninety", "--out", "@/a.png"}, "angle 'ninety' is not a number"},
    {"angle with trailing junk", {"--angle", "90deg", "--out", "@/a.png"}, "is not a number"},
    {"angle not finite", {"--angle", "inf", "--out", "@/a.png"}, "is not a number"},
    {"size without x", {"--size", "400", "--out", "@/a.png"}, "is not WxH"},
    {"size zero", {"--size", "0x400", "--out", "@/a.png"}, "is not WxH"},
    {"size too large", {"--size", "400x8193", "--out", "@/a.png"}, "is not WxH"},
    {"size negative", {"--size", "-4x400", "--out", "@/a.png"}, "is not WxH"},
    {"size not numbers", {"--size", "wxh", "--out", "@/a.png"}, "is not WxH"},
    {"missing folder", {"--angle", "0", "--out", "@/a.png", "--sheet", "@/no/such/folder/s.png"}, "cannot write"},
    {"path is a folder", {"--angle", "0", "--out", "@"}, "it is a folder"},
    {"path is a pipe", {"--angle", "0", "--out", "@/pipe"}, "it is not a plain file"},
    {"no output", {"--angle", "0"}, "nothing to write"},
    {"value missing", {"--out"}, "--out needs a value"},
    {"unknown option", {"--tint", "red", "--out", "@/a.png"}, "unknown option"},
    {"colour unknown", {"--colour", "red", "--out", "@/a.png"}, "--colour 'red' is not one of faces|sides"},
    {"sheet past the limit", {"--size", "8192x8192", "--turn", "0.25", "--sheet", "@/s.png"}, "more than the limit"},
    {"large sheet past the limit",
     {"--size", "4000x4000", "--turn", "30", "--sheet", "@/s.png"},
     "more than the limit"},
    {"culling unknown",
     {"--culling", "sideways", "--out", "@/a.png"},
     "--culling 'sideways' is not one of back|front|none"},
    {"front face unknown", {"--front-face", "left", "--out", "@/a.png"}, "--front-face 'left' is not one of ccw|cw"},
    {"depth unknown", {"--depth", "near", "--out", "@/a.png"}, "--depth 'near' is not one of reversed|usual|off"},
    {"projection unknown",
     {"--projection", "sideways", "--out", "@/a.png"},
     "--projection 'sideways' is not one of ortho|perspective"},
    {"layer unknown", {"--layers", "normals,view", "--out", "@/a.png"}, "--layers 'normals,view' is not none"},
    {"flip of an open side",
     {"--flip", "left", "--out", "@/a.png"},
     "--flip 'left' is not none or a list of top, bottom"},
    {"flip of a face twice", {"--flip", "top,top", "--out", "@/a.png"}, "--flip 'top,top' is not none"},
    {"flip empty", {"--flip", "", "--out", "@/a.png"}, "--flip '' is not none"},
    {"delay not a number", {"--turn", "90", "--gif", "@/t.gif", "--delay", "fast"}, "delay 'fast' is not"},
    {"delay too short", {"--turn", "90", "--gif", "@/t.gif", "--delay", "10"}, "from 20 to 655350"},
    {"delay too long", {"--turn", "90", "--gif", "@/t.gif", "--delay", "655351"}, "from 20 to 655350"},
    {"delay not whole", {"--turn", "90", "--gif", "@/t.gif", "--delay", "25.5"}, "whole number"},
    {"delay without a gif", {"--turn", "90", "--out", "@/t.png", "--delay", "50"}, "--delay is for --gif"},
    {"gif is a folder", {"--turn", "90", "--gif", "@"}, "it is a folder"},
    {"gif in a missing folder", {"--turn", "90", "--gif", "@/no/such/t.gif"}, "cannot write"},
    {"gif is a pipe", {"--turn", "90", "--gif", "@/pipe", "--out", "@/a.png"}, "it is not a plain file"},
    {"renderer unknown", {"--renderer", "gl2", "--out", "@/a.png"}, "--renderer 'gl2' is not one of fixed|shader"},
    {"shading unknown", {"--shading", "Smooth", "--out", "@/a.png"}, "--shading 'Smooth' is not one of flat|smooth"},
    {"why past the right edge", {"--why", "400,0", "--out", "@/a.png"}, "--why 400,0 is outside the picture"},
    {"why past the bottom", {"--size", "300x200", "--why", "10,200"}, "rows 0 to 199"},
    {"why negative", {"--why", "-1,5"}, "--why -1,5 is outside the picture"},
    {"why not whole", {"--why", "1.5,2"}, "--why '1.5,2' is not two whole numbers X,Y"},
    {"why one number", {"--why", "12"}, "is not two whole numbers"},
    {"why words", {"--why", "a,b"}, "is not two whole numbers"},
    {"why with a space", {"--why", "1, 2"}, "is not two whole numbers"},
    {"why with a sign", {"--why", "+1,2"}, "is not two whole numbers"},
    {"why three numbers", {"--why", "1,2,3"}, "is not two whole numbers"},
    {"why empty", {"--why", ""}, "is not two whole numbers"},
    {"why huge", {"--why", "99999999999999999999,1"}, "is not two whole numbers"},
    {"why with a turn", {"--turn", "30", "--why", "5,5"}, "at most one --angle, and no --turn"},
    {"why with two angles", {"--angle", "0", "--angle", "90", "--why", "5,5", "--out", "@/a.png"}, "no --turn"},
    {"json without why", {"--json", "--out", "@/a.png"}, "--json is for --why"},
    {"depth view without a picture", {"--depth-view", "--why", "5,5"}, "--depth-view writes a picture"},
};

class FramesToolBadInput : public FramesToolTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(FramesToolBadInput, IsRefusedInOneLineWithStatus2AndWritesNothing)
{
    std::vector<std::string> args;
    for (std::string a : GetParam().args) {
        if (a[0] == '@') {
            a = dir + a.substr(1);
        }
        args.push_back(a);
    }
    // A named pipe stands for the special files (devices, pipes) that must
    // be refused rather than replaced.
    const std::string pipe = dir + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const Outcome o = run(args);
    ASSERT_TRUE(o.finished && o.exited);
    struct stat st {};
    EXPECT_TRUE(stat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the pipe was replaced";
    unlink(pipe.c_str());
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.stderrText.find(GetParam().message), std::string::npos) << o.stderrText;
    EXPECT_EQ(std::count(o.stderrText.begin(), o.stderrText.end(), '\n'), 1) << o.stderrText;
    EXPECT_EQ(o.stderrText.rfind("quelvor-frames: ", 0), 0u) << o.stderrText;
    // Nothing at all appears in the folder, not even the outputs that were fine.
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "files left behind in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Cases, FramesToolBadInput, ::testing::ValuesIn(badInputs), [](const auto& info) {
    std::string name = info.param.what;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

} // namespace
