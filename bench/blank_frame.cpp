// The floor of the demo's loop: the same window, render state and timer
// structure (first tick 33 ms ahead, then re-armed 1 ms ahead with a redraw
// request each tick), but each frame only clears and swaps.
#include "fixed_frame.h"
#include "glut_header.h"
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
    openDemoWindow("quelvor-blank", "Quadrilateri", 400, 400);
    glutReshapeFunc(reshapeView);
    glutDisplayFunc(clearAndSwap);
    glutTimerFunc(33, tick, 1);
    glutMainLoop();
    return 0;
}
