// The demo's view as numbers: the orthographic extents that follow the
// window's shape, and the matrices a renderer without glOrtho and glRotatef
// builds from them. No GL here: the fixed pipeline passes the extents to
// glOrtho, the shader renderer multiplies the matrices itself.
#ifndef QUELVOR_VIEW_H
#define QUELVOR_VIEW_H

#include <array>

#include "frame_params.h"

// The viewport and the glOrtho arguments for a window of this size.
struct OrthoView {
    int width = 1; // the viewport: the window's size, a 0 side taken as 1
    int height = 1;
    double left = 0, right = 0, bottom = 0, top = 0;
    double nearPlane = 0, farPlane = 0; // +25 and -25: reversed, see view.cpp
};

OrthoView orthoView(int width, int height);

// The perspective view: the eye on the view axis, eyeDistance from the box's
// centre, looking at it; near and far planes at 20 and 60 from the eye. At
// the plane through the box's centre the frustum spans what the
// orthographic view spans, so its extents at the near plane are half of
// orthoView's: glFrustum(l/2, r/2, b/2, t/2, 20, 60).
constexpr double eyeDistance = 40;
constexpr double nearDistance = 20;
constexpr double farDistance = 60;

struct FrustumView {
    int width = 1; // the viewport, as orthoView's
    int height = 1;
    double left = 0, right = 0, bottom = 0, top = 0; // at the near plane
    double nearPlane = nearDistance, farPlane = farDistance;
};

FrustumView frustumView(int width, int height);

// A 4x4 matrix in OpenGL's column-major order: m[column * 4 + row].
using Mat4 = std::array<float, 16>;

Mat4 multiply(const Mat4& a, const Mat4& b);

// glOrtho's matrix for these extents, in double precision, then rounded.
Mat4 orthoMatrix(const OrthoView& v);

// glFrustum's matrix for these extents, likewise.
Mat4 frustumMatrix(const FrustumView& v);

// glTranslate's matrix.
Mat4 translationMatrix(double x, double y, double z);

// glRotate's matrix: `degrees` counter-clockwise about the axis (x, y, z),
// normalised first.
Mat4 rotationMatrix(double degrees, double x, double y, double z);

// Negates window depth: near and far trade places.
Mat4 flipDepth(const Mat4& m);

// glScalef(-1, 1, 1) for a mirror in x; identity for none.
Mat4 mirrorMatrix(Mirror mirror);

// The demo's turn of the box: tilt * spin (* the mirror, applied to the
// object before it turns).
Mat4 turnMatrix(float angle, Mirror mirror);

// The student's turn of the view (identity while untouched).
Mat4 viewTurnMatrix(const FrameParams& f);

// The projection of a frame: orthographic, the extents reshapeView's own
// (orthoView), near and far reversed, so depth flipped for the usual order;
// or the frustum, whose depth grows away from the eye, so flipped for the
// reversed order. Either way the depth test stays less-than, as the demo
// leaves it.
Mat4 projectionMatrix(const FrameParams& f);

// From model to eye space: (in perspective, the step back from the eye) *
// view turn * tilt * spin (* mirror).
Mat4 modelViewMatrix(const FrameParams& f);

// The whole way from model to clip space, as the fixed pipeline composes
// it: projectionMatrix * modelViewMatrix.
Mat4 frameMatrix(const FrameParams& f);

// Where the eye is in the scene the demo turns, before the student's view
// turn: on the view axis, eyeDistance away, turned back by the view turn.
std::array<double, 3> eyeInScene(const FrameParams& f);

// A model point (x, y, z) through a matrix, to window pixels of a viewport of this
// size (x right, y up, as OpenGL counts them); z is the window depth.
std::array<double, 3> toWindow(const Mat4& m, const float* p, int width, int height);

#endif
