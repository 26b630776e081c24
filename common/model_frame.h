// A model's frame worked out once: for each polygon, its signed area on the
// screen, which of its sides faces the viewer, and whether culling removes
// it; with the counts the words and the tools report.
//
// GL's own rule decides the side: a polygon whose corners, as listed, run
// counter-clockwise on the screen shows its counter-clockwise side, which is
// its front side under a ccw front face and its back side under cw.
#ifndef QUELVOR_MODEL_FRAME_H
#define QUELVOR_MODEL_FRAME_H

#include <array>
#include <cstddef>
#include <vector>

#include "frame_params.h"

struct ModelFace {
    double screenArea = 0; // pixels; positive while its corners run counter-clockwise
    bool edgeOn = false;   // its plane holds the line of sight: neither side shows
    bool frontShown = false;
    bool culled = false;
};

struct ModelFrame {
    std::vector<ModelFace> faces;                // the model's polygons in the order written
    std::vector<std::array<double, 2>> onScreen; // each of its points in window pixels
    std::size_t drawn = 0, culled = 0, edgeOn = 0;
    std::size_t frontsDrawn = 0, backsDrawn = 0; // of the faces drawn
};

// The frame's model (frame.model, which must be set).
ModelFrame modelFrame(const FrameParams& frame);

#endif
