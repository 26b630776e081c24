// The depth buffer read back and shown as grey, as the programs with a
// desktop GL context show it: quelvor-frames --depth-view writes it, the
// explorer's z draws it over the frame. (The shader renderer can draw the
// same grey itself, for WebGL, which cannot read depth back:
// FrameParams::depthView.)
#ifndef QUELVOR_DEPTH_BUFFER_H
#define QUELVOR_DEPTH_BUFFER_H

#include <cstdint>
#include <vector>

// The depth buffer of the bound framebuffer, as the depth test holds it
// (0 to 1), bottom row first.
std::vector<float> readDepth(int width, int height);

// Each depth as a grey level, round(255 x depth), so that a cleared buffer
// is white.
std::vector<std::uint8_t> depthGrey(const std::vector<float>& depth);

#endif
