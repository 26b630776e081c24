// quelvor-winding on large closed meshes: a torus of triangles with one
// face in a thousand turned, at 125,000 to 1,000,000 triangles. For each:
// the file's size, the time to merely read it (in this process), and the
// time and peak memory of `quelvor-winding FILE --fix OUT` run as a user
// runs it, from start to exit. Then the time to read models that name many
// materials: distinct names in usemtl, and mtllib lines naming one library
// again and again (a cost that grows faster than the file shows here as a
// time that grows more than ten times from one row to the next). Then
// models made to be slow (a face of a hundred thousand corners, places
// that differ only in their top bits) beside plain ones. Then one
// torus of 1,000,000 triangles (one in a thousand turned) as binary STL,
// .glb and OBJ: `quelvor-winding --fix` on each beside Debian's admesh
// checking and fixing the STL's facet directions (when it is installed),
// with how many facets each turned; and which facets admesh and
// quelvor-winding turn in a few small STL files. Prints tables; asserts
// nothing.
//
//   winding-bench PATH/TO/quelvor-winding [FOLDER]
//   winding-bench --write TRIANGLES FILE.obj   (the torus of about that many
//                                               triangles, for the other benchmarks)
//   winding-bench --write-formats FOLDER       (the formats' torus of 1,000,000
//                                               triangles, to profile on)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// Models made to be slow, beside plain ones of the same size: a prism
// whose ends are each one face of n corners, beside the same prism with
// its ends as fans of triangles; and n places on a line whose numbers
// differ only in their sign, exponent and top bits (bits a table of places
// might not look at), beside n places 0, 1, 2, ... The winding rule's time
// in this process, each read first.
void hostileTable(bool brief)
{
    const int n = brief ? 20000 : 100000;
    const auto v = [](int k) {
        return std::to_string(k);
    };
    std::string sides;
    for (int z = 0; z < 2; ++z) {
        for (int i = 0; i < n; ++i) {
            const double t = 2 * 3.141592653589793 * i / n;
            sides += "v " + std::to_string(std::cos(t)) + " " + std::to_string(std::sin(t)) + " " + v(z) + "\n";
        }
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        sides += "f " + v(i + 1) + " " + v(j + 1) + " " + v(j + 1 + n) + " " + v(i + 1 + n) + "\n";
    }
    std::string polygons = "f", fans;
    for (int i = 0; i < n; ++i) {
        polygons += " " + v(n - i);
    }
    polygons += "\nf";
    for (int i = 0; i < n; ++i) {
        polygons += " " + v(n + 1 + i);
    }
    polygons += "\n";
    for (int i = 1; i + 1 < n; ++i) {
        fans +=
            "f 1 " + v(n + 1 - i) + " " + v(n - i) + "\nf " + v(n + 1) + " " + v(n + 1 + i) + " " + v(n + 2 + i) + "\n";
    }
    std::string crafted, plain;
    char number[40];
    for (std::uint64_t top = 0, k = 0; k < static_cast<std::uint64_t>(n); ++top) {
        const std::uint64_t b = top << 48;
        if (((b >> 52) & 0x7ff) == 0x7ff) {
            continue; // not finite
        }
        double z = 0;
        std::memcpy(&z, &b, sizeof z);
        std::snprintf(number, sizeof number, "%.17g", z);
        crafted += std::string("v 0 0 ") + number + "\n";
        plain += "v 0 0 " + v(static_cast<int>(k)) + "\n";
        ++k;
    }
    const std::string face = "v 0.5 0.5 0.5\nf 1 2 " + v(n + 1) + "\n";
    const auto rule = [](const std::string& text) {
        const obj::Model model = obj::read(text);
        const auto start = std::chrono::steady_clock::now();
        const winding::Analysis analysis = winding::analyse(model);
        return std::make_pair(seconds(start), analysis.parts.size());
    };
    std::printf("\nmodels made to be slow, beside plain ones (%d corners at each end, or places; the winding "
                "rule's time):\n",
                n);
    const struct {
        const char* what;
        std::string text;
    } rows[] = {
        {"prism, ends as fans of triangles", sides + fans},
        {"prism, ends as one face each", sides + polygons},
        {"places 0, 1, 2, ... on a line", plain + face},
        {"places differing only in their top bits", crafted + face},
    };
    for (const auto& r : rows) {
        const auto [time, parts] = rule(r.text);
        std::printf("  %-44s %8.3f s  (%zu parts)\n", r.what, time, parts);
    }
}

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

