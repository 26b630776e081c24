// Drawing the explorer's frame: the demo's box under the explorer's
// settings, angle and view, then the overlay.
#ifndef QUELVOR_EXPLORE_RENDER_H
#define QUELVOR_EXPLORE_RENDER_H

#include "explorer.h"

// One frame into the current framebuffer of this size, without the buffer
// swap. With the overlay hidden and the view untouched it is exactly the
// frame quelvor-frames draws at the same size, angle and settings.
void drawExplorerFrame(const Explorer& e, int width, int height);

#endif
