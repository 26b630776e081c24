// Reshape: keep model units square on screen whatever the window's shape.
#include "glut_header.h"
#include "quelvor.h"
#include "view.h"

void reshapeView(int width, int height)
{
    // The extents (view.cpp): 50 units along the shorter side, and near and
    // far in reversed order, so that the farther of two fragments wins.
    const OrthoView v = orthoView(width, height);
    glViewport(0, 0, v.width, v.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(v.left, v.right, v.bottom, v.top, v.nearPlane, v.farPlane);

    // drawScene starts every frame from an identity modelview.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
