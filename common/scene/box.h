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
constexpr float topFace[4][3] = {{-10, 10, 10}, {-10, 10, -10}, {10, 10, -10}, {10, 10, 10}};
constexpr float bottomFace[4][3] = {{10, -10, 10}, {10, -10, -10}, {-10, -10, -10}, {-10, -10, 10}};

// Front (z = +10) then right (x = +10) as one quad strip. The strip forms its
// quads from vertices 1,2,4,3 and 3,4,6,5, which again run counter-clockwise
// from inside. The first four are issued in green, the last two in magenta.
constexpr float frontPair[4][3] = {{-10, -10, 10}, {-10, 10, 10}, {10, -10, 10}, {10, 10, 10}};
constexpr float rightPair[2][3] = {{10, -10, -10}, {10, 10, -10}};

// The rims of the open box: the edges of its top and of its bottom, in green.
constexpr float topRim[4][3] = {{-10, 10, -10}, {10, 10, -10}, {10, 10, 10}, {-10, 10, 10}};
constexpr float bottomRim[4][3] = {{-10, -10, -10}, {10, -10, -10}, {10, -10, 10}, {-10, -10, 10}};

// Each filled face as GL forms its quad, in the order drawn: an independent
// quad as issued, a strip's quads from strip vertices 1, 2, 4, 3 and 3, 4,
// 6, 5; with the colour flat shading gives it (its provoking vertex's) and
// the colour each corner was issued in (the right face's first two corners
// are the strip's green vertices 3 and 4).
struct FaceQuad {
    const char* name;
    const float* corners[4];
    const float* colour;
    const float* cornerColours[4];
};
inline constexpr FaceQuad faceQuads[4] = {
    {"top", {topFace[0], topFace[1], topFace[2], topFace[3]}, blue, {blue, blue, blue, blue}},
    {"bottom", {bottomFace[0], bottomFace[1], bottomFace[2], bottomFace[3]}, pink, {pink, pink, pink, pink}},
    {"front", {frontPair[0], frontPair[1], frontPair[3], frontPair[2]}, green, {green, green, green, green}},
    {"right", {frontPair[2], frontPair[3], rightPair[1], rightPair[0]}, magenta, {green, green, magenta, magenta}},
};

// A face turned inside out: its quad (a, b, c, d) issued as (c, b, a, d).
// The corners run the other way round, so its front side becomes its outer
// side, while the last corner, which gives an independent quad its flat
// colour, stays the same. `corner` counts 0 to 3 in the order issued.
constexpr int flippedCorner(int corner)
{
    return corner == 3 ? 3 : 2 - corner;
}

// Corner i of face f in the order it is issued, with the faces of `flip`
// (FlipBits) turned round.
constexpr const float* issuedCorner(unsigned flip, int f, int i)
{
    return faceQuads[f].corners[(flip & (1u << f)) != 0 ? flippedCorner(i) : i];
}

// The view: seen from 30 degrees below (a tilt of -30 degrees about the
// screen's horizontal), spinning about the body diagonal (1, 1, 1).
constexpr float tiltDegrees = -30.0f;
constexpr float spinAxis[3] = {1.0f, 1.0f, 1.0f};

} // namespace box

#endif
