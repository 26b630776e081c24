// quelvor-frames, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_check.h"
#include "frame_model.h"
#include "image.h"
#include "process.h"

namespace {

class FramesToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quelvor-frames-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {})
    {
        std::vector<std::string> argv = {QUELVOR_FRAMES};
        argv.insert(argv.end(), args.begin(), args.end());
        Process tool(argv, env);
        return tool.wait(60);
    }

    std::string dir;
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
    {"unknown option", {"--colour", "red", "--out", "@/a.png"}, "unknown option"},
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
