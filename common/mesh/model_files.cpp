// Models read from files: the whole of a file (or a pipe), the material
// libraries beside a model, and a model loaded by its path. Programs with a
// file system only: the web page hands the reader the bytes it was given.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "mesh.h"
#include "obj.h"

namespace obj {

bool readFile(const std::string& path, std::string* text, std::string* error, std::size_t limit)
{
    const auto tooLarge = [limit] {
        return limit == tooLargeToRead
                   ? std::string("it holds 2147483647 bytes (2 GiB less one) or more: too large to read as a model")
                   : "it holds " + std::to_string(limit) + " bytes or more: too large to read";
    };
    text->clear();
    // What it is, before it is opened: a folder opens as a file of no end.
    std::error_code failed;
    const std::filesystem::file_status status = std::filesystem::status(path, failed);
    if (std::filesystem::is_directory(status)) {
        *error = "it is a folder, not a file";
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Why, as the system said it (not there, not allowed), where it did.
        *error = errno != 0 ? std::string("cannot open it: ") + std::strerror(errno) : "cannot open it";
        return false;
    }
    // Read straight into the string: as much as a regular file's size says
    // at once, then whatever more there is (a file that grows). A pipe or a
    // device has no size and cannot seek: it is read to its end.
    // Never more than `limit` bytes are held: a stream that has given that
    // much is refused, whether or not it would have ended.
    std::size_t chunk = 0;
    if (std::filesystem::is_regular_file(status)) {
        const std::uintmax_t size = std::filesystem::file_size(path, failed);
        if (!failed && size >= limit) {
            *error = tooLarge();
            return false;
        }
        chunk = failed ? 0 : static_cast<std::size_t>(size);
    }
    text->clear();
    try {
        for (;;) {
            chunk = std::min(std::max<std::size_t>(chunk, 1 << 16), limit - text->size());
            const std::size_t had = text->size();
            text->resize(had + chunk);
            in.read(text->data() + had, static_cast<std::streamsize>(chunk));
            text->resize(had + static_cast<std::size_t>(in.gcount()));
            if (text->size() >= limit) {
                text->clear();
                text->shrink_to_fit();
                *error = tooLarge();
                return false;
            }
            if (!in || in.peek() == std::char_traits<char>::eof()) {
                break;
            }
            chunk = text->size();
        }
    } catch (const std::exception&) {
        // Only growing the string throws (std::bad_alloc, std::length_error).
        text->clear();
        text->shrink_to_fit();
        *error = "it is too large to hold in memory";
        return false;
    }
    if (in.bad()) {
        *error = "cannot read it";
        return false;
    }
    return true;
}

MaterialReader materialsBeside(const std::string& objPath)
{
    const std::size_t slash = objPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : objPath.substr(0, slash + 1);
    return [folder](const std::string& name) -> std::optional<std::string> {
        // Only below the model's folder: the name is the file's to choose.
        if (name.empty() || name[0] == '/' || name[0] == '\\' || name == ".." || name.rfind("../", 0) == 0 ||
            name.find("/../") != std::string::npos || name.find('\\') != std::string::npos ||
            (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0)) {
            return std::nullopt;
        }
        // A regular file only: opening a pipe waits for a writer, and a
        // device may never end.
        std::error_code failed;
        if (!std::filesystem::is_regular_file(folder + name, failed)) {
            return std::nullopt;
        }
        std::string text, error;
        if (!readFile(folder + name, &text, &error)) {
            return std::nullopt;
        }
        return text;
    };
}

} // namespace obj

namespace mesh {

bool load(const std::string& path, Mesh* out, std::vector<std::string>* report)
{
    std::string text, error;
    if (!obj::readFile(path, &text, &error)) {
        report->push_back(path + ": error: cannot read it: " + error);
        return false;
    }
    return read(text, path, path.substr(path.find_last_of('/') + 1), obj::materialsBeside(path), out, report);
}

} // namespace mesh
