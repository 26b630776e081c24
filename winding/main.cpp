// quelvor-winding: finds the faces of a model (OBJ, glTF 2.0 or STL) that
// are wound against their neighbours, and writes the model with those faces
// turned.
//
//   quelvor-winding model.obj                      (one line per face to turn, then a summary)
//   quelvor-winding model.obj --fix fixed.obj      (the same file, those faces turned)
//   quelvor-winding scene.gltf --fix fixed.gltf    (and fixed.bin beside it, if its buffer changed)
//
// Exit status, as diff and grep have it: 0 when no face needs turning, 1
// when some face does or a part cannot be wound consistently, 2 when the
// file cannot be read as a model (its errors on stderr, nothing written).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "formats.h"
#include "obj.h"
#include "options.h"
#include "winding.h"

namespace {

const char usage[] = "usage: quelvor-winding FILE [--fix OUT [--overwrite]]\n"
                     "  FILE: an OBJ (.obj), glTF 2.0 (.gltf with its buffers, or .glb) or STL (.stl, ASCII or\n"
                     "  binary) model\n"
                     "  prints FILE:LINE: error: for each face wound against its neighbours (or part wound\n"
                     "  inward as a whole, or one-sided), warnings, and a summary line; a glTF scene is judged\n"
                     "  in world space, a node that mirrors its mesh with that mesh's triangles reversed\n"
                     "  --fix OUT      writes the file with exactly those faces turned, every other byte as it was\n"
                     "                 (a .gltf's buffer files get OUT's own beside it: OUT's name, .bin)\n"
                     "  --overwrite    lets --fix write over FILE itself\n"
                     "  --help, --version  print this help or the version, and exit\n"
                     "exit status: 0 nothing to turn, 1 faces to turn or a one-sided part, 2 bad input\n";

[[noreturn]] void refuse(const std::string& why)
{
    std::fprintf(stderr, "quelvor-winding: %s\n", why.c_str());
    std::exit(2);
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    if (a == b) {
        return true;
    }
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The file a path leads to through symbolic links, whether or not it is
// there yet; false for a loop of links.
bool followLinks(std::string* path)
{
    namespace fs = std::filesystem;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code failed;
        if (!fs::is_symlink(fs::symlink_status(*path, failed))) {
            return true;
        }
        const fs::path target = fs::read_symlink(*path, failed);
        if (failed) {
            return true;
        }
        *path = (target.is_absolute() ? target : fs::path(*path).parent_path() / target).string();
    }
    return false;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `text` to `path` whole or not at all: into a new file beside the
// file the path leads to (through symbolic links, which stay as they are),
// then renamed over it. The new file keeps the old one's permissions; a
// file that was not there gets those a file made by the user would. What
// is not a regular file (a pipe, a terminal, /dev/null) is written into.
bool writeWhole(std::string path, const std::string& text, std::string* error)
{
    struct stat old {};
    const bool existed = stat(path.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) {
        *error = std::strerror(EISDIR);
        return false;
    }
    if (existed && !S_ISREG(old.st_mode)) {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0 || !writeAll(fd, text)) {
            *error = std::strerror(errno);
            if (fd >= 0) {
                close(fd);
            }
            return false;
        }
        if (close(fd) != 0) {
            *error = std::strerror(errno);
            return false;
        }
        return true;
    }
    if (!followLinks(&path)) {
        *error = std::strerror(ELOOP);
        return false;
    }
    const std::size_t slash = path.rfind('/');
    std::string pattern =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".quelvor-winding-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    mode_t mode = old.st_mode & 07777;
    if (!existed) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (!writeAll(fd, text) || fchmod(fd, mode) != 0 || fsync(fd) != 0) {
        *error = std::strerror(errno);
        close(fd);
        unlink(pattern.c_str());
        return false;
    }
    if (close(fd) != 0 || rename(pattern.c_str(), path.c_str()) != 0) {
        *error = std::strerror(errno);
        unlink(pattern.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string input, output;
    bool overwrite = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("quelvor-winding %s\n", programVersion);
            return 0;
        }
        if (arg == "--fix") {
            if (i + 1 >= argc) {
                refuse("--fix needs the file to write");
            }
            output = argv[++i];
        } else if (arg == "--overwrite") {
            overwrite = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            refuse("unknown option '" + arg + "' (see --help)");
        } else if (input.empty()) {
            input = arg;
        } else {
            refuse(std::string("one model at a time: '").append(input).append("' and '").append(arg).append("'"));
        }
    }
    if (input.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (!output.empty() && !overwrite && sameFile(input, output)) {
        refuse("--fix " + output + " would write over the model itself; add --overwrite to do that");
    }

    std::string text, error;
    if (!obj::readFile(input, &text, &error)) {
        refuse("cannot read " + input + ": " + error);
    }
    const std::string name = input.substr(input.find_last_of('/') + 1);
    const formats::Model read = formats::read(text, name, formats::besideFile(input));
    const obj::Model& model = read.model;
    if (!model.ok) {
        for (const obj::Diagnostic& d : model.diagnostics) {
            std::fprintf(stderr, "%s\n", obj::format(input, d).c_str());
        }
        return 2;
    }
    for (const obj::Diagnostic& d : model.diagnostics) {
        std::printf("%s\n", obj::format(input, d).c_str());
    }
    const winding::Analysis analysis = formats::analyse(read);
    for (const obj::Diagnostic& d : analysis.findings) {
        std::printf("%s\n", obj::format(input, d).c_str());
    }
    std::printf("%s: %s\n", input.c_str(), winding::summary(model, analysis, read.naming).c_str());
    if (!output.empty()) {
        // (The file's bytes are not needed after this: a binary STL is
        // fixed in them, not in a copy.)
        const formats::Fixed fixedModel = formats::fixed(read, std::move(text), analysis.turn, output);
        if (!fixedModel.ok) {
            refuse("--fix " + output + ": " + fixedModel.why);
        }
        // Buffer files written beside the output: never over one the model
        // reads (unless asked to write over the model itself), and the
        // output never over a buffer file, the model's or its own.
        const std::size_t slash = output.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
        const std::size_t inSlash = input.rfind('/');
        const std::string inFolder = inSlash == std::string::npos ? std::string() : input.substr(0, inSlash + 1);
        for (const gltf::Buffer& b : read.gltf.buffers) {
            if (b.source == gltf::Source::External && sameFile(inFolder + b.path, output)) {
                refuse(std::string("--fix ").append(output).append(" is a buffer file the model reads"));
            }
        }
        for (const auto& [file, bytes] : fixedModel.beside) {
            const std::string path = folder + file;
            if (sameFile(path, output)) {
                refuse(std::string("--fix ").append(output).append(" is the name its own buffer file would have"));
            }
            for (const gltf::Buffer& b : read.gltf.buffers) {
                if (!overwrite && b.source == gltf::Source::External && sameFile(inFolder + b.path, path)) {
                    refuse(std::string("--fix ")
                               .append(output)
                               .append(" would write its buffer over ")
                               .append(path)
                               .append(", which the model reads; add --overwrite to do that"));
                }
            }
        }
        for (const auto& [file, bytes] : fixedModel.beside) {
            const std::string path = folder + file;
            if (!writeWhole(path, bytes, &error)) {
                refuse(std::string("cannot write ").append(path).append(": ").append(error));
            }
        }
        if (!writeWhole(output, fixedModel.bytes, &error)) {
            refuse("cannot write " + output + ": " + error);
        }
        // As the format counts them: faces, facets or triangles.
        const std::string turned =
            read.naming.faceCount ? read.naming.faceCount(fixedModel.turned)
                                  : std::to_string(fixedModel.turned) + (fixedModel.turned == 1 ? " face" : " faces");
        std::printf("%s: written with %s turned\n", output.c_str(), turned.c_str());
    }
    return analysis.clean() ? 0 : 1;
}
