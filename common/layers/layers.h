// Why a face is culled, drawn over the frame: three optional layers worked
// out here, in window pixels, from the box's own tables and the frame's own
// matrix, and drawn by either renderer as plain lines and triangles.
//
//  - normals: an arrow from each face's centre along the normal of its
//    front side (solid when it points toward the viewer, dashed with an
//    open head when it points away), and each face that culling removed as
//    a dashed outline in its own colour;
//  - winding: each face's corners numbered 1 to 4 in the order GL forms the
//    quad, and a curved arrow that turns the way they run on the screen;
//  - outside: an inset that shows the box from a fixed viewpoint outside
//    it, drawn faces filled and culled ones outlined, with the viewer's
//    direction as an arrow (orthographic) or the eye as a point with the
//    edges of its viewing pyramid (perspective);
//  - view-test: where the test most students write first ("cull a face
//    whose front normal points away along the view direction", which
//    ignores where the eye is) would decide otherwise than GL: red hatching
//    over a face it would wrongly cull, a red outline round a culled face it
//    would wrongly keep. In the orthographic view the two always agree;
//  - hidden: what the depth test (or, without it, the draw order) hid: each
//    part of a rim that lost, dotted in a colour of its own, and each part
//    of a drawn face that another face covers, outlined dotted in the
//    face's own colour;
//  - wound-wrong, for a student's model (frame.model): each face that
//    quelvor-winding would turn hatched in red while drawn, whichever side
//    shows, or outlined dashed in red while culled; and each edge along
//    which two neighbours run the same way (and so disagree) drawn thick.
//
// For a model the normals, winding, outside and view-test layers show its
// polygons as they show the box's faces (layer_model.cpp): the arrows on a
// readable share of a large model's faces, the numbers on a small model's
// faces or on those wound wrong. The hidden parts rest on the box being
// convex, and are left out for a model.
//
// Which faces are culled is decided as GL decides it: by the sign of the
// quad's area on the screen, the front-face rule and the culling mode. That
// sign is the same as asking whether the eye lies on the front side of the
// face's plane.
#ifndef QUELVOR_LAYERS_H
#define QUELVOR_LAYERS_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "frame_geometry.h"

struct LayerShapes {
    struct Line {
        float x0, y0, x1, y1;
        float rgb[3];
    };
    struct Triangle {
        float x[3], y[3];
        float rgb[3];
    };
    std::vector<Triangle> triangles; // drawn first
    std::vector<Line> lines;         // then these, one pixel wide

    // What decided each face, in the order top, bottom, front, right.
    struct Face {
        double screenArea = 0;     // signed, in square pixels: > 0 counter-clockwise
        bool edgeOn = false;       // its plane holds the line of sight (see screenArea)
        bool culled = false;       // by the frame's culling and front-face settings
        bool towardViewer = false; // its front side's normal points at the viewer
        double tail[2] = {0, 0};   // the normal arrow in window pixels
        double tip[2] = {0, 0};
        int turn = 0; // the winding arrow: +1 counter-clockwise, -1 clockwise
        // The view-direction test's verdict: culled when its front normal
        // points away from the viewer along the view direction (its eye-space
        // z), wherever the eye is. Wrong where it differs from `culled`.
        bool viewTestCulled = false;
        // A model's face: its polygon in the order written, and whether
        // it has a normal arrow and numbered corners.
        std::size_t polygon = 0;
        bool arrow = false, numbered = false;
    };
    std::array<Face, 4> faces{}; // the box's
    // A model's faces that a layer marks (arrow, numbers or a view-test
    // mistake), in the order written; `faces` is left as it is.
    std::vector<Face> modelFaces;

    // The boxes of the corner numbers, in window pixels, edges on whole
    // pixels: no two come closer than labelGap.
    struct Label {
        int face, corner;
        double x0, y0, x1, y1;
    };
    std::vector<Label> labels;

    // What the depth test or the draw order hid, in window pixels: pieces
    // of the rims, and the parts of drawn faces that another face covers.
    struct HiddenRim {
        int rim;               // 0 to 7: the top rim's four edges, then the bottom's
        int by;                // the face that won there
        double x0, y0, x1, y1; // the piece
    };
    struct HiddenFace {
        int face, by;
        std::vector<std::array<double, 2>> outline; // convex, in order round it
    };
    std::vector<HiddenRim> hiddenRims;
    std::vector<HiddenFace> hiddenFaces;

    // The inset's square in window pixels (side 0 without the outside layer).
    int insetLeft = 0, insetBottom = 0, insetSide = 0;

    // The pixels of a width x height frame (row 0 at the bottom, first)
    // that a layer may have touched.
    std::vector<bool> mask(int width, int height) const;
};

// The inset's camera: turned by insetYaw about the vertical, then tilted by
// insetPitch, showing insetUnits model units across its side, which is
// insetShare of the window's shorter side; top-right corner.
constexpr double insetPitch = 25;
constexpr double insetYaw = -40;
constexpr double insetUnits = 90;
constexpr int insetShareTwelfths = 5;
// The viewer's arrow, in model units from the box's centre.
constexpr double viewerFrom = 42;
constexpr double viewerTo = 20;

// A model's normal arrows: on every face of a model with at most this many
// faces; else on every face wound wrong and, spread over the model, on one
// face in each cell of an arrowCells^3 grid over the box's cube (the face
// whose centre is nearest the cell's).
constexpr std::size_t modelArrowsKept = 48;
constexpr int arrowCells = 4;
// A model's corner numbers: on every face of a model with at most this many
// faces, else on its faces wound wrong, at most this many of them.
constexpr std::size_t windingFacesKept = 24;

// The colour of the normal arrows: orange, which reads on blue, pink,
// green, magenta and black alike.
constexpr float arrowColour[3] = {1.0f, 0.55f, 0.0f};
// The view-direction test's mistakes: red, unlike any face, rim or arrow.
constexpr float mistakeColour[3] = {1.0f, 0.1f, 0.1f};
// Pixels of the picture left at least between two corner numbers' boxes.
constexpr double labelGap = 3;
// Pixels between the lines of the hatching over a face wrongly culled.
constexpr double hatchSpacing = 7;
// The hidden parts of the rims: dotted in light blue, unlike the green rims,
// every face and the other layers.
constexpr float hiddenRimColour[3] = {0.45f, 0.8f, 1.0f};
// The width in pixels of an edge along which a model's neighbouring faces
// disagree (on a black band a pixel wider each side).
constexpr double seamWidth = 3;
// The outline of a model's face picked by its line in the file (the page's
// report): white, unlike the red of the faces wound wrong and every colour
// a model's face takes, as wide as a seam on its black band.
constexpr float pickedColour[3] = {1.0f, 1.0f, 1.0f};
// Dots of the hidden parts: pixels drawn, then left out.
constexpr double dotOn = 3;
constexpr double dotOff = 3;

// The shapes of the layers the frame asks for (none when frame.layers is 0),
// from the frame's geometry.
LayerShapes layerShapes(const FrameParams& frame, const FrameGeometry& geometry);

// Where the view-direction test goes wrong in this frame, in words: "the
// view-direction test would wrongly cull the right face here" (or keep; or
// two faces; for a model, how many faces and the lines of the first), or
// "" where it agrees with GL on every face.
std::string viewTestMistakes(const FrameParams& frame, const FrameGeometry& geometry);

#endif
