#include "render.h"

#include <cstdio>
#include <string>

#include "glut_header.h"
#include "quelvor.h"
#include "settings.h"

namespace {

void text(int x, int y, const std::string& line)
{
    glRasterPos2i(x, y);
    for (char c : line) {
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, c);
    }
}

// The overlay in the top-left corner, drawn in window pixels. It saves and
// restores every piece of state it changes, and no culling or depth test
// applies to it, whatever the settings.
void drawOverlay(const Explorer& e, int width, int height)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const double pixelsWide = width;
    const double pixelsHigh = height;
    glOrtho(0, pixelsWide, 0, pixelsHigh, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    char status[96];
    if (e.paused) {
        std::snprintf(status, sizeof status, "%.2f deg, paused", e.angle());
    } else {
        std::snprintf(status, sizeof status, "%.2f deg, %g deg/s", e.angle(), e.rate);
    }
    // The state at the top, the hint and the keys at the bottom: the box
    // stays clear of both at any window shape from 400 x 400 up.
    const std::string top[] = {
        status,
        std::string("c culling ") + settingName(e.settings.culling) + "    f front face " +
            settingName(e.settings.frontFace),
        std::string("d depth ") + settingName(e.settings.depth) + "    s shading " + settingName(e.settings.shading),
    };
    const std::string bottom[] = {
        e.hint(),
        "space pause, arrows turn, +/- rate",
        "drag the view, r reset, h hide, q quit",
    };
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
        text(8, height - 18 - 16 * i, top[i]);
        if (i == 0) {
            glColor3f(0.75f, 0.75f, 0.75f);
        }
    }
    glColor3f(1.0f, 1.0f, 0.5f);
    for (int i = 0; i < 3; ++i) {
        text(8, 8 + 16 * (2 - i), bottom[i]);
        if (i == 0) {
            glColor3f(0.75f, 0.75f, 0.75f);
        }
    }

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib(); // back to GL_MODELVIEW, and the enables and colour as they were
}

} // namespace

void drawExplorerFrame(const Explorer& e, int width, int height)
{
    pushRenderSettings(e.settings);
    reshapeView(width, height);
    applyViewSettings(e.settings);
    // The student's view turns the whole scene: applied before (outside)
    // the demo's tilt and spin, which drawBox adds on top of it.
    glLoadIdentity();
    glRotated(e.viewPitch, 1, 0, 0);
    glRotated(e.viewYaw, 0, 1, 0);
    rotationAngle = static_cast<float>(e.angle());
    drawBox();
    glLoadIdentity();
    popRenderSettings();
    if (e.overlay) {
        drawOverlay(e, width, height);
    }
}
