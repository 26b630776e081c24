// The fixed render state that every frame relies on, set once at start-up.
#include "glut_header.h"

#include "quelvor.h"

void setRenderState()
{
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
}