// A process run as a user runs it, stdout kept: its wall time, peak
// resident memory and exit status.
struct Run {
    double seconds = 0, peakMiB = 0;
    int status = -1;
    std::string out;
};

// The peak a process reports at its end counts what the process that
// started it held when it forked (the kernel carries it across fork and
// exec), and this benchmark holds large models. So a program is started by
// this benchmark started afresh (`--peak-of`, small): it starts the
// program, waits for it and writes its peak, in KiB, and exit status to
// descriptor 3.
int peakOf(char** argv)
{
    const pid_t child = fork();
    if (child == 0) {
        close(3);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        return 1;
    }
    const std::string line =
        std::to_string(usage.ru_maxrss) + " " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
    return write(3, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
}

Run run(const std::vector<std::string>& args)
{
    Run r;
    int out[2], report[2];
    if (pipe(out) != 0) {
        return r;
    }
    if (pipe(report) != 0) {
        close(out[0]);
        close(out[1]);
        return r;
    }
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(report[1], 3);
        for (const int fd : {out[0], out[1], report[0], report[1]}) {
            if (fd != 1 && fd != 3) {
                close(fd);
            }
        }
        std::vector<char*> argv;
        argv.reserve(args.size() + 3);
        argv.push_back(const_cast<char*>("/proc/self/exe"));
        argv.push_back(const_cast<char*>("--peak-of"));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(report[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        r.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    std::string reported;
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) {
        reported.append(buffer, static_cast<std::size_t>(n));
    }
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    r.seconds = seconds(start);
    long peakKiB = 0;
    int toolStatus = -1;
    if (std::sscanf(reported.c_str(), "%ld %d", &peakKiB, &toolStatus) == 2) {
        r.peakMiB = static_cast<double>(peakKiB) / 1024;
        r.status = toolStatus;
    }
    return r;
}

void putU32(std::string* s, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) {
        *s += static_cast<char>((v >> (8 * k)) & 0xFF);
    }
}

void putF32(std::string* s, double v)
{
    const auto f = static_cast<float>(v);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    putU32(s, bits);
}

// Triangles of a mesh (its faces as fans), corners from 0.
std::vector<std::array<int, 3>> trianglesOf(const samples::Mesh& m)
{
    std::vector<std::array<int, 3>> out;
    for (const std::vector<int>& f : m.faces) {
        for (std::size_t k = 1; k + 1 < f.size(); ++k) {
            out.push_back({f[0] - 1, f[k] - 1, f[k + 1] - 1});
        }
    }
    return out;
}

// Binary STL, each facet's stored normal the one its winding gives.
std::string binaryStl(const samples::Mesh& m)
{
    const auto tris = trianglesOf(m);
    std::string s(80, ' ');
    putU32(&s, static_cast<std::uint32_t>(tris.size()));
    for (const auto& t : tris) {
        const auto& a = m.vertices[static_cast<std::size_t>(t[0])];
        const auto& b = m.vertices[static_cast<std::size_t>(t[1])];
        const auto& c = m.vertices[static_cast<std::size_t>(t[2])];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (const double v : n) {
            putF32(&s, length > 0 ? v / length : 0);
        }
        for (const int k : t) {
            for (const double v : m.vertices[static_cast<std::size_t>(k)]) {
                putF32(&s, v);
            }
        }
        s += std::string(2, '\0');
    }
    return s;
}

// A .glb of one mesh: float positions, unsigned int indices.
std::string glb(const samples::Mesh& m)
{
    std::string bin;
    for (const auto& v : m.vertices) {
        for (const double c : v) {
            putF32(&bin, c);
        }
    }
    const std::size_t positions = bin.size();
    const auto tris = trianglesOf(m);
    for (const auto& t : tris) {
        for (const int k : t) {
            putU32(&bin, static_cast<std::uint32_t>(k));
        }
    }
    std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
        "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
        "\"buffers\":[{\"byteLength\":" +
        std::to_string(bin.size()) + "}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":" + std::to_string(positions) +
        "},{\"buffer\":0,\"byteOffset\":" + std::to_string(positions) +
        ",\"byteLength\":" + std::to_string(bin.size() - positions) +
        "}],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(m.vertices.size()) +
        ",\"type\":\"VEC3\"},{\"bufferView\":1,\"componentType\":5125,\"count\":" + std::to_string(3 * tris.size()) +
        ",\"type\":\"SCALAR\"}]}";
    return samples::glb(json, bin);
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Which facets of a binary STL another one has the other way round: their
// corners run the other way about the same place.
std::vector<int> reversedFacets(const std::string& before, const std::string& after)
{
    std::vector<int> out;
    const auto facetNormal = [](const std::string& s, std::size_t i) {
        float v[9];
        std::memcpy(v, s.data() + 84 + 50 * i + 12, sizeof v);
        const double u[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]}, w[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
        return std::array<double, 3>{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    };
    const std::size_t n =
        std::min(before.size(), after.size()) < 84 ? 0 : (std::min(before.size(), after.size()) - 84) / 50;
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = facetNormal(before, i), b = facetNormal(after, i);
        if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] < 0) {
            out.push_back(static_cast<int>(i + 1));
        }
    }
    return out;
}

