// Real frames from the program's own drawing code, off screen.
//
// Small GLUT windows provide Mesa OpenGL contexts: one in the demo's render
// state for the fixed pipeline, and one of OpenGL 3.3 core profile,
// forward-compatible, for the shader renderer, where no fixed-function call
// exists. Each frame is drawn into a framebuffer object of the size under
// test and read back.
#ifndef QUELVOR_OFFSCREEN_H
#define QUELVOR_OFFSCREEN_H

#include <string>
#include <vector>

#include "depth_buffer.h"
#include "frame_geometry.h"
#include "image.h"

// Creates the fixed-function context once per process (needs $DISPLAY) and
// sets the render state that main sets before the event loop; makes it the
// current one again when the shader renderer's was current.
void ensureGlContext();

// Makes the renderer's context current, creating it on first use.
void useContext(Renderer renderer);

// Closes the contexts and the display connection (call before the X server
// that serves it goes away).
void releaseGlContext();

// Directs drawing in the renderer's context to an off-screen framebuffer of
// this size (made on first use and kept), with colour and depth.
void bindOffscreen(int width, int height, Renderer renderer = Renderer::Fixed);

// Reads back the colour of the bound off-screen framebuffer.
Image readBack(int width, int height);

// (readDepth reads back the depth buffer of the bound off-screen
// framebuffer: depth_buffer.h.)

// The depth buffer as a grey picture: each pixel depthGrey's, round(255 x
// depth), so that a cleared buffer is white.
Image depthPicture(const std::vector<float>& depth, int width, int height);

// Draws one frame off screen with the renderer, into the framebuffer of its
// size (bound afterwards), from the frame's geometry (frameGeometry(frame)),
// or making it when none is given.
void drawFrame(const FrameParams& frame, const FrameGeometry& geometry, Renderer renderer = Renderer::Fixed);
void drawFrame(const FrameParams& frame, Renderer renderer = Renderer::Fixed);

// Draws one frame off screen with the renderer and returns it read back.
Image renderFrame(const FrameParams& frame, const FrameGeometry& geometry, Renderer renderer = Renderer::Fixed);
Image renderFrame(const FrameParams& frame, Renderer renderer = Renderer::Fixed);
// The same at the given window size and spin angle, under the given
// settings (the demo's by default), with the view untouched.
Image renderFrame(int width, int height, float angle, const Settings& settings = Settings(),
                  Renderer renderer = Renderer::Fixed);

// "" when glGetError reports nothing in the current context, else the
// names of the pending errors.
std::string glErrors();

#endif
