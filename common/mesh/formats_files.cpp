// A model of any format loaded by its path, with what it names read from
// beside it: for programs with a file system.
#include <cstdio>

#include "formats.h"

namespace formats {

Beside besideFile(const std::string& path)
{
    return obj::materialsBeside(path);
}

bool load(const std::string& path, mesh::Mesh* out, std::vector<std::string>* report)
{
    std::string bytes, error;
    if (!obj::readFile(path, &bytes, &error)) {
        report->push_back(path + ": error: cannot read it: " + error);
        return false;
    }
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const Model m = read(bytes, name, besideFile(path));
    for (const obj::Diagnostic& d : m.model.diagnostics) {
        report->push_back(obj::format(path, d));
    }
    if (!m.model.ok) {
        return false;
    }
    *out = toMesh(m, analyse(m), name);
    return true;
}

bool loadReporting(const std::string& path, mesh::Mesh* out)
{
    std::vector<std::string> report;
    const bool loaded = formats::load(path, out, &report);
    for (const std::string& line : report) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return loaded;
}

} // namespace formats
