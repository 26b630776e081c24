// Start-up: one double-buffered RGB window with a depth buffer, the fixed
// render state every frame relies on, the callbacks, then GLUT's event loop.
#include "glut_header.h"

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

    setRenderState();

    glutReshapeFunc(reshapeView);
    glutDisplayFunc(drawScene);
    glutTimerFunc(33, stepRotation, 1);

    glutMainLoop();
    return 0;
}
