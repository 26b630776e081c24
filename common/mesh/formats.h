// A model in any of the formats the programs take (OBJ, glTF 2.0, STL),
// read into the one form that the winding rule and the renderers share: an
// obj::Model of its faces and lines, each face named as its own format
// counts it, with its line where the format has lines.
//
//   - OBJ: as obj::read reads it.
//   - STL: each facet a triangle, its vertices welded by exact position;
//     "facet N" from 1. A binary facet whose attribute word carries a colour
//     is drawn in it; the others in the model palette.
//   - glTF: the scene shown, each primitive under the global transform of
//     each node that uses its mesh, in world space; modes 4, 5 and 6 as
//     triangles in glTF's own corner orders, 1, 2 and 3 as lines; "mesh M
//     primitive P triangle T" from 0, as glTF counts them. A use whose
//     transform mirrors (a negative determinant) has clockwise front faces:
//     its triangles are judged reversed, (a, b, c) as (b, a, c), and drawn
//     as written with the front face reversed (under the glTF mirror rule).
//     A triangle of a mesh used more than once is turned only when every
//     use agrees; where they disagree it is reported, and left as it is.
//     Colours unlit: the material's base colour times COLOR_0, both linear,
//     turned into sRGB for the screen.
#ifndef QUELVOR_FORMATS_H
#define QUELVOR_FORMATS_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gltf.h"
#include "mesh.h"
#include "obj.h"
#include "stl.h"
#include "winding.h"

namespace formats {

enum class Format : std::uint8_t { Obj, Gltf, Stl };

// By the name's extension (.obj, .gltf, .glb, .stl, in any case); a name
// without one of these by what the bytes begin with: a .glb's magic,
// "solid" or a binary STL's size, a brace (a .gltf's JSON); OBJ otherwise.
Format formatOf(std::string_view name, std::string_view bytes);

// Files a model names beside itself: an OBJ's material libraries, a
// .gltf's buffers. By the name as written; nothing when it cannot be read.
using Beside = std::function<std::optional<std::string>(const std::string& name)>;

// A glTF face: which use (Asset::uses), primitive (Asset::primitives) and
// triangle of that primitive it is.
struct GltfFace {
    std::uint32_t use = 0, primitive = 0, triangle = 0;
};

// The most a glTF scene may draw, its vertices and corners counted for each
// use of a mesh: sixteen for each byte of the file and its buffers, at
// least smallScene and at most largestScene (some thirty million triangles,
// as much as the largest OBJ file read holds). More is refused.
constexpr std::uint64_t smallScene = 4000000;
constexpr std::uint64_t largestScene = 100000000;

struct Model {
    Format format = Format::Obj;
    obj::Model model; // its faces as judged (glTF: a mirrored use's reversed)
    winding::Naming naming;
    // For each face: drawn under a mirroring transform (glTF), and the
    // colour of each of its corners (glTF's COLOR_0; empty: the face's own).
    std::vector<bool> mirrored;
    std::vector<obj::Colour> cornerColours; // beside model.corners, or empty
    // What the fixer needs of the file as read.
    stl::Model stl;
    gltf::Asset gltf;
    std::vector<GltfFace> gltfFaces; // beside model.faces
};

// Reads a model's bytes. `name` (the file's) decides the format; `beside`
// reads what it names. The findings are in model.model.diagnostics, as
// obj::read leaves them; model.model.ok is false when it is refused.
Model read(std::string_view bytes, const std::string& name, const Beside& beside);

// The winding rule over the model, with its own names for its faces, and
// for glTF the uses of a mesh agreeing or not.
winding::Analysis analyse(const Model& m);

// The model placed for drawing in the box's place, with the faces to turn.
mesh::Mesh toMesh(const Model& m, const winding::Analysis& analysis, std::string name);

// The file with exactly the faces in `turn` turned and every other byte
// kept, as quelvor-winding --fix writes it; `outName` is the name the file
// is written under (a .gltf's buffer files are named after it: every one it
// reads gets one of the output's own). Where bytes may be shared (one
// accessor read twice, or overlapping ones), the fix is read back first,
// and refused unless it turns exactly those faces and changes nothing else.
struct Fixed {
    bool ok = false;
    std::string why; // when it is refused
    std::string bytes;
    // Further files to write beside it (a .gltf's buffers): name, bytes.
    std::vector<std::pair<std::string, std::string>> beside;
    std::uint32_t turned = 0; // faces (facets, triangles) turned in the file
};
Fixed fixed(const Model& m, std::string_view bytes, const std::vector<bool>& turn, const std::string& outName);
// The same, given the bytes to keep: a binary STL is fixed in them rather
// than in a copy (the rest as above).
Fixed fixed(const Model& m, std::string&& bytes, const std::vector<bool>& turn, const std::string& outName);

// Reads the model at `path` (what it names from beside it), places it and
// finds the faces to turn, as mesh::load does for OBJ; every finding into
// *report as a line that begins with the path.
bool load(const std::string& path, mesh::Mesh* out, std::vector<std::string>* report);
bool loadReporting(const std::string& path, mesh::Mesh* out);

// What names beside a model at `path`: files below its folder only, regular
// files only.
Beside besideFile(const std::string& path);

} // namespace formats

#endif
