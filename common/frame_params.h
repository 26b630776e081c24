// Everything one frame of a companion depends on: the window's size, the
// spin angle, the drawing settings and the student's view. A renderer
// (fixed/fixed_frame.h) draws a frame from it alone.
#ifndef QUELVOR_FRAME_PARAMS_H
#define QUELVOR_FRAME_PARAMS_H

#include "settings.h"

struct FrameParams {
    int width = 400;
    int height = 400;
    float angle = 0;      // spin about the body diagonal, degrees
    Settings settings;    // the demo's by default
    double viewYaw = 0;   // degrees about the screen's vertical (explorer's drag)
    double viewPitch = 0; // degrees about the screen's horizontal
};

#endif
