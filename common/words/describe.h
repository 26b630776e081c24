// What a frame shows, in words: which faces are drawn and which of their
// sides faces the viewer, which are culled and why, which open side of the
// box is at the back, and what the view-direction and hidden-parts layers
// mark. Read from the frame's geometry (frame_geometry.h), as the layers
// are, for the page's live region and the canvas's name, the
// explorer's overlay and quelvor-frames --describe. Plain sentences that a
// screen reader reads well: faces are named, never told by colour alone.
#ifndef QUELVOR_DESCRIBE_H
#define QUELVOR_DESCRIBE_H

#include <string>
#include <vector>

#include "frame_geometry.h"

struct FrameDescription {
    // Face names in the order top, bottom, front, right. A face seen
    // exactly edge-on is in neither list.
    std::vector<std::string> drawn, culled;
    std::string sentences; // at most maxDescription characters

    // "top,right", or "-" when there is none: for scripts.
    static std::string list(const std::vector<std::string>& names);
};

constexpr std::size_t maxDescription = 400;

FrameDescription describeFrame(const FrameParams& frame, const FrameGeometry& geometry);

#endif
