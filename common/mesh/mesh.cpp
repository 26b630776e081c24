/*
 * Turns a parsed OBJ model into a mesh ready to draw, and names its polygons for messages. read()
 * parses the text, passes on the findings and, for a model without errors, runs the winding
 * analysis; fromAnalysed() then takes the geometry from fromObj() and adds the marks for wrongly
 * wound faces. Points, corners and elements keep the model's order, so the model's indices hold in
 * the mesh too.
 */
#include "mesh.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <utility>

#include "winding.h"

namespace mesh {

std::uint64_t newId()
{
    // Atomic, so that meshes made on several threads still get different numbers. The first is 1,
    // which leaves 0, the default of Mesh::id, for a mesh not yet numbered.
    static std::atomic<std::uint64_t> made{0};
    return ++made;
}

std::string polygonName(const Mesh& m, std::uint32_t polygon)
{
    return m.faceName != nullptr ? m.faceName(polygon) : "face " + std::to_string(polygon + 1);
}

std::string faceLabel(const Mesh& m, const Element& face, std::uint32_t polygon)
{
    return face.line > 0 ? std::to_string(face.line) : polygonName(m, polygon);
}

Mesh fromObj(const obj::Model& model, std::string name)
{
    Mesh m;
    m.name = std::move(name);
    m.id = newId();
    // The bounding box of the points the elements use: an unused vertex
    // does not move the model.
    std::vector<bool> used(model.positions.size(), false);
    for (const std::uint32_t c : model.corners) {
        used[c] = true;
    }
    // The zeros last only when no point is used. The first used point replaces both ends, as
    // measuring from 0 would stretch the box to the origin.
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    bool any = false;
    for (std::size_t i = 0; i < model.positions.size(); ++i) {
        if (!used[i]) {
            continue;
        }
        const obj::Vec3& p = model.positions[i];
        const double v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            low[k] = any ? std::min(low[k], v[k]) : v[k];
            high[k] = any ? std::max(high[k], v[k]) : v[k];
        }
        any = true;
    }
    const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    // Points from 10 to 15 along the longest axis have extent 5: scale 20 / 5 = 4 and centre 12.5
    // put them at -10 to 10. With extent 0 the scale stays 1, which avoids dividing by zero.
    const double scale = extent > 0 ? boxEdge / extent : 1.0;
    const double centre[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    m.points.reserve(model.positions.size());
    // Unused points are moved along too: leaving them out would shift the indices in corners.
    for (const obj::Vec3& p : model.positions) {
        m.points.push_back({static_cast<float>((p.x - centre[0]) * scale),
                            static_cast<float>((p.y - centre[1]) * scale),
                            static_cast<float>((p.z - centre[2]) * scale)});
    }
    m.corners = model.corners;
    m.cornerColours.resize(model.corners.size());
    m.elements.reserve(model.elements.size());
    for (const obj::Element& source : model.elements) {
        Element e;
        e.polyline = source.kind == obj::Kind::Polyline;
        e.first = source.first;
        e.count = source.count;
        e.colour = {source.colour.r, source.colour.g, source.colour.b};
        e.line = source.line;
        std::fill_n(m.cornerColours.begin() + static_cast<std::ptrdiff_t>(source.first), source.count, e.colour);
        m.polygons += e.polyline ? 0 : 1;
        m.elements.push_back(e);
    }
    return m;
}

bool read(const std::string& text, const std::string& label, const std::string& name,
          const obj::MaterialReader& readMaterials, Mesh* out, std::vector<std::string>* report)
{
    const obj::Model model = obj::read(text, readMaterials);
    // Passed on before the check of ok, so that a refused text still says why.
    for (const obj::Diagnostic& d : model.diagnostics) {
        report->push_back(obj::format(label, d));
    }
    if (!model.ok) {
        return false;
    }
    *out = fromAnalysed(model, winding::analyse(model), name);
    return true;
}

Mesh fromAnalysed(const obj::Model& model, const winding::Analysis& analysis, std::string name)
{
    Mesh m = fromObj(model, std::move(name));
    m.woundWrong = analysis.toTurn;
    m.turn = analysis.turn;
    m.inward.assign(m.turn.size(), false);
    // Both lists count faces, not elements, so f names the same polygon in each; polylines have no
    // entry.
    for (std::size_t f = 0; f < m.turn.size() && f < analysis.partOfFace.size(); ++f) {
        if (m.turn[f] && analysis.parts[analysis.partOfFace[f]].inwardAsAWhole) {
            m.inward[f] = true;
            ++m.woundInward;
        }
    }
    for (const winding::Part& p : analysis.parts) {
        m.inwardParts += p.inwardAsAWhole ? 1 : 0;
    }
    for (const winding::Seam& s : analysis.seams) {
        // A seam gives a face number, which model.faces turns into an element number, since
        // polylines may stand between faces. The edge after the last corner closes the polygon:
        // corner 3 of 4 pairs with (3 + 1) % 4 = 0.
        const obj::Element& e = model.elements[model.faces[s.face]];
        m.seams.push_back({model.corners[e.first + s.corner], model.corners[e.first + (s.corner + 1) % e.count]});
    }
    return m;
}

} // namespace mesh
