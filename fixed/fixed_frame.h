// The box through the demo's own fixed-function calls, for the companions:
// the settings applied as GL state on top of the demo's render state, the
// demo's reshapeView, and its box drawn at the frame's angle.
#ifndef QUELVOR_FIXED_FRAME_H
#define QUELVOR_FIXED_FRAME_H

#include <string>

#include "frame_geometry.h"

// One frame into the current framebuffer, without a buffer swap. Leaves the
// GL state as the demo's render state left it: the matrix mode
// GL_MODELVIEW with an identity modelview, the settings undone. With the
// demo's settings and no view turn it makes the demo's calls of one frame.
// The layers come from the frame's geometry (frameGeometry(frame)); GL
// itself works out the box's and the model's own matrices from the demo's
// calls.
void drawFixedFrame(const FrameParams& frame, const FrameGeometry& geometry);

// GLUT started with the program's name alone (nothing typed on the command
// line reaches GLUT), and one double-buffered RGB window with a depth buffer
// in the demo's render state. Returns GLUT's window number.
int openDemoWindow(const char* program, const char* title, int width, int height);

// Drawing in window pixels over a frame: glOrtho(0, width, 0, height),
// no depth test, no culling. Saves what it changes; endWindowPixels puts
// it back (the matrix mode GL_MODELVIEW among it).
void beginWindowPixels(int width, int height);
void endWindowPixels();

// One line of text with GLUT's 12-pixel Helvetica (each byte one of its
// Latin-1 glyphs), its baseline starting at window pixel (x, y) of the
// current projection.
void bitmapText(int x, int y, const std::string& line);

#endif
