// One frame: the open box, tilted and spun, drawn in immediate mode.
//
// The box is a cube of edge 20 centred on the origin. Four faces are filled;
// the faces at x = -10 and z = -10 are left open. Every filled face lists its
// corners counter-clockwise as seen from inside the box, so its front side is
// its inner side: culling back faces keeps exactly those faces whose inside is
// turned toward the viewer.
#include "glut_header.h"

#include "quelvor.h"

namespace {

using Rgb = GLfloat[3];
using Point = GLfloat[3];

constexpr Rgb blue = {0.0f, 0.0f, 1.0f};
constexpr Rgb pink = {1.0f, 0.7f, 1.0f};
constexpr Rgb green = {0.0f, 1.0f, 0.0f};
constexpr Rgb magenta = {1.0f, 0.0f, 1.0f};

// Top (y = +10) and bottom (y = -10), each an independent quad.
constexpr Point topFace[4] = {{-10, 10, 10}, {-10, 10, -10}, {10, 10, -10}, {10, 10, 10}};
constexpr Point bottomFace[4] = {{10, -10, 10}, {10, -10, -10}, {-10, -10, -10}, {-10, -10, 10}};

// Front (z = +10) then right (x = +10) as one quad strip. The strip forms its
// quads from vertices 1,2,4,3 and 3,4,6,5, which again run counter-clockwise
// from inside.
constexpr Point frontPair[4] = {{-10, -10, 10}, {-10, 10, 10}, {10, -10, 10}, {10, 10, 10}};
constexpr Point rightPair[2] = {{10, -10, -10}, {10, 10, -10}};

// The rims of the open box: the edges of its top and of its bottom.
constexpr Point topRim[4] = {{-10, 10, -10}, {10, 10, -10}, {10, 10, 10}, {-10, 10, 10}};
constexpr Point bottomRim[4] = {{-10, -10, -10}, {10, -10, -10}, {10, -10, 10}, {-10, -10, 10}};

void colour(const Rgb& c)
{
    glColor3f(c[0], c[1], c[2]);
}

template <int N>
void vertices(const Point (&points)[N])
{
    for (const Point& p : points) {
        glVertex3f(p[0], p[1], p[2]);
    }
}

} // namespace

void drawBox()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Seen from 30 degrees below, spinning about the body diagonal: a vertex v
    // is drawn at Tilt * Spin * v.
    glPushMatrix();
    glRotatef(-30.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(rotationAngle, 1.0f, 1.0f, 1.0f);

    glBegin(GL_QUADS);
    colour(blue);
    vertices(topFace);
    colour(pink);
    vertices(bottomFace);
    glEnd();

    // Flat shading takes a strip quad's colour from its last vertex (strip
    // vertices 4 and 6), so the right face is solid magenta even though its
    // first two vertices were issued in green.
    glBegin(GL_QUAD_STRIP);
    colour(green);
    vertices(frontPair);
    colour(magenta);
    vertices(rightPair);
    glEnd();

    // Lines are never culled. Under the reversed depth range a rim segment is
    // hidden wherever a drawn face lies behind it.
    colour(green);
    glBegin(GL_LINE_LOOP);
    vertices(topRim);
    glEnd();
    glBegin(GL_LINE_LOOP);
    vertices(bottomRim);
    glEnd();

    glPopMatrix();
}

void drawScene()
{
    drawBox();
    glutSwapBuffers();
}