std::string listed(const std::vector<int>& facets)
{
    std::string text;
    for (std::size_t i = 0; i < facets.size() && i < 12; ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(facets[i]);
    }
    return facets.empty() ? "none" : facets.size() > 12 ? text + ",..." : text;
}

// The torus of the formats' table: `around` quads around, 500 across, as
// triangles, one in a thousand turned from the 500th on (admesh takes a
// part's side from its first facet). Written as FOLDER/formats-bench.stl,
// .glb and .obj; how many were turned.
std::size_t writeFormats(int around, const std::string& folder)
{
    samples::Mesh torus = samples::torus(around, 500);
    std::vector<std::vector<int>> triangles;
    for (const std::vector<int>& q : torus.faces) {
        triangles.push_back({q[0], q[1], q[2]});
        triangles.push_back({q[0], q[2], q[3]});
    }
    torus.faces = std::move(triangles);
    std::vector<int> turn;
    for (int f = 500; f <= static_cast<int>(torus.faces.size()); f += 1000) {
        turn.push_back(f);
    }
    const samples::Mesh m = samples::turned(torus, turn);
    std::ofstream(folder + "/formats-bench.stl", std::ios::binary) << binaryStl(m);
    std::ofstream(folder + "/formats-bench.glb", std::ios::binary) << glb(m);
    std::ofstream(folder + "/formats-bench.obj", std::ios::binary) << samples::toObj(m);
    return turn.size();
}

