// The open box: its corners, colours and rims, as the demo issues them.
//
// A cube of edge 20 centred on the origin. Four faces are filled; the faces
// at x = -10 and z = -10 are left open. Every filled face lists its corners
// counter-clockwise as seen from inside the box, so its front side is its
// inner side: culling back faces keeps exactly those faces whose inside is
// turned toward the viewer.
//
// Plain data with no GL types, so that every renderer (the demo's immediate
// mode, the shader renderer, the web page) draws from these same tables.
#ifndef QUELVOR_BOX_H
#define QUELVOR_BOX_H

namespace box {

using Rgb = float[3];
using Point = float[3];

constexpr Rgb blue = {0.0f, 0.0f, 1.0f};
constexpr Rgb pink = {1.0f, 0.7f, 1.0f};
constexpr Rgb green = {0.0f, 1.0f, 0.0f};
constexpr Rgb magenta = {1.0f, 0.0f, 1.0f};

// Top (y = +10) and bottom (y = -10), each an independent quad.
constexpr Point topFace[4] = {{-10, 10, 10}, {-10, 10, -10}, {10, 10, -10}, {10, 10, 10}};
constexpr Point bottomFace[4] = {{10, -10, 10}, {10, -10, -10}, {-10, -10, -10}, {-10, -10, 10}};

// Front (z = +10) then right (x = +10) as one quad strip. The strip forms its
// quads from vertices 1,2,4,3 and 3,4,6,5, which again run counter-clockwise
// from inside. The first four are issued in green, the last two in magenta.
constexpr Point frontPair[4] = {{-10, -10, 10}, {-10, 10, 10}, {10, -10, 10}, {10, 10, 10}};
constexpr Point rightPair[2] = {{10, -10, -10}, {10, 10, -10}};

// The rims of the open box: the edges of its top and of its bottom, in green.
constexpr Point topRim[4] = {{-10, 10, -10}, {10, 10, -10}, {10, 10, 10}, {-10, 10, 10}};
constexpr Point bottomRim[4] = {{-10, -10, -10}, {10, -10, -10}, {10, -10, 10}, {-10, -10, 10}};

// The view: seen from 30 degrees below (a tilt of -30 degrees about the
// screen's horizontal), spinning about the body diagonal (1, 1, 1).
constexpr float tiltDegrees = -30.0f;
constexpr float spinAxis[3] = {1.0f, 1.0f, 1.0f};

} // namespace box

#endif
