/*
 * Opens a model for a caller without a terminal and gathers the result in one report, which
 * toJson() can write out. The work runs in a fixed order on a shared Opening: read() fills the
 * model, analyse() needs that model, and finish() needs both the model and its analysis to make
 * the fixed file and the mesh. open() runs the three in a row and stops after the first when the
 * model is refused.
 */
#include "model_report.h"

#include <cstdio>
#include <utility>

namespace modelreport {

void read(Opening* o, std::string_view text, const std::string& name, const formats::Beside& beside)
{
    Report& r = o->report;
    r.name = name;
    o->model = formats::read(text, name, beside);
    r.findings = o->model.model.diagnostics;
    // Done before ok is known, so that a refused model's report still holds the reasons.
    for (const obj::Diagnostic& d : r.findings) {
        r.lines.push_back(obj::format(name, d));
    }
    r.ok = o->model.model.ok;
}

void analyse(Opening* o)
{
    Report& r = o->report;
    const obj::Model& model = o->model.model;
    o->analysis = formats::analyse(o->model);
    // These go after the reader's findings in both lists, and the summary is added last to the
    // lines alone, as it is no finding.
    for (const obj::Diagnostic& d : o->analysis.findings) {
        r.lines.push_back(obj::format(r.name, d));
        r.findings.push_back(d);
    }
    r.lines.push_back(r.name + ": " + winding::summary(model, o->analysis, o->model.naming));
    r.faces = static_cast<std::uint32_t>(model.faces.size());
    r.parts = o->analysis.parts;
    // Lines and names are added in pairs, so entry i of both lists is the same face. A format that
    // sets no naming function gets "line N".
    for (std::size_t f = 0; f < model.faces.size(); ++f) {
        if (o->analysis.turn[f]) {
            const int line = model.elements[model.faces[f]].line;
            r.turnLines.push_back(line);
            const auto& name = o->model.naming.face;
            r.turnNames.push_back(name ? name(static_cast<std::uint32_t>(f)) : "line " + std::to_string(line));
        }
    }
}

void finish(Opening* o, std::string_view text, mesh::Mesh* mesh, const std::string& fixedName)
{
    formats::Fixed f = formats::fixed(o->model, text, o->analysis.turn, fixedName.empty() ? o->report.name : fixedName);
    o->report.fixed = std::move(f.bytes);
    // An empty reason marks a fix that was made: toJson() writes true for it, and the reason as a
    // string otherwise.
    o->report.fixedWhy = f.ok ? "" : f.why;
    o->report.fixedBeside = std::move(f.beside);
    *mesh = formats::toMesh(o->model, o->analysis, o->report.name);
}

Report open(std::string_view text, const std::string& name, const formats::Beside& beside, mesh::Mesh* mesh)
{
    Opening o;
    read(&o, text, name, beside);
    if (o.report.ok) {
        analyse(&o);
        finish(&o, text, mesh);
    }
    // The report is a member of o, not a local of its own, so without the move it would be copied,
    // fixed file and all.
    return std::move(o.report);
}

namespace {

void appendString(std::string* out, const std::string& s)
{
    *out += '"';
    for (const char c : s) {
        // Where char is signed, a byte of 0x80 or more is negative and would pass for a control
        // character. As unsigned it is copied unchanged, which keeps UTF-8 text whole.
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
    // Only this list is cut short: with 250 parts, partCount says 250 and 100 are written.
    for (std::size_t i = 0; i < r.parts.size() && i < jsonPartsKept; ++i) {
        const winding::Part& p = r.parts[i];
        // Made a std::string first, because two string literals cannot be joined with +.
        out += std::string(i == 0 ? "" : ",") + "{\"faces\":" + std::to_string(p.faces) +
               ",\"closed\":" + boolean(p.closed) + ",\"orientable\":" + boolean(p.orientable) +
               ",\"turned\":" + std::to_string(p.turned) + "}";
    }
    out += "],\"turn\":[";
    for (std::size_t i = 0; i < r.turnLines.size() && i < jsonTurnLinesKept; ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(r.turnLines[i]);
    }
    out += "],\"turnNames\":[";
    // The same limit as for the lines above, so that both lists end at the same face.
    for (std::size_t i = 0; i < r.turnNames.size() && i < jsonTurnLinesKept; ++i) {
        out += i == 0 ? "" : ",";
        appendString(&out, r.turnNames[i]);
    }
    out += "],\"fixed\":";
    if (r.fixedWhy.empty()) {
        out += "true";
    } else {
        appendString(&out, r.fixedWhy);
    }
    out += '}';
    return out;
}

} // namespace modelreport
