// A model opened where there is no terminal (the web page): read once,
// placed for drawing, and everything quelvor-winding would print of it and
// write with --fix kept beside the mesh, so that the page can show the
// report, point at the faces by line and hand the fixed file back.
#ifndef QUELVOR_MODEL_REPORT_H
#define QUELVOR_MODEL_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats.h"
#include "mesh.h"
#include "obj.h"
#include "winding.h"

namespace modelreport {

struct Report {
    std::string name; // the file's name, as the lines begin with it
    bool ok = false;  // false: refused, nothing to draw
    // quelvor-winding's lines for the file, in its order: the reader's
    // findings, then one for each face to turn (or part), then the summary
    // (on stderr there for a refused file, here the same lines).
    std::vector<std::string> lines;
    std::vector<obj::Diagnostic> findings; // the same findings, with their lines
    std::vector<winding::Part> parts;
    std::uint32_t faces = 0;
    std::vector<int> turnLines; // the line of each face to turn, in the file's order (0: none)
    // Each face to turn as its format names it ("facet 12"; for OBJ "line 12").
    std::vector<std::string> turnNames;
    std::string fixed;    // the file with exactly those faces turned
    std::string fixedWhy; // why there is none, when the fix is refused
    // Files the fixed one reads beside it (a .gltf's buffers): name, bytes.
    std::vector<std::pair<std::string, std::string>> fixedBeside;
};

// Reads a model's bytes in any format the build reads (formats.h), what it
// names beside it from `beside`, as quelvor-winding does.
// When it is not refused, *mesh is the model placed for drawing, with its
// faces wound wrong marked; otherwise *mesh is untouched.
Report open(std::string_view text, const std::string& name, const formats::Beside& beside, mesh::Mesh* mesh);

// The same in its three steps, for a page that shows how far it got between
// them (each can take seconds on a large model): read() the text; unless
// that refused it (report.ok false), analyse() it; then finish() it, from
// the same text. The fixed file is made as if written under `fixedName`
// (its files beside it named after it, as quelvor-winding --fix names them);
// without one, under the model's own name.
struct Opening {
    Report report;
    formats::Model model;
    winding::Analysis analysis;
};
void read(Opening* o, std::string_view text, const std::string& name, const formats::Beside& beside);
void analyse(Opening* o);
void finish(Opening* o, std::string_view text, mesh::Mesh* mesh, const std::string& fixedName = "");

// The report as JSON, for the page: {"name", "ok", "lines", "findings":
// [{"line", "error", "text"}], "faces", "partCount", "turnCount", "parts":
// [{"faces", "closed", "orientable", "turned"}], "turn": [lines], "turnNames":
// [names], "fixed": true or the reason there is none}, with the
// first jsonPartsKept parts and jsonTurnLinesKept lines to turn at most.
constexpr std::size_t jsonPartsKept = 100;
constexpr std::size_t jsonTurnLinesKept = 1000;
std::string toJson(const Report& report);

} // namespace modelreport

#endif
