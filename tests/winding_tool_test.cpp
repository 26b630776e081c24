// quelvor-winding as a user runs it: its report, its exit status, and the
// fixed file it writes (whole, beside the input, never over it unasked).
#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mesh.h"
#include "model_report.h"
#include "samples.h"
#include "stl.h"
#include "stl_bytes.h"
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

// Runs a shell command, its stderr kept in the folder given.
Result shell(const TempDir& dir, std::string command)
{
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

// The tool with the arguments given (no shell characters in them), as a
// command; then run.
std::string windingCommand(const std::vector<std::string>& args)
{
    std::string command = std::string(testpaths::winding);
    for (const std::string& a : args) {
        command += " '" + a + "'";
    }
    return command;
}

Result winding(const TempDir& dir, const std::vector<std::string>& args)
{
    return shell(dir, windingCommand(args));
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
        {"none.obj",
         2,
         {},
         "quelvor-winding: cannot read " + d + "none.obj: cannot open it: No such file or directory\n"},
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

// A model comes from anything that streams, a pipe too; a folder is not a
// model; a material library is read only from a regular file (a pipe
// would wait for a writer for ever, a folder has no end).
TEST(WindingTool, ReadsAModelFromAPipeAndLibrariesOnlyFromFiles)
{
    TempDir dir;
    spit(dir / "split.obj", samples::toObj(samples::splitWrong(samples::cube())));
    Result r = shell(dir, "cat '" + dir / "split.obj" + "' | " + windingCommand({"/dev/stdin"}));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("\n/dev/stdin: 12 faces, 1 part (closed), 6 faces to turn\n"), std::string::npos) << r.out;

    r = winding(dir, {dir.path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quelvor-winding: cannot read " + dir.path() + ": it is a folder, not a file\n");

    ASSERT_EQ(mkfifo((dir / "pipe.mtl").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.mtl");
    spit(dir / "cube.obj", "mtllib pipe.mtl folder.mtl\n" + samples::toObj(samples::cube()));
    r = shell(dir, "timeout 20 " + windingCommand({dir / "cube.obj"}));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warnings =
        dir / "cube.obj" + ":1: warning: cannot read the material library 'pipe.mtl': default colours are used\n" +
        dir / "cube.obj" + ":1: warning: cannot read the material library 'folder.mtl': default colours are used\n";
    EXPECT_EQ(r.out.rfind(warnings, 0), 0u) << r.out;
}

// --fix writes through a symbolic link into the file it leads to, and a
// file it replaces keeps its permissions.
TEST(WindingTool, FixWritesThroughALinkAndKeepsTheFilesMode)
{
    TempDir dir;
    const std::string broken = samples::toObj(samples::splitWrong(samples::cube()));
    spit(dir / "model.obj", broken);
    ASSERT_EQ(chmod((dir / "model.obj").c_str(), 0600), 0);
    ASSERT_EQ(symlink("model.obj", (dir / "link.obj").c_str()), 0);
    Result r = winding(dir, {dir / "link.obj", "--fix", dir / "fixed.obj"});
    ASSERT_EQ(r.status, 1) << r.err;
    const std::string fixed = slurp(dir / "fixed.obj");
    ASSERT_NE(fixed, broken);

    r = winding(dir, {dir / "link.obj", "--fix", dir / "link.obj", "--overwrite"});
    EXPECT_EQ(r.status, 1) << r.err;
    struct stat link {};
    ASSERT_EQ(lstat((dir / "link.obj").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(slurp(dir / "model.obj"), fixed);
    struct stat model {};
    ASSERT_EQ(stat((dir / "model.obj").c_str(), &model), 0);
    EXPECT_EQ(model.st_mode & 07777, 0600u);

    // A new file gets the permissions the user's umask gives.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat made {};
    ASSERT_EQ(stat((dir / "fixed.obj").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0666u & ~mask);
}

// An ASCII STL written again as binary, facet for facet, each facet's
// attribute word 0.
std::string asBinaryStl(const std::string& ascii)
{
    std::vector<BinaryFacet> facets;
    for (const stl::Facet& f : stl::read(ascii).facets) {
        BinaryFacet b{{}, 0};
        std::copy(f.normal.begin(), f.normal.end(), b.numbers.begin());
        for (std::size_t v = 0; v < 3; ++v) {
            std::copy(f.vertex[v].begin(), f.vertex[v].end(),
                      b.numbers.begin() + static_cast<std::ptrdiff_t>(3 + 3 * v));
        }
        facets.push_back(b);
    }
    return binaryStl(std::string(80, ' '), facets, static_cast<std::uint32_t>(facets.size()));
}

// The page has no terminal: it opens a model through modelreport and shows
// the same lines, lists the faces the tool would turn by their lines and
// their names, and offers the same bytes the tool writes with --fix.
TEST(WindingTool, ThePagesReportAndFixedFileAreTheToolsOwn)
{
    TempDir dir;
    std::vector<std::string> files;
    for (const samples::Sample& s : samples::all()) {
        files.push_back(std::string(s.name) + ".obj");
        spit(dir / files.back(), samples::toObj(s.mesh));
    }
    spit(dir / "box.mtl", samples::boxMaterials());
    files.emplace_back("turned.obj"); // the torus with a few faces turned, and a warning and its line
    spit(dir / files.back(), "mtllib none.mtl\n" + samples::toObj(samples::turned(samples::torus(8, 6), {3, 17, 40})));
    files.emplace_back("bad.obj");
    spit(dir / files.back(), "v 0 0 0\nv 1 0 0\nf 1 2 3\nf 1 2\n");
    // STL, as text and as binary, and one that is refused.
    const samples::FileSample stl = samples::normalsStl();
    files.emplace_back(stl.file);
    spit(dir / files.back(), stl.bytes);
    files.emplace_back("binary.stl");
    spit(dir / files.back(), asBinaryStl(stl.bytes));
    files.emplace_back("truncated.stl");
    spit(dir / files.back(), asBinaryStl(stl.bytes).substr(0, 300));
    for (const std::string& file : files) {
        const std::string path = dir / file;
        const bool isStl = file.size() > 4 && file.substr(file.size() - 4) == ".stl";
        const std::string out = dir / (isStl ? "fixed.stl" : "fixed.obj");
        const Result r = winding(dir, {path, "--fix", out});
        mesh::Mesh drawn;
        const modelreport::Report report = modelreport::open(slurp(path), path, obj::materialsBeside(path), &drawn);

        std::vector<std::string> printed;
        std::istringstream lines(r.status == 2 ? r.err : r.out);
        for (std::string l; std::getline(lines, l);) {
            if (l.find(": written with ") == std::string::npos) {
                printed.push_back(l);
            }
        }
        EXPECT_EQ(report.lines, printed) << file;
        EXPECT_EQ(report.ok, r.status != 2) << file;
        if (!report.ok) {
            EXPECT_TRUE(drawn.elements.empty()) << file;
            continue;
        }
        EXPECT_EQ(report.fixed, slurp(out)) << file;
        EXPECT_EQ(report.fixedWhy, "") << file;
        EXPECT_EQ(drawn.woundWrong, report.turnLines.size()) << file;
        ASSERT_EQ(report.turnNames.size(), report.turnLines.size()) << file;
        if (file == "binary.stl") {
            // No lines: the facets by their numbers, the same as the text's.
            const mesh::Mesh plain = drawn;
            const modelreport::Report text = modelreport::open(stl.bytes, stl.file, {}, &drawn);
            EXPECT_EQ(report.turnNames, text.turnNames);
            EXPECT_EQ(report.turnLines, std::vector<int>(text.turnLines.size(), 0));
            EXPECT_EQ(report.turnNames.size(), 10u); // five quads, two facets each
            EXPECT_EQ(report.lines.back(), path + ": 576 facets, 1 part (closed), 10 facets to turn");
            EXPECT_EQ(plain.woundWrong, drawn.woundWrong);
            continue;
        }
        for (std::size_t i = 0; i < report.turnLines.size(); ++i) {
            // "facet N" for STL (its "facet normal" line), "line N" for OBJ.
            if (isStl) {
                EXPECT_EQ(report.turnNames[i].rfind("facet ", 0), 0u) << file << ": " << report.turnNames[i];
            } else {
                EXPECT_EQ(report.turnNames[i], "line " + std::to_string(report.turnLines[i])) << file;
            }
        }
        // Each line listed holds a face the tool turned in the fixed file.
        std::vector<std::string> before, after;
        std::istringstream b(slurp(path)), a(report.fixed);
        for (std::string l; std::getline(b, l);) {
            before.push_back(l);
        }
        for (std::string l; std::getline(a, l);) {
            after.push_back(l);
        }
        ASSERT_EQ(before.size(), after.size()) << file;
        std::vector<int> changed;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] != after[i]) {
                changed.push_back(static_cast<int>(i) + 1);
            }
        }
        if (isStl) {
            // A turned facet's two vertex lines swap (and its normal may
            // change): the facet's own line begins the lines that changed.
            for (const int line : report.turnLines) {
                EXPECT_TRUE(std::find(changed.begin(), changed.end(), line + 2) != changed.end())
                    << file << ": line " << line;
            }
        } else {
            EXPECT_EQ(report.turnLines, changed) << file;
        }
    }
}

TEST(ModelReport, JsonEscapesTextAndKeepsTheFirstLinesToTurn)
{
    modelreport::Report r;
    r.name = "a \"b\"\\c\n.obj";
    r.ok = true;
    r.lines = {"x\ty"};
    r.findings = {{3, false, "w"}};
    r.faces = 2;
    r.parts = {{0, 2, true, true, 1, false}};
    r.turnLines.assign(modelreport::jsonTurnLinesKept + 5, 7);
    const std::string json = modelreport::toJson(r);
    const std::string head = R"({"name":"a \"b\"\\c\u000a.obj","ok":true,"lines":["x\u0009y"],)"
                             R"("findings":[{"line":3,"error":false,"text":"w"}],"faces":2,"partCount":1,)"
                             R"("turnCount":1005,"parts":[{"faces":2,"closed":true,"orientable":true,"turned":1}],)"
                             R"("turn":[7,)";
    EXPECT_EQ(json.substr(0, head.size()), head);
    const std::string tail = R"(],"turnNames":[],"fixed":true})";
    EXPECT_EQ(json.size(), head.size() + 2 * (modelreport::jsonTurnLinesKept - 1) - 1 + tail.size())
        << json.substr(head.size());
    EXPECT_EQ(json.substr(json.size() - tail.size()), tail);
    // A fix refused says why, in place of true.
    r.fixedWhy = "a \"strip\"";
    r.turnNames = {"facet 2"};
    const std::string refused = modelreport::toJson(r);
    EXPECT_NE(refused.find(R"("turnNames":["facet 2"],"fixed":"a \"strip\""})"), std::string::npos) << refused;
}

// A glTF model fixed beside its buffer file: the output's own .bin, the
// input's left as it was; a buffer the output would write over refused;
// a triangle to turn inside a strip refused, exit status 2, nothing written.
TEST(WindingTool, FixesAGltfWithItsOwnBufferBesideIt)
{
    TempDir dir;
    // A square of two triangles, the second wound against the first.
    std::string buffer;
    const auto f32 = [&](float v) {
        char b[4];
        std::memcpy(b, &v, 4);
        buffer.append(b, 4);
    };
    for (const float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f, 0.f}) {
        f32(v);
    }
    for (const int i : {0, 1, 2, 0, 3, 2}) {
        buffer += static_cast<char>(i);
        buffer += '\0';
    }
    const auto gltf = [](const std::string& uri, int mode) {
        return "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{\"mesh\":0}],\n"
               "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1,\"mode\":" +
               std::to_string(mode) +
               "}]}],\n"
               "\"buffers\":[{\"byteLength\":60,\"uri\":\"" +
               uri +
               "\"}],\n"
               "\"bufferViews\":[{\"buffer\":0,\"byteLength\":48},{\"buffer\":0,\"byteOffset\":48,\"byteLength\":12}],"
               "\n"
               "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":4,\"type\":\"VEC3\"},\n"
               "{\"bufferView\":1,\"componentType\":5123,\"count\":6,\"type\":\"SCALAR\"}]}\n";
    };
    spit(dir / "square.gltf", gltf("square.bin", 4));
    spit(dir / "square.bin", buffer);
    Result r = winding(dir, {dir / "square.gltf", "--fix", dir / "fixed.gltf"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find(dir / "square.gltf:2: error: mesh 0 primitive 0 triangle 1 is wound against its neighbours"),
              std::string::npos)
        << r.out;
    // Counted as glTF counts them, in the summary too.
    EXPECT_NE(r.out.find(dir / "square.gltf: 2 triangles, 1 part (open), 1 triangle to turn\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(slurp(dir / "fixed.gltf"), gltf("fixed.bin", 4));
    std::string turned = buffer;
    std::swap(turned[54], turned[56]);
    EXPECT_EQ(slurp(dir / "fixed.bin"), turned);
    EXPECT_EQ(slurp(dir / "square.bin"), buffer);
    r = winding(dir, {dir / "fixed.gltf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("fixed.gltf: 2 triangles, 1 part (open), no triangle to turn\n"), std::string::npos) << r.out;

    // The output over the model's own buffer file, or named as its own
    // buffer file would be.
    r = winding(dir, {dir / "square.gltf", "--fix", dir / "square.bin", "--overwrite"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--fix " + dir / "square.bin" + " is a buffer file the model reads"), std::string::npos)
        << r.err;
    EXPECT_EQ(slurp(dir / "square.bin"), buffer);
    r = winding(dir, {dir / "square.gltf", "--fix", dir / "own.bin"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is the name its own buffer file would have"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "own.bin"));

    // The output's buffer would be the one the model reads.
    spit(dir / "reads.gltf", gltf("out.bin", 4));
    spit(dir / "out.bin", buffer);
    r = winding(dir, {dir / "reads.gltf", "--fix", dir / "out.gltf"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("would write its buffer over " + dir / "out.bin" + ", which the model reads"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.gltf"));
    EXPECT_EQ(slurp(dir / "out.bin"), buffer);

    // A strip 0 1 2 2 3 0: triangles (0, 1, 2), (2, 0, 3) and two of no
    // area between them; the last runs along the edge from 2 to 0 the same
    // way as the first.
    std::string strip = buffer;
    strip.replace(48, 12, std::string("\0\0\1\0\2\0\2\0\3\0\0\0", 12));
    spit(dir / "strip.bin", strip);
    spit(dir / "strip.gltf", gltf("strip.bin", 5));
    r = winding(dir, {dir / "strip.gltf", "--fix", dir / "strip-fixed.gltf"});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.err.find("lies in a triangle strip, where turning it would turn its neighbours too: nothing is "
                         "written"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "strip-fixed.gltf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "strip-fixed.bin"));
}

TEST(WindingTool, UsageAndOptions)
{
    TempDir dir;
    Result r = winding(dir, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("usage: quelvor-winding FILE [--fix OUT [--overwrite]]", 0), 0u) << r.err;
    r = winding(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: quelvor-winding FILE [--fix OUT [--overwrite]]", 0), 0u);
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
