// Comparing a frame drawn by the program with the model's prediction.
#ifndef QUELVOR_FRAME_CHECK_H
#define QUELVOR_FRAME_CHECK_H

#include <string>
#include <vector>

#include "frame_model.h"
#include "image.h"

struct Comparison {
    long pixelsChecked = 0;
    long pixelsWrong = 0;
    long samplesChecked = 0;
    long samplesShown = 0;  // of those, judged to show
    long samplesHidden = 0; // and judged hidden
    long samplesWrong = 0;
    std::string firstProblem; // where, what was expected, what was found

    bool ok() const { return pixelsWrong == 0 && samplesWrong == 0; }
};

// Every pixel outside the edge band must have the predicted colour; every
// rim sample must be green nearby (shown) or wholly the face's colour
// (hidden). A frame of another size than the prediction's fails at once,
// with both sizes named.
Comparison compareFrame(const model::Prediction& expected, const Image& actual);

// The same, leaving out the pixels marked in `skip` (row 0 first; empty:
// none), as a layer drawn over the frame reports them.
Comparison compareFrame(const model::Prediction& expected, const Image& actual, const std::vector<bool>& skip);

// Pictures for a failure report: the prediction (edge band in grey) and the
// difference (wrong pixels and rim samples in red over a dimmed frame).
Image expectedPicture(const model::Prediction& expected);
Image differencePicture(const model::Prediction& expected, const Image& actual);

// Every how many frames of each sweep are drawn. The g++ suite draws every
// one (1, the default) and judges every pixel the clock can produce. Under
// the sanitizers the sweeps are there to run every code path (every
// setting, flip, projection, renderer and window shape) at a tenth of the
// speed, and QUELVOR_SWEEP_STRIDE=N draws every Nth frame of each, starting
// a little later for each shape and setting so that together they still
// spread over the turn.
int sweepStride();

#endif
