// Quelvor: hidden-face removal by back-face culling, shown on an open box.
//
// The box's filled faces are wound so that their front (counter-clockwise)
// side is inside. With back faces culled, a face is drawn only while its inner
// side is turned toward the viewer, so the window always shows the far inside
// of the box and never an outer surface. The projection gives its near and far
// planes in reversed order, so that under the default depth test the farther
// of two fragments wins.
//
// The program is main, the fixed render state it sets and three GLUT callbacks;
// this header is all they share. The companions (the frames tool, the
// explorer) draw with the same functions, passing their own angle.
#ifndef QUELVOR_H
#define QUELVOR_H

// Spin of the box about its body diagonal, in degrees, kept in [0, 360).
// Written by stepRotation (and by the demo's own clock and storm tests);
// read by drawScene.
extern float rotationAngle;

// Clear colour, depth test, flat shading and back-face culling: the state
// every frame relies on. Needs a current OpenGL context.
void setRenderState();

// Reshape callback: viewport over the whole window and an orthographic view
// of -25..+25 units along the shorter side, depth reversed.
void reshapeView(int width, int height);

// Display callback: one whole frame of the turning box, then a buffer swap.
void drawScene();

// drawScene without the buffer swap, at any angle: clears, then draws the
// box on top of the current modelview matrix, which it restores. drawScene
// is drawBoxAt(rotationAngle) and a swap.
void drawBoxAt(float angle);

// Timer callback: advances rotationAngle by one step, asks for a redraw and
// arms the next tick. The value GLUT hands back is ignored.
void stepRotation(int value);

#endif
