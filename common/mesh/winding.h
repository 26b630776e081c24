// Which faces of a model are wound against their neighbours, and the model
// with exactly those faces turned.
//
// The rule:
//   - Vertices at exactly the same position count as one (exporters often
//     write a vertex once for each face that uses it).
//   - A corner given again right after itself (or a last corner where the
//     first is) is one corner: the edge of no length between them is no
//     edge. A face left with fewer than three corners, or that comes back
//     to a corner it has passed, joins nothing.
//   - Two faces are neighbours across an edge that exactly two faces use;
//     they agree when they run along it in opposite directions. An edge
//     used by three or more faces (non-manifold) joins none of them, but
//     the surface does not end there.
//   - Faces joined through neighbours form a part. A part that cannot be
//     made to agree everywhere is one-sided, like a Moebius strip: it is
//     reported, and nothing in it is turned.
//   - A closed part (no edge of its faces used by that face alone) is
//     wound so that its volume, worked out from its faces, is positive:
//     its front sides face out. A closed part whose volume is zero (a flat
//     sheet lying on itself) counts as open; zero within what rounding
//     could have made of the sum, which holds at any scale and for a part
//     however long and thin.
//   - An open part keeps whichever of its two consistent windings turns
//     fewer faces; on a tie, the winding of its first face in the file.
// Turning a face reverses its corners as the box's flips do: (v1, ..., vn)
// becomes (v(n-1), ..., v2, v1, vn).
#ifndef QUELVOR_WINDING_H
#define QUELVOR_WINDING_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "obj.h"

namespace winding {

struct Part {
    std::uint32_t firstFace = 0; // in the model's face order, from 0
    std::uint32_t faces = 0;
    bool closed = false;
    bool orientable = true;
    std::uint32_t turned = 0;
    bool inwardAsAWhole = false; // closed, consistent, and every face turned
};

// An edge along which two neighbours run the same way, so that they
// disagree there: given by one of the two faces and the corner of it where
// the edge starts.
struct Seam {
    std::uint32_t face = 0, corner = 0;
};

struct Analysis {
    std::vector<bool> turn;                // for each face: to be turned
    std::vector<Seam> seams;               // in the order of their edges' welded ends
    std::vector<std::uint32_t> partOfFace; // for each face: its part
    std::vector<Part> parts;               // in the order of their first faces
    std::uint32_t toTurn = 0;
    std::uint32_t nonManifoldEdges = 0;
    std::vector<obj::Diagnostic> findings; // one per face to turn (or part), then warnings
    // Beside findings: the face each is of, or the part (noFace: none).
    static constexpr std::uint32_t noFace = UINT32_MAX;
    std::vector<std::uint32_t> findingFace, findingPart;
    // Faces whose verdicts disagree where a model uses them more than once
    // (a glTF mesh used by several nodes): reported, and not turned.
    std::uint32_t unresolved = 0;
    bool clean() const { return toTurn == 0 && oneSided() == 0 && unresolved == 0; }
    std::uint32_t oneSided() const;
};

// How the findings name a model's faces and vertices. Unset, as an OBJ
// file counts them: "face 3", "vertex 5" (from 1). A reader of another
// format names its own: "facet 3", "mesh 0 primitive 1 triangle 2", a
// vertex by where it is. A face's line, when it has one, follows its name
// where another face is named: "face 3 (line 7)".
struct Naming {
    std::function<std::string(std::uint32_t face)> face;       // face numbered from 0
    std::function<std::string(std::uint32_t position)> vertex; // Model::positions' index
    std::function<std::string(std::uint32_t count)> faceCount; // "12 faces"
};

// Works the winding of a model out (the model must have been read
// without errors).
Analysis analyse(const obj::Model& model, const Naming& naming = {});

// The line that sums an analysis up, after the file's name, counting the
// faces as the naming does ("12 facets").
std::string summary(const obj::Model& model, const Analysis& analysis, const Naming& naming = {});

// The text with the faces marked in `turn` turned and every other byte as
// it was. A turned face's statement is written as "f" and its corners
// separated by single spaces (its comment, if any, after them), on as many
// lines as it had, each with as many of the corners and the ending it had
// (a continued line ending in " \"): no line after it moves.
std::string turned(std::string_view text, const obj::Model& model, const std::vector<bool>& turn);

// The corners of a face of n corners in the order a turn gives them.
constexpr std::uint32_t turnedCorner(std::uint32_t i, std::uint32_t n)
{
    return i + 1 == n ? i : n - 2 - i;
}

} // namespace winding

#endif
