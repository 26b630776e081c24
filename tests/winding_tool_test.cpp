// quelvor-winding as a user runs it: its report, its exit status, and the
// fixed file it writes (whole, beside the input, never over it unasked).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "samples.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the tool with the arguments given (no shell characters in them).
Result winding(const TempDir& dir, const std::vector<std::string>& args)
{
    std::string command = std::string(testpaths::winding);
    for (const std::string& a : args) {
        command += " '" + a + "'";
    }
    command += " 2>'" + dir / "stderr" + "'";
    Result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return r;
    }
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        r.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = slurp(dir / "stderr");
    return r;
}

TEST(WindingTool, ReportsFacesToTurnAndExitsAsDiffDoes)
{
    TempDir dir;
    for (const samples::Sample& s : samples::all()) {
        spit(dir / (std::string(s.name) + ".obj"), samples::toObj(s.mesh));
    }
    spit(dir / "box.mtl", samples::boxMaterials());
    spit(dir / "bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\nf 1 2\n");
    spit(dir / "flat.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0.5\nv 0 1 0\nf 1 2 3 4\n");
    struct Expected {
        const char* file;
        int status;
        std::vector<std::string> last; // the last lines of stdout
        std::string err;
    };
    const std::string d = dir.path() + "/";
    const Expected table[] = {
        {"cube.obj", 0, {d + "cube.obj: 6 faces, 1 part (closed), no face to turn"}, ""},
        {"box.obj", 0, {d + "box.obj: 4 faces, 1 part (open), no face to turn"}, ""},
        {"cube-split-wrong.obj",
         1,
         {d + "cube-split-wrong.obj:24: error: face 12 is wound against its neighbours: it runs along the edge from "
              "vertex 2 to vertex 6 the same way as face 5 (line 17)",
          d + "cube-split-wrong.obj: 12 faces, 1 part (closed), 6 faces to turn"},
         ""},
        {"moebius.obj", 1, {d + "moebius.obj: 48 faces, 1 part (open), 1 part one-sided, no face to turn"}, ""},
        // Warnings alone leave the status 0.
        {"flat.obj",
         0,
         {d + "flat.obj:5: warning: face 1 is not flat: it is drawn as a fan of triangles from its first corner",
          d + "flat.obj: 1 face, 1 part (open), no face to turn"},
         ""},
        {"bad.obj",
         2,
         {},
         d + "bad.obj:3: error: vertex index 3 is out of range: the file has 2 vertices\n" + d +
             "bad.obj:4: error: a face needs at least 3 corners; this one has 2\n"},
        {"none.obj", 2, {}, "quelvor-winding: cannot read " + d + "none.obj: cannot open it\n"},
    };
    for (const Expected& e : table) {
        const Result r = winding(dir, {dir / e.file});
        EXPECT_EQ(r.status, e.status) << e.file << "\n" << r.out << r.err;
        std::vector<std::string> lines;
        std::istringstream out(r.out);
        for (std::string l; std::getline(out, l);) {
            lines.push_back(l);
        }
        ASSERT_GE(lines.size(), e.last.size()) << e.file;
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(e.last.size()), lines.end()), e.last)
            << e.file << "\n"
            << r.out;
        EXPECT_EQ(r.err, e.err) << e.file;
        if (e.status == 2) {
            EXPECT_EQ(r.out, "") << e.file;
        }
    }
}

TEST(WindingTool, FixWritesTheTurnedFileAndNeverOverTheInputUnasked)
{
    TempDir dir;
    const std::string broken = samples::toObj(samples::splitWrong(samples::cube()));
    spit(dir / "split.obj", broken);
    // Each (a, d, c) of the wrong split as (d, a, c).
    const std::vector<std::string> turnedLines = {"f 2 1 4", "f 7 5 8", "f 5 1 6", "f 4 3 8", "f 3 1 7", "f 6 2 8"};

    Result r = winding(dir, {dir / "split.obj", "--fix", dir / "fixed.obj"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string fixed = slurp(dir / "fixed.obj");
    for (const std::string& l : turnedLines) {
        EXPECT_NE(fixed.find("\n" + l + "\n"), std::string::npos) << l << " not in\n" << fixed;
    }
    EXPECT_EQ(fixed.size(), broken.size());
    EXPECT_NE(r.out.find(dir / "fixed.obj" + ": written with 6 faces turned\n"), std::string::npos) << r.out;
    r = winding(dir, {dir / "fixed.obj"});
    EXPECT_EQ(r.status, 0) << r.out;

    // Not over the input, by its name or another path to it, unless asked.
    for (const std::string& same : {dir / "split.obj", dir.path() + "/./split.obj"}) {
        r = winding(dir, {dir / "split.obj", "--fix", same});
        EXPECT_EQ(r.status, 2) << same;
        EXPECT_EQ(r.err, "quelvor-winding: --fix " + same +
                             " would write over the model itself; add --overwrite to do that\n");
        EXPECT_EQ(slurp(dir / "split.obj"), broken);
    }
    r = winding(dir, {dir / "split.obj", "--fix", dir / "split.obj", "--overwrite"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(slurp(dir / "split.obj"), fixed);

    // A write that fails leaves nothing behind, half-written or whole.
    r = winding(dir, {dir / "fixed.obj", "--fix", dir / "missing/out.obj"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("quelvor-winding: cannot write " + dir / "missing/out.obj" + ": "), std::string::npos)
        << r.err;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"fixed.obj", "split.obj", "stderr"}));
}

TEST(WindingTool, UsageAndOptions)
{
    TempDir dir;
    Result r = winding(dir, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("usage: quelvor-winding FILE.obj", 0), 0u) << r.err;
    r = winding(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: quelvor-winding FILE.obj", 0), 0u);
    r = winding(dir, {"--version"});
    EXPECT_EQ(r.out, std::string("quelvor-winding ") + QUELVOR_VERSION + "\n");
    r = winding(dir, {"a.obj", "--fixed"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quelvor-winding: unknown option '--fixed' (see --help)\n");
    r = winding(dir, {"a.obj", "--fix"});
    EXPECT_EQ(r.err, "quelvor-winding: --fix needs the file to write\n");
    r = winding(dir, {"a.obj", "b.obj"});
    EXPECT_EQ(r.err, "quelvor-winding: one model at a time: 'a.obj' and 'b.obj'\n");
}

} // namespace
