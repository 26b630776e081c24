// What the layers and the words make of one frame, each from the frame's
// geometry made for it: for tests that judge one of them at a time.
#ifndef QUELVOR_TESTS_OF_FRAME_H
#define QUELVOR_TESTS_OF_FRAME_H

#include <string>

#include "describe.h"
#include "frame_geometry.h"
#include "layers.h"

inline LayerShapes shapesOf(const FrameParams& f)
{
    return layerShapes(f, frameGeometry(f));
}

inline FrameDescription wordsOf(const FrameParams& f)
{
    return describeFrame(f, frameGeometry(f));
}

inline std::string viewTestMistakesOf(const FrameParams& f)
{
    return viewTestMistakes(f, frameGeometry(f));
}

#endif
