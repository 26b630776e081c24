#define GL_GLEXT_PROTOTYPES 1
#include "render.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "box_renderer.h"
#include "depth_buffer.h"
#include "fixed_frame.h"
#include "glut_header.h"

namespace {

// GLUT's 12-pixel Helvetica, each glyph as the pixels it sets (relative to
// the raster position it is drawn at) and how far it moves that position.
// The overlay draws its text as these pixels, all of them in one call: with
// Mesa's software renderer each glBitmap (which glutBitmapCharacter makes,
// one a letter) cost as much as a frame's faces, and the text a third of
// what the explorer took while turning.
struct Glyph {
    std::vector<std::array<int, 2>> pixels;
    int advance = 0;
};
using Font = std::array<Glyph, 256>;

// Read once from GLUT's own glyphs, drawn off screen in a framebuffer of
// their own; the framebuffer, viewport and state found are put back.
Font readFont()
{
    constexpr int cell = 24; // wider and taller than any glyph of the font
    constexpr int originX = 6, originY = 8;
    constexpr int side = cell * 16; // the 256 bytes on a 16 x 16 grid
    GLint drawTarget = 0, readTarget = 0, renderbuffer = 0;
    GLint viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawTarget);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readTarget);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT | GL_ENABLE_BIT | GL_SCISSOR_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Nothing but the raster colour may decide a glyph's pixels.
    for (const GLenum state : {GL_LIGHTING, GL_TEXTURE_2D, GL_SCISSOR_TEST, GL_BLEND, GL_ALPHA_TEST, GL_FOG,
                               GL_COLOR_LOGIC_OP, GL_STENCIL_TEST, GL_DEPTH_TEST}) {
        glDisable(state);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLuint target = 0, colour = 0;
    glGenFramebuffers(1, &target);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, side, side);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glViewport(0, 0, side, side);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    beginWindowPixels(side, side);
    glColor3f(1, 1, 1);
    for (int c = 0; c < 256; ++c) {
        glRasterPos2i(c % 16 * cell + originX, c / 16 * cell + originY);
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, c);
    }
    endWindowPixels();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(side) * side * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawTarget));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readTarget));
    glDeleteFramebuffers(1, &target);
    glDeleteRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glPopClientAttrib();
    glPopAttrib();

    Font font;
    for (int c = 0; c < 256; ++c) {
        Glyph& g = font[static_cast<std::size_t>(c)];
        g.advance = glutBitmapWidth(GLUT_BITMAP_HELVETICA_12, c);
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                const int px = c % 16 * cell + x, py = c / 16 * cell + y;
                if (rgba[(static_cast<std::size_t>(py) * side + static_cast<std::size_t>(px)) * 4] > 127) {
                    g.pixels.push_back({x - originX, y - originY});
                }
            }
        }
    }
    return font;
}

// The overlay in the top-left corner, drawn in window pixels. It saves and
// restores every piece of state it changes, and no culling or depth test
// applies to it, whatever the settings.
void drawOverlay(const Explorer& e, int width, int height, const FrameGeometry& shown)
{
    static const Font font = readFont();
    beginWindowPixels(width, height);
    glPushAttrib(GL_POINT_BIT | GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_POINT_SMOOTH);
    glPointSize(1);
    glBegin(GL_POINTS);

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
        // Each pixel's centre, so that a point of one pixel fills it alone.
        int pen = line.x;
        for (const char c : line.text) {
            const Glyph& g = font[static_cast<unsigned char>(c)];
            for (const std::array<int, 2>& p : g.pixels) {
                glVertex2f(static_cast<float>(pen + p[0]) + 0.5f, static_cast<float>(line.y + p[1]) + 0.5f);
            }
            pen += g.advance;
        }
    }
    glEnd();
    glPopAttrib();
    endWindowPixels();
}

// The depth buffer, read back, drawn over the picture as grey: each pixel
// round(255 x depth), the cleared buffer white, as quelvor-frames writes it.
void drawDepthView(int width, int height)
{
    const std::vector<std::uint8_t> grey = depthGrey(readDepth(width, height));
    beginWindowPixels(width, height);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(0, 0);
    glDrawPixels(width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, grey.data());
    glPopClientAttrib();
    endWindowPixels();
}

// The picked pixel marked: a white square round it three pixels off, in a
// black one four off, so that it shows on any colour; the pixel itself and
// its near neighbours are left as they are. Drawn pixel by pixel (points at
// pixel centres), so that every corner is there.
void drawPickMarker(const Explorer& e, int width, int height)
{
    if (!e.picked() || e.pickX >= width || e.pickY >= height) {
        return;
    }
    beginWindowPixels(width, height);
    glPushAttrib(GL_POINT_BIT | GL_ENABLE_BIT);
    glDisable(GL_POINT_SMOOTH);
    glPointSize(1);
    glBegin(GL_POINTS);
    const int cx = e.pickX, cy = height - 1 - e.pickY;
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
            const int ring = std::max(std::abs(dx), std::abs(dy));
            if (ring < 3) {
                continue;
            }
            const float level = ring == 3 ? 1.0f : 0.0f;
            glColor3f(level, level, level);
            glVertex2f(static_cast<float>(cx + dx) + 0.5f, static_cast<float>(cy + dy) + 0.5f);
        }
    }
    glEnd();
    glPopAttrib();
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
    // (The depth view shows the picture's depth alone, without the layers.
    // The explorer reads the depth buffer back under either renderer, as
    // quelvor-frames does: the shader renderer is not asked to draw the
    // grey itself, which the read-back would only draw again.)
    FrameParams frame = e.frame(width, height);
    if (e.depthView) {
        frame.layers = 0;
        frame.depthView = false;
    }
    const FrameGeometry geometry = frameGeometry(frame);
    if (e.renderer == Renderer::Shader) {
        shaderRenderer().draw(frame, geometry);
    } else {
        drawFixedFrame(frame, geometry);
    }
    if (e.depthView) {
        drawDepthView(width, height);
    }
    drawPickMarker(e, width, height);
    if (e.overlay) {
        drawOverlay(e, width, height, geometry);
    }
}
