// What a renderer draws: polygons of three or more corners, each with one
// colour, and polylines, in the order they are drawn.
//
// The demo's box is one mesh (box(), box_mesh.h, with the scene); a model
// read from an OBJ file is another (fromObj()), placed where the box is and
// turned as the box turns.
// A renderer draws a polygon as a fan of triangles from its first corner,
// and a polyline segment by segment as written. No GL here.
#ifndef QUELVOR_MESH_H
#define QUELVOR_MESH_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "obj.h"
#include "winding.h"

namespace mesh {

using Point = std::array<float, 3>;
using Rgb = std::array<float, 3>;

struct Element {
    bool polyline = false;
    std::uint32_t first = 0; // its corners are Mesh::corners[first, first + count)
    std::uint32_t count = 0;
    Rgb colour{}; // a polygon's flat colour, a polyline's colour
    int line = 0; // the line of the file it was read from (0: the box)
    // Placed by a transform of its own that mirrors it (a glTF node whose
    // matrix has a negative determinant): under the glTF rule its front
    // face is reversed while it is drawn.
    bool mirrored = false;
};

struct Mesh {
    std::string name; // "box", or the file's name without its folder
    std::vector<Point> points;
    std::vector<std::uint32_t> corners; // indices into points
    // Beside corners: the colour each corner is issued in. A model's
    // polygon has its one colour at every corner; the box's right face
    // keeps its two green corners, as the demo's quad strip issues them.
    std::vector<Rgb> cornerColours;
    std::vector<Element> elements; // in drawing order
    std::uint32_t polygons = 0;
    // The faces quelvor-winding would turn (counted by read and load), and
    // for each polygon whether it is one of them (empty for the box).
    std::uint32_t woundWrong = 0;
    std::vector<bool> turn;
    // Of those, the faces of closed parts wound inward as a whole: each
    // agrees with its neighbours, and the whole part faces in. How many
    // such parts, how many faces they hold, and for each polygon whether
    // it is one of them (empty for the box).
    std::uint32_t inwardParts = 0;
    std::uint32_t woundInward = 0;
    std::vector<bool> inward;
    // The edges along which two neighbouring polygons run the same way and
    // so disagree, as the points at their ends (read and load).
    std::vector<std::array<std::uint32_t, 2>> seams;
    // Different for every mesh made, so that a renderer that keeps a mesh's
    // vertices knows when it is handed another.
    std::uint64_t id = 0;
    // A polygon (counted from 0) as its file's format names it ("facet 7",
    // "mesh 0 primitive 1 triangle 5"); unset for the box and OBJ, whose
    // faces are "face N" and their lines.
    std::function<std::string(std::uint32_t polygon)> faceName;
};

// A number no other mesh made has, for Mesh::id.
std::uint64_t newId();

// A polygon (counted from 0) by name: as its file's format names it
// (Mesh::faceName), else "face N", counted from 1.
std::string polygonName(const Mesh& m, std::uint32_t polygon);

// The same polygon, `face` its element, where the hints list a model's
// faces: by the line of the file it was read from ("14"), else, in a file
// without lines (a binary one), by its name.
std::string faceLabel(const Mesh& m, const Element& face, std::uint32_t polygon);

// The box's edge: a model's largest extent is scaled to it.
constexpr double boxEdge = 20;

// A model read from an OBJ file (obj::read, without errors), placed where
// the box is: centred on the centre of its bounding box and scaled so that
// its largest extent is the box's edge. A model whose points all coincide
// is only moved.
Mesh fromObj(const obj::Model& model, std::string name);

// The same, with the faces to turn (turn, woundWrong, seams; and inward,
// woundInward, inwardParts) from the model's winding analysis.
Mesh fromAnalysed(const obj::Model& model, const winding::Analysis& analysis, std::string name);

// Reads OBJ text (its materials from `readMaterials`), places it as fromObj
// does and finds the faces quelvor-winding would turn. Findings go into
// *report as lines that begin with `label`; false, and *out untouched, when
// the text is refused.
bool read(const std::string& text, const std::string& label, const std::string& name,
          const obj::MaterialReader& readMaterials, Mesh* out, std::vector<std::string>* report);

// Reads the OBJ file at `path` (its materials from beside it) as read does,
// named after the file. Every finding goes into *report as
// a line, FILE:LINE: warning: ... (or error:). False, and *out untouched,
// when the file cannot be read or is refused.
bool load(const std::string& path, Mesh* out, std::vector<std::string>* report);

// (A model of any format, for a program: formats.h.)

} // namespace mesh

#endif
