// Settings applied as GL state on top of the demo's own calls.
#include "fixed_frame.h"

#include "glut_header.h"
#include "quelvor.h"

namespace {

// Saves the GL state the settings touch (enables, polygon and shading
// state), then changes only what differs from the demo's: with the default
// settings the state stays exactly as setRenderState left it. Paired with
// glPopAttrib.
void pushRenderSettings(const Settings& s)
{
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT);
    const Settings demo;
    if (s.culling == Culling::None) {
        glDisable(GL_CULL_FACE);
    } else if (s.culling != demo.culling) {
        glCullFace(GL_FRONT);
    }
    if (s.frontFace != demo.frontFace) {
        glFrontFace(GL_CW);
    }
    if (s.depth == DepthOrder::Off) {
        glDisable(GL_DEPTH_TEST);
    }
    if (s.shading != demo.shading) {
        glShadeModel(GL_SMOOTH);
    }
}

// After reshapeView: for the usual depth order, flips z in the projection
// that reshapeView built, so that window depth grows away from the viewer.
// Leaves the matrix mode at GL_MODELVIEW.
void applyViewSettings(const Settings& s)
{
    if (s.depth == DepthOrder::Usual) {
        // Window depth = -(z of the demo's projection): near and far swap,
        // and with the same less-than test the nearer fragment wins.
        GLdouble demo[16];
        glGetDoublev(GL_PROJECTION_MATRIX, demo);
        const GLdouble flipZ[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(flipZ);
        glMultMatrixd(demo);
        glMatrixMode(GL_MODELVIEW);
    }
}

} // namespace

void drawFixedFrame(const FrameParams& frame)
{
    pushRenderSettings(frame.settings);
    reshapeView(frame.width, frame.height);
    applyViewSettings(frame.settings);
    // The student's view turns the whole scene: applied before (outside)
    // the demo's tilt and spin, which drawBoxAt adds on top of it.
    if (frame.viewPitch != 0 || frame.viewYaw != 0) {
        glRotated(frame.viewPitch, 1, 0, 0);
        glRotated(frame.viewYaw, 0, 1, 0);
    }
    drawBoxAt(frame.angle);
    glLoadIdentity();
    glPopAttrib();
}

int openDemoWindow(const char* program, const char* title, int width, int height)
{
    char name[64] = {};
    for (int i = 0; program[i] != '\0' && i + 1 < static_cast<int>(sizeof name); ++i) {
        name[i] = program[i];
    }
    char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    const int window = glutCreateWindow(title); // makes the OpenGL context current
    setRenderState();
    return window;
}

void bitmapText(int x, int y, const std::string& line)
{
    glRasterPos2i(x, y);
    for (char c : line) {
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, c);
    }
}
