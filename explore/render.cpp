#include "render.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "box_renderer.h"
#include "fixed_frame.h"
#include "glut_header.h"

namespace {

// The overlay in the top-left corner, drawn in window pixels. It saves and
// restores every piece of state it changes, and no culling or depth test
// applies to it, whatever the settings.
void drawOverlay(const Explorer& e, int width, int height, const FrameGeometry& shown)
{
    beginWindowPixels(width, height);

    // The state at the top, the hint and the keys at the bottom, wrapped to
    // the window's width (Explorer::overlayLayout): from 400 x 400 up the
    // box stays clear of both while no line needs wrapping. The first line
    // of each is the brighter.
    for (const OverlayLine& line : e.overlayLayout(width, height, shown)) {
        switch (line.tone) {
        case OverlayLine::Tone::Bright:
            glColor3f(1.0f, 1.0f, 1.0f);
            break;
        case OverlayLine::Tone::Hint:
            glColor3f(1.0f, 1.0f, 0.5f);
            break;
        case OverlayLine::Tone::Plain:
            glColor3f(0.75f, 0.75f, 0.75f);
            break;
        }
        bitmapText(line.x, line.y, line.text);
    }

    endWindowPixels();
}

// Made in the context that first needs it: the explorer has one.
const BoxRenderer& shaderRenderer()
{
    static const std::unique_ptr<BoxRenderer> renderer = [] {
        auto r = std::make_unique<BoxRenderer>();
        if (!r->ok()) {
            std::fprintf(stderr, "quelvor-explore: the shader renderer cannot start: %s\n", r->error().c_str());
            std::exit(1);
        }
        return r;
    }();
    return *renderer;
}

} // namespace

void drawExplorerFrame(const Explorer& e, int width, int height)
{
    // The frame's geometry once, for the picture, its layers and the
    // overlay's words alike.
    const FrameParams frame = e.frame(width, height);
    const FrameGeometry geometry = frameGeometry(frame);
    if (e.renderer == Renderer::Shader) {
        shaderRenderer().draw(frame, geometry);
    } else {
        drawFixedFrame(frame, geometry);
    }
    if (e.overlay) {
        drawOverlay(e, width, height, geometry);
    }
}
