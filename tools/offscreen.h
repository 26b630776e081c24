// Real frames from the demo's own calls, off screen.
//
// A small GLUT window provides a Mesa OpenGL context in the demo's render
// state; each frame is drawn by drawFixedFrame (the demo's reshapeView and
// box) into a framebuffer object of the size under test and read back.
#ifndef QUELVOR_OFFSCREEN_H
#define QUELVOR_OFFSCREEN_H

#include <string>

#include "frame_params.h"
#include "image.h"

// Creates the context once per process (needs $DISPLAY) and sets the render
// state that main sets before the event loop.
void ensureGlContext();

// Closes the context and the display connection (call before the X server
// that serves it goes away).
void releaseGlContext();

// Directs drawing to an off-screen framebuffer of this size (made on first
// use and kept), with colour and depth.
void bindOffscreen(int width, int height);

// Reads back the colour of the bound off-screen framebuffer.
Image readBack(int width, int height);

// Draws one frame off screen and returns it read back.
Image renderFrame(const FrameParams& frame);
// The same at the given window size and spin angle, under the given
// settings (the demo's by default), with the view untouched.
Image renderFrame(int width, int height, float angle, const Settings& settings = Settings());

// "" when glGetError reports nothing, else the names of the pending errors.
std::string glErrors();

#endif
