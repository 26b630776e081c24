// One pixel's account (pixel_account.h) in a student's words: each face and
// line that covers it, in the order drawn, what became of it and why, and
// what the pixel shows at the end; for the reversed depth range, why the
// farther face has the smaller depth.
#ifndef QUELVOR_PIXEL_WORDS_H
#define QUELVOR_PIXEL_WORDS_H

#include <string>
#include <vector>

#include "frame_geometry.h"
#include "pixel_account.h"

// "Pixel (120, 80): 1. top face (blue): culled: ... In the end it shows ..."
std::string pixelWords(const pixel::Account& account, const FrameGeometry& geometry);

// The same in parts: "Pixel (120, 80):", then a sentence for each fragment,
// then what the pixel shows at the end (and, where it applies, why the
// farther fragment has the smaller depth): for a list, a line each.
std::vector<std::string> pixelSentences(const pixel::Account& account, const FrameGeometry& geometry);

#endif
