/*
 * Turns the text of an OBJ file into a Report and a mesh, and writes a Report as JSON. open reads
 * the text, works out its winding, gathers the findings of both steps and stores the text with the
 * marked faces turned; toJson then needs only the Report.
 */
#include "model_report.h"

#include <cstdio>
#include <utility>

namespace modelreport {

// The mesh is written only when the reading succeeds; after a failed one, *mesh is as the caller
// left it and r.ok is false.
Report open(const std::string& text, const std::string& name, const obj::MaterialReader& readMaterials,
            mesh::Mesh* mesh)
{
    Report r;
    r.name = name;
    const obj::Model model = obj::read(text, readMaterials);
    r.findings = model.diagnostics;
    for (const obj::Diagnostic& d : model.diagnostics) {
        r.lines.push_back(obj::format(name, d));
    }
    if (!model.ok) {
        return r;
    }
    r.ok = true;
    winding::Analysis analysis = winding::analyse(model);
    for (const obj::Diagnostic& d : analysis.findings) {
        r.lines.push_back(obj::format(name, d));
        r.findings.push_back(d);
    }
    r.lines.push_back(name + ": " + winding::summary(model, analysis));
    r.faces = static_cast<std::uint32_t>(model.faces.size());
    r.parts = analysis.parts;
    // analysis.turn goes by face, while lines are kept by element, and elements hold polylines
    // too; model.faces leads from one to the other.
    for (std::size_t f = 0; f < model.faces.size(); ++f) {
        if (analysis.turn[f]) {
            r.turnLines.push_back(model.elements[model.faces[f]].line);
        }
    }
    r.fixed = winding::turned(text, model, analysis.turn);
    *mesh = mesh::fromAnalysed(model, analysis, name);
    return r;
}

namespace {

void appendString(std::string* out, const std::string& s)
{
    *out += '"';
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            *out += '\\';
            *out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            *out += escaped;
        } else {
            *out += c;
        }
    }
    *out += '"';
}

const char* boolean(bool b)
{
    return b ? "true" : "false";
}

} // namespace

std::string toJson(const Report& r)
{
    std::string out = "{\"name\":";
    appendString(&out, r.name);
    out += ",\"ok\":";
    out += boolean(r.ok);
    out += ",\"lines\":[";
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        out += i == 0 ? "" : ",";
        appendString(&out, r.lines[i]);
    }
    out += "],\"findings\":[";
    for (std::size_t i = 0; i < r.findings.size(); ++i) {
        const obj::Diagnostic& d = r.findings[i];
        out += (i == 0 ? "{\"line\":" : ",{\"line\":") + std::to_string(d.line) + ",\"error\":" + boolean(d.error) +
               ",\"text\":";
        appendString(&out, d.text);
        out += '}';
    }
    // A page lists the first ones; the counts say how many there are.
    out += "],\"faces\":" + std::to_string(r.faces) + ",\"partCount\":" + std::to_string(r.parts.size()) +
           ",\"turnCount\":" + std::to_string(r.turnLines.size()) + ",\"parts\":[";
    // The lists stop at their caps, but partCount and turnCount above are the full sizes, so a
    // reader can tell when entries were left out.
    for (std::size_t i = 0; i < r.parts.size() && i < jsonPartsKept; ++i) {
        const winding::Part& p = r.parts[i];
        out += std::string(i == 0 ? "" : ",") + "{\"faces\":" + std::to_string(p.faces) +
               ",\"closed\":" + boolean(p.closed) + ",\"orientable\":" + boolean(p.orientable) +
               ",\"turned\":" + std::to_string(p.turned) + "}";
    }
    out += "],\"turn\":[";
    for (std::size_t i = 0; i < r.turnLines.size() && i < jsonTurnLinesKept; ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(r.turnLines[i]);
    }
    out += "]}";
    return out;
}

} // namespace modelreport
