// The floor of the demo's loop: the same window, render state and timer
// structure (first tick 33 ms ahead, then re-armed 1 ms ahead with a redraw
// request each tick), but each frame only clears and swaps.
#include <GL/glut.h>

#include "quelvor.h"

namespace {

void clearAndSwap()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

void tick(int)
{
    glutPostRedisplay();
    glutTimerFunc(1, tick, 1);
}

} // namespace

int main()
{
    char name[] = "quelvor-blank";
    char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(400, 400);
    glutCreateWindow("Quadrilateri");
    setRenderState();
    glutReshapeFunc(reshapeView);
    glutDisplayFunc(clearAndSwap);
    glutTimerFunc(33, tick, 1);
    glutMainLoop();
    return 0;
}
