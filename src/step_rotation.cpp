// The clock: one fixed step per timer tick, however often ticks arrive.
#include "glut_header.h"

#include "quelvor.h"

float rotationAngle = 0.0f;

void stepRotation(int /*value*/)
{
    // Every angle is a multiple of 0.25, so wrapping at a full turn is exact:
    // each turn repeats the first bit for bit, and the box never stalls as an
    // ever-growing float would once 0.25 fell below its precision.
    rotationAngle += 0.25f;
    if (rotationAngle >= 360.0f) {
        rotationAngle -= 360.0f;
    }
    glutPostRedisplay();
    glutTimerFunc(1, stepRotation, 1);
}