// The same torus in three formats, quelvor-winding beside admesh.
void formatTable(const std::string& tool, const std::string& folder, bool brief)
{
    const std::size_t turnedCount = writeFormats(brief ? 100 : 1000, folder);
    const std::string stl = folder + "/formats-bench.stl", glbPath = folder + "/formats-bench.glb",
                      objPath = folder + "/formats-bench.obj";
    std::printf("\nthe same torus of %d triangles, %zu turned, fixed:\n", (brief ? 100 : 1000) * 1000, turnedCount);
    std::printf("%-48s %9s %10s %12s %8s %10s\n", "", "MiB", "time (s)", "peak (MiB)", "status", "turned");
    const auto row = [](const char* what, const std::string& file, const Run& r, const std::string& turned) {
        std::printf("%-48s %9.1f %10.3f %12.1f %8d %10s\n", what, static_cast<double>(readAll(file).size()) / (1 << 20),
                    r.seconds, r.peakMiB, r.status, turned.c_str());
        std::fflush(stdout);
    };
    const std::string fixedStl = folder + "/formats-bench-fixed.stl";
    Run r = run({tool, stl, "--fix", fixedStl});
    const std::string original = readAll(stl);
    row("quelvor-winding --fix, binary STL", stl, r,
        std::to_string(reversedFacets(original, readAll(fixedStl)).size()));
    r = run({tool, glbPath, "--fix", folder + "/formats-bench-fixed.glb"});
    row("quelvor-winding --fix, .glb", glbPath, r, "");
    r = run({tool, objPath, "--fix", folder + "/formats-bench-fixed.obj"});
    row("quelvor-winding --fix, OBJ", objPath, r, "");
    const std::string admeshOut = folder + "/formats-bench-admesh.stl";
    r = run({"admesh", "--exact", "--normal-directions", "--write-binary-stl=" + admeshOut, stl});
    if (r.status == 127) {
        std::printf("(admesh is not installed: apt-get install admesh to measure against it)\n");
    } else {
        row("admesh --exact --normal-directions, binary STL", stl, r,
            std::to_string(reversedFacets(original, readAll(admeshOut)).size()));
    }
    for (const char* f : {"formats-bench.stl", "formats-bench.glb", "formats-bench.obj", "formats-bench-fixed.stl",
                          "formats-bench-fixed.glb", "formats-bench-fixed.obj", "formats-bench-admesh.stl"}) {
        std::remove((folder + "/" + f).c_str());
    }
    if (r.status == 127) {
        return;
    }
    // Which facets each turns in small files: a cube split wrong, the same
    // cube wound inward as a whole, and the torus with five quads turned.
    samples::Mesh inward = samples::splitWrong(samples::cube());
    std::vector<int> all;
    for (int f = 1; f <= static_cast<int>(inward.faces.size()); ++f) {
        all.push_back(f);
    }
    const struct {
        const char* what;
        samples::Mesh mesh;
    } small[] = {
        {"cube split wrong (12 facets)", samples::splitWrong(samples::cube())},
        {"cube wound inward (12 facets)", samples::turned(samples::splitWrong(samples::cube()), {1, 3, 5, 7, 9, 11})},
        {"torus, 5 quads turned (576 facets)", samples::turned(samples::torus(24, 12), {5, 40, 41, 130, 231})},
        {"torus, its first quad turned (576 facets)", samples::turned(samples::torus(24, 12), {1})},
    };
    std::printf("\nfacets turned:\n");
    for (const auto& c : small) {
        const std::string in = folder + "/small.stl", ours = folder + "/small-ours.stl",
                          theirs = folder + "/small-admesh.stl";
        std::ofstream(in, std::ios::binary) << binaryStl(c.mesh);
        run({tool, in, "--fix", ours});
        run({"admesh", "--exact", "--normal-directions", "--write-binary-stl=" + theirs, in});
        const std::string before = readAll(in);
        const std::vector<int> a = reversedFacets(before, readAll(ours)), b = reversedFacets(before, readAll(theirs));
        std::printf("  %s\n    quelvor-winding: %zu (%s)\n    admesh:          %zu (%s)\n", c.what, a.size(),
                    listed(a).c_str(), b.size(), listed(b).c_str());
        for (const std::string& f : {in, ours, theirs}) {
            std::remove(f.c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: winding-bench PATH/TO/quelvor-winding [FOLDER]\n"
                   "       winding-bench --write TRIANGLES FILE.obj\n"
                   "       winding-bench --write-formats FOLDER\n",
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
    if (std::string(argv[1]) == "--peak-of" && argc >= 3) {
        return peakOf(argv + 2);
    }
    if (std::string(argv[1]) == "--write-formats" && argc == 3) {
        writeFormats(1000, argv[2]);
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
        const Run r = run({tool, path, "--fix", out});
        std::printf("%-10zu %9.1f %10.3f %12.3f %12.3f %14.1f %8d\n", model.faces.size(),
                    static_cast<double>(text.size()) / (1 << 20), read, report, r.seconds, r.peakMiB, r.status);
        std::fflush(stdout);
        if (analysis.toTurn != (model.faces.size() + 999) / 1000) {
            std::fprintf(stderr, "winding-bench: %u faces to turn, not one in a thousand\n", analysis.toTurn);
            return 1;
        }
        std::remove(path.c_str());
        std::remove(out.c_str());
    }
    materialTable(brief);
    hostileTable(brief);
    formatTable(tool, folder, brief);
    return 0;
}
