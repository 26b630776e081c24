// One frame: the open box, tilted and spun, drawn in immediate mode.
//
// The corners, colours and rims are the tables of box.h: every filled face
// is wound counter-clockwise as seen from inside the box, so its front side
// is its inner side.
#include "box.h"
#include "glut_header.h"
#include "quelvor.h"

namespace {

void colour(const box::Rgb& c)
{
    glColor3f(c[0], c[1], c[2]);
}

template <int N>
void vertices(const box::Point (&points)[N])
{
    for (const box::Point& p : points) {
        glVertex3f(p[0], p[1], p[2]);
    }
}

} // namespace

void drawBoxAt(float angle)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Seen from 30 degrees below, spinning about the body diagonal: a vertex v
    // is drawn at Tilt * Spin * v.
    glPushMatrix();
    glRotatef(box::tiltDegrees, 1.0f, 0.0f, 0.0f);
    glRotatef(angle, box::spinAxis[0], box::spinAxis[1], box::spinAxis[2]);

    glBegin(GL_QUADS);
    colour(box::blue);
    vertices(box::topFace);
    colour(box::pink);
    vertices(box::bottomFace);
    glEnd();

    // Flat shading takes a strip quad's colour from its last vertex (strip
    // vertices 4 and 6), so the right face is solid magenta even though its
    // first two vertices were issued in green.
    glBegin(GL_QUAD_STRIP);
    colour(box::green);
    vertices(box::frontPair);
    colour(box::magenta);
    vertices(box::rightPair);
    glEnd();

    // Lines are never culled. Under the reversed depth range a rim segment is
    // hidden wherever a drawn face lies behind it.
    colour(box::green);
    glBegin(GL_LINE_LOOP);
    vertices(box::topRim);
    glEnd();
    glBegin(GL_LINE_LOOP);
    vertices(box::bottomRim);
    glEnd();

    glPopMatrix();
}

void drawScene()
{
    drawBoxAt(rotationAngle);
    glutSwapBuffers();
}
