// An independent software model of what one frame must show.
//
// It is built from the box's geometry alone (face planes with inward normals,
// the rim edges, the tilt, the spin, and the orthographic view or an eye 40
// units from the box's centre) and shares no code or vertex table with the
// program, so a slip in the program's tables, winding, colours, projection
// or depth direction shows up as a mismatch.
//
// It also predicts the box under the other drawing settings (which faces are
// rasterised, which fragment wins where they overlap, the rims, smooth
// shading). The one thing it takes as given rather than deriving is the
// order in which the program draws: the top, bottom, front and right faces,
// then the rims. That order decides who wins when the depth test is off.
#ifndef QUELVOR_FRAME_MODEL_H
#define QUELVOR_FRAME_MODEL_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings.h"

namespace model {

struct Vec3 {
    double x, y, z;
};

struct Rgb8 {
    std::uint8_t r, g, b;
};

// In the order the program draws them.
enum Face { Top, Bottom, Front, Right, FaceCount };

struct FaceInfo {
    const char* name;
    Vec3 outward; // unit normal pointing out of the box
    Rgb8 colour;
};

extern const std::array<FaceInfo, FaceCount> faces;
constexpr Rgb8 black = {0, 0, 0};
constexpr Rgb8 rimGreen = {0, 255, 0};
// Colouring by sides: blue fronts, vermillion backs, as Okabe and Ito give
// them.
constexpr Rgb8 frontSideBlue = {0, 114, 178};
constexpr Rgb8 backSideVermillion = {213, 94, 0};

using FaceSet = std::array<bool, FaceCount>;

// Model point -> eye space: spin about (1,1,1), then tilt -30 deg about x.
Vec3 toEye(const Vec3& model, double angleDeg);

// Where the eye is in perspective, in eye space: on the z axis, 40 units
// from the box's centre, looking along -z.
constexpr double eyeZ = 40.0;

// Eye space -> window pixels (origin at the bottom-left corner, as OpenGL
// reads pixels back); z is carried through unchanged. Orthographic: 50
// units across the shorter side. Perspective: the same 50 units across at
// the plane through the box's centre, less nearer the eye and more beyond.
Vec3 toWindow(const Vec3& eye, int width, int height, Projection projection = Projection::Ortho);

// Window (x, y) back to eye-space x and y in the plane through the box's
// centre, where both projections span the same 50 units.
void toEyeXY(double x, double y, int width, int height, double* ex, double* ey);

// Of two fragments at one pixel, does the one at eye z `candidate`, drawn
// later, replace the one at `held`? The depth test keeps the first of equals.
bool replaces(DepthOrder depth, double candidate, double held);

// How far the face's inner side is turned toward the viewer: positive while
// it is. Orthographic, the z of the inward normal in eye space (the viewer
// looks along -z); in perspective, the cosine between the inward normal and
// the way from the face's centre to the eye.
// `mirrored`: the box mirrored in x before it turns (its right face then at
// x = -10), here and below.
double inwardFacing(Face face, double angleDeg, Projection projection = Projection::Ortho, bool mirrored = false);

// The faces whose inner side is turned toward the viewer.
FaceSet facesFilled(double angleDeg, Projection projection = Projection::Ortho, bool mirrored = false);

// The faces rasterised under the settings' culling, winding, projection and
// flips. Every face is wound counter-clockwise as seen from inside, so its
// inner side is its front side under a ccw front face and its back side
// under cw; a flipped face is wound the other way, and so is every face of
// a mirrored box, unless the mirror rule reverses the front face for it.
FaceSet facesDrawn(double angleDeg, const Settings& settings);
// The faces whose front side faces the viewer (drawn or culled).
FaceSet frontsTowardViewer(double angleDeg, const Settings& settings);
std::string describe(const FaceSet& set); // e.g. "top+right", or "none"

// Pixel classes of a prediction.
constexpr std::int8_t edgeBand = -2; // too close to an edge or rim to judge
constexpr std::int8_t background = -1;

struct RimSample {
    double x, y;   // window position of a point on a rim edge
    bool mustShow; // true: drawn green; false: hidden by the face that wins there
    int face;      // the face whose colour shows at the point, or -1 for none
    int rimEdge;   // which of the eight rim edges
};

struct Prediction {
    int width = 0;
    int height = 0;
    double angle = 0;
    Settings settings;
    FaceSet filled{};     // the faces rasterised
    FaceSet frontShown{}; // the faces whose front side faces the viewer
    // Under smooth shading the right face runs from green at model z = +10
    // to magenta at z = -10, affine in z: orthographic, z = a x + b y + c at
    // window (x, y); in perspective, found along each pixel's ray.
    bool rightGradient = false;
    double rightZ[3] = {0, 0, 0};
    Vec3 rightNormal{}, rightCentre{}; // its plane in eye space, for perspective
    std::vector<std::int8_t> pixels;   // row 0 at the bottom
    std::vector<RimSample> samples;

    std::int8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Prediction predict(int width, int height, double angleDeg, const Settings& settings = Settings());

// The colour a pixel of this class should have at window (x, y): the face's
// flat colour, the right face's gradient under smooth shading, or black.
Rgb8 colourAt(const Prediction& p, std::int8_t cls, double x, double y);

// The corners of a face in window pixels, in order round it.
std::array<Vec3, 4> faceCornersInWindow(Face face, double angleDeg, int width, int height,
                                        Projection projection = Projection::Ortho, bool mirrored = false);

// The filled face whose projection contains window point (x, y) at least
// `margin` pixels inside its edges, or -1 when there is none.
int faceAt(double x, double y, int width, int height, double angleDeg, double margin, bool mirrored = false);

} // namespace model

#endif
