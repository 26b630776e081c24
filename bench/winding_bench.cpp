// quelvor-winding on large closed meshes: a torus of triangles with one
// face in a thousand turned, at 125,000 to 1,000,000 triangles. For each:
// the file's size, the time to merely read it (in this process), and the
// time and peak memory of `quelvor-winding FILE --fix OUT` run as a user
// runs it, from start to exit. Then the time to read models that name many
// materials: distinct names in usemtl, and mtllib lines naming one library
// again and again (a cost that grows faster than the file shows here as a
// time that grows more than ten times from one row to the next). Prints
// tables; asserts nothing.
//
//   winding-bench PATH/TO/quelvor-winding [FOLDER]
//   winding-bench --write TRIANGLES FILE.obj   (the torus of about that many
//                                               triangles, for the other benchmarks)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "obj.h"
#include "samples.h"
#include "winding.h"

namespace {

// A torus of around x across quads, each as two triangles that agree; one
// triangle in a thousand turned.
std::string torusOfTriangles(int around, int across)
{
    samples::Mesh m = samples::torus(around, across);
    std::vector<std::vector<int>> triangles;
    triangles.reserve(m.faces.size() * 2);
    for (const std::vector<int>& q : m.faces) {
        triangles.push_back({q[0], q[1], q[2]});
        triangles.push_back({q[0], q[2], q[3]});
    }
    m.faces = std::move(triangles);
    std::vector<int> turn;
    for (int f = 1; f <= static_cast<int>(m.faces.size()); f += 1000) {
        turn.push_back(f);
    }
    m.comment = "A torus of " + std::to_string(m.faces.size()) + " triangles, " + std::to_string(turn.size()) +
                " of them turned.";
    return samples::toObj(samples::turned(std::move(m), turn));
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A triangle in each of `names` materials, each named once by usemtl.
std::string distinctMaterials(int names)
{
    std::string text = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < names; ++i) {
        text += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    }
    return text;
}

// `lines` mtllib lines naming the same library, then a triangle.
std::string repeatedLibraries(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "mtllib m.mtl\n";
    }
    return text + "usemtl m1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
}

// Reading models that name many materials, from a library of 1,000.
void materialTable(bool brief)
{
    std::string library;
    for (int i = 0; i < 1000; ++i) {
        library += "newmtl m" + std::to_string(i) + "\nKd 0.5 0.25 1\n";
    }
    const obj::MaterialReader read = [&](const std::string&) {
        return std::optional<std::string>(library);
    };
    std::printf("\n%-40s %10s %10s\n", "reading materials", "MiB", "read (s)");
    const struct {
        const char* what;
        int count;
        std::string (*make)(int);
    } rows[] = {
        {"distinct usemtl names", 10000, distinctMaterials},
        {"distinct usemtl names", 100000, distinctMaterials},
        {"mtllib lines naming one library", 1000, repeatedLibraries},
        {"mtllib lines naming one library", 10000, repeatedLibraries},
    };
    for (const auto& row : rows) {
        if (brief && row.count > 10000) {
            continue;
        }
        const std::string text = row.make(row.count);
        const auto start = std::chrono::steady_clock::now();
        const obj::Model model = obj::read(text, read);
        const double read_s = seconds(start);
        std::printf("%7d %-32s %10.2f %10.3f\n", row.count, row.what, static_cast<double>(text.size()) / (1 << 20),
                    read_s);
        std::fflush(stdout);
        if (!model.ok) {
            std::fprintf(stderr, "winding-bench: a model of materials did not read\n");
            std::exit(1);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: winding-bench PATH/TO/quelvor-winding [FOLDER]\n"
                   "       winding-bench --write TRIANGLES FILE.obj\n",
                   stderr);
        return 2;
    }
    if (std::string(argv[1]) == "--write" && argc == 4) {
        // 500 quads across, as many around as make the triangles asked for.
        const long triangles = std::strtol(argv[2], nullptr, 10);
        const int around = static_cast<int>(std::max(3L, triangles / 1000));
        std::ofstream(argv[3], std::ios::binary) << torusOfTriangles(around, 500);
        return 0;
    }
    const std::string tool = argv[1];
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    std::printf("%-10s %9s %10s %12s %12s %14s %8s\n", "triangles", "MiB", "read (s)", "report (s)", "fix (s)",
                "peak (MiB)", "status");
    // Briefly (BENCH_QUICK set, as ./check.sh runs it): the smallest only.
    const char* quick = std::getenv("BENCH_QUICK");
    const bool brief = quick != nullptr && *quick != '\0' && std::string(quick) != "0";
    for (const int around : {250, 500, 707, 1000}) {
        if (brief && around > 250) {
            break;
        }
        const int across = 500;
        const std::string text = torusOfTriangles(around, across);
        const std::string path = folder + "/winding-bench.obj", out = folder + "/winding-bench-fixed.obj";
        std::ofstream(path, std::ios::binary) << text;

        auto start = std::chrono::steady_clock::now();
        const obj::Model model = obj::read(text);
        const double read = seconds(start);
        start = std::chrono::steady_clock::now();
        const winding::Analysis analysis = winding::analyse(model);
        const double report = read + seconds(start);

        // The tool from start to exit, its peak resident memory from the kernel.
        std::fflush(stdout);
        start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            if (!freopen("/dev/null", "w", stdout)) {
                _exit(127);
            }
            execl(tool.c_str(), tool.c_str(), path.c_str(), "--fix", out.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const double fix = seconds(start);
        std::printf("%-10zu %9.1f %10.3f %12.3f %12.3f %14.1f %8d\n", model.faces.size(),
                    static_cast<double>(text.size()) / (1 << 20), read, report, fix,
                    static_cast<double>(usage.ru_maxrss) / 1024, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        std::fflush(stdout);
        if (analysis.toTurn != (model.faces.size() + 999) / 1000) {
            std::fprintf(stderr, "winding-bench: %u faces to turn, not one in a thousand\n", analysis.toTurn);
            return 1;
        }
        std::remove(path.c_str());
        std::remove(out.c_str());
    }
    materialTable(brief);
    return 0;
}
