// Start-up: one double-buffered RGB window with a depth buffer, the fixed
// render state every frame relies on, the callbacks, then GLUT's event loop.
#include <GL/glut.h>

#include "quelvor.h"

int main(int /*argc*/, char** /*argv*/)
{
    // freeglut needs glutInit before the first window. It is given the
    // program's name alone, so that nothing typed on the command line (not
    // even GLUT's own -display, -geometry or -iconic) can change the demo.
    char programName[] = "quelvor";
    char* glutArgv[] = {programName, nullptr};
    int glutArgc = 1;
    glutInit(&glutArgc, glutArgv);

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(400, 400);
    glutCreateWindow("Quadrilateri"); // makes the OpenGL context current

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Depth test with the default less-than: together with the reversed
    // depth range of reshapeView, the farther fragment wins.
    glEnable(GL_DEPTH_TEST);
    // One colour per face, taken from its provoking vertex.
    glShadeModel(GL_FLAT);
    // Faces are wound with their front inside the box: culling the back
    // removes every face whose outer side is toward the viewer.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    glutReshapeFunc(reshapeView);
    glutDisplayFunc(drawScene);
    glutTimerFunc(33, stepRotation, 1);

    glutMainLoop();
    return 0;
}
