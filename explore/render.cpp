#include "render.h"

#include <cstddef>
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
void drawOverlay(const Explorer& e, int width, int height)
{
    beginWindowPixels(width, height);

    // The state at the top, the hint and the keys at the bottom: the box
    // stays clear of both at any window shape from 400 x 400 up. The first
    // line of each is the brighter.
    const std::vector<std::string> top = e.statusLines();
    const std::vector<std::string> bottom = e.helpLines();
    glColor3f(1.0f, 1.0f, 1.0f);
    for (std::size_t i = 0; i < top.size(); ++i) {
        bitmapText(8, height - 18 - 16 * static_cast<int>(i), top[i]);
        if (i == 0) {
            glColor3f(0.75f, 0.75f, 0.75f);
        }
    }
    glColor3f(1.0f, 1.0f, 0.5f);
    for (std::size_t i = 0; i < bottom.size(); ++i) {
        bitmapText(8, 8 + 16 * static_cast<int>(bottom.size() - 1 - i), bottom[i]);
        if (i == 0) {
            glColor3f(0.75f, 0.75f, 0.75f);
        }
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
    if (e.renderer == Renderer::Shader) {
        shaderRenderer().draw(e.frame(width, height));
    } else {
        drawFixedFrame(e.frame(width, height));
    }
    if (e.overlay) {
        drawOverlay(e, width, height);
    }
}
