// Reshape: keep model units square on screen whatever the window's shape.
#include "glut_header.h"

#include "quelvor.h"

void reshapeView(int width, int height)
{
    // A window can be reported 0 pixels tall, or (rarely) 0 pixels wide.
    // Treating either as 1 keeps the aspect ratio finite and so the
    // projection below; nothing is visible in such a window anyway.
    if (height == 0) {
        height = 1;
    }
    if (width == 0) {
        width = 1;
    }

    glViewport(0, 0, width, height);
    const float aspect = static_cast<float>(static_cast<double>(width) / static_cast<double>(height));

    // 50 units (-25..+25) along the shorter side, proportionally more along
    // the longer one. Near (+25) and far (-25) are given in reversed order:
    // window depth then grows toward the viewer, so with the default
    // less-than depth test the farther of two fragments wins.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (width > height) {
        glOrtho(-25.0 * aspect, 25.0 * aspect, -25.0, 25.0, 25.0, -25.0);
    } else {
        const double r = 1.0 / aspect;
        glOrtho(-25.0, 25.0, -25.0 * r, 25.0 * r, 25.0, -25.0);
    }

    // drawScene starts every frame from an identity modelview.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
