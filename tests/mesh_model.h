// An independent model of a frame that shows a student's model in the box's
// place: any polygons, not only the box's planes.
//
// It reads the OBJ text itself (vertices, faces and polylines, with plain,
// slashed and relative indices; no materials: a face takes the colour of
// its number from the palette as Okabe and Ito publish it), places the
// model as the docs say (centred on its bounds, its largest extent 20
// units), turns and projects it with the box model's own transforms
// (frame_model.h), and works out each pixel from GL's rules: a polygon is a
// fan of triangles from its first corner, each triangle's side is the way
// its corners run on the screen, culling removes the side it names, and the
// depth order (or, with the test off, the order written) picks the winner;
// coloured by sides, a triangle takes the colour of the side it shows.
// A band along every edge and every polyline is left unjudged. It shares no
// code with the program.
#ifndef QUELVOR_MESH_MODEL_H
#define QUELVOR_MESH_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "frame_model.h"
#include "image.h"
#include "settings.h"

namespace meshmodel {

struct Face {
    std::vector<model::Vec3> corners; // as written in the file
    model::Rgb8 colour;
};

struct Model {
    std::vector<Face> faces;                         // in the order written
    std::vector<std::vector<model::Vec3>> polylines; // only their band matters
};

Model readObj(const std::string& text);

struct Picture {
    int width = 0, height = 0;
    std::vector<model::Rgb8> colour; // row 0 at the bottom
    std::vector<bool> judged;        // false in the band along edges
    long facesDrawn = 0;             // faces with at least one triangle drawn
};

Picture predict(const Model& m, int width, int height, double angleDeg, const Settings& settings);

// The faces that cover window point (x, y) (y up), in the order written:
// each by the first of its triangles that holds the point, with the side
// that triangle shows, whether culling removes it, and the eye-space z
// where the pixel's ray meets it.
struct Covering {
    std::size_t face;
    bool culled;
    bool front;
    double z;
};
std::vector<Covering> coveringAt(const Model& m, int width, int height, double angleDeg, const Settings& settings,
                                 double x, double y);

// Each face's corners in window pixels (z: depth), as written, placed and
// projected as predict places them.
std::vector<std::vector<model::Vec3>> facesInWindow(const Model& m, int width, int height, double angleDeg,
                                                    Projection projection);

// Each face's corners placed as predict places them (centred, scaled),
// before any turn: in the box's model space.
std::vector<std::vector<model::Vec3>> facesPlaced(const Model& m);

struct Verdict {
    long checked = 0, wrong = 0;
    std::string first; // where the first wrong pixel is, what was expected and what was found
    bool ok() const { return wrong == 0; }
};

Verdict compare(const Picture& expected, const Image& actual);

} // namespace meshmodel

#endif
