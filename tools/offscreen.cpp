// Draws frames with either renderer into framebuffer objects and reads their pixels back. A draw
// first makes the renderer's GLUT window current, then binds the framebuffer kept for that
// renderer and size, then draws; reading back takes whatever is bound at that moment. The windows,
// the shader renderer and the framebuffers are shared state of the process, made on first use and
// dropped together by releaseGlContext. The macro has to come before the GL headers, which declare
// the framebuffer functions only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include "offscreen.h"

#include "box_renderer.h"
#include "fixed_frame.h"
#include "glut_header.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// Holds plain GL names: destroying a Target deletes nothing in GL.
struct Target {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
};

bool contextReady = false;
int fixedWindow = 0;
int shaderWindow = 0; // 0 until the shader renderer is first used
std::unique_ptr<BoxRenderer> boxRenderer;

// One framebuffer per context and size, kept for the life of the context:
// a sweep draws thousands of frames at a handful of sizes.
std::map<std::tuple<Renderer, int, int>, Target> targets;

const Target& targetFor(Renderer renderer, int width, int height)
{
    // Framebuffer objects are not shared between contexts, so the renderer is part of the key, and
    // its context must already be current here.
    auto found = targets.find({renderer, width, height});
    if (found != targets.end()) {
        return found->second;
    }
    Target t;
    glGenRenderbuffers(1, &t.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, t.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "framebuffer %dx%d is incomplete\n", width, height);
        std::abort();
    }
    // Later insertions do not move a map's elements, so the reference returned stays good until
    // targets is cleared.
    return targets.emplace(std::make_tuple(renderer, width, height), t).first->second;
}

} // namespace

void ensureGlContext()
{
    if (contextReady) {
        glutSetWindow(fixedWindow);
        return;
    }
    // The window's size does not limit the frames, which are drawn into framebuffers of their own
    // size.
    fixedWindow = openDemoWindow("quelvor-offscreen", "quelvor offscreen", 64, 64);
    contextReady = true;
}

void useContext(Renderer renderer)
{
    ensureGlContext();
    if (renderer == Renderer::Fixed) {
        return;
    }
    if (shaderWindow != 0) {
        glutSetWindow(shaderWindow);
        return;
    }
    // Core profile and forward-compatible: every fixed-function call is an
    // error here, so a slip in the shader renderer cannot go unseen.
    glutInitContextVersion(3, 3);
    glutInitContextProfile(GLUT_CORE_PROFILE);
    glutInitContextFlags(GLUT_FORWARD_COMPATIBLE);
    shaderWindow = glutCreateWindow("quelvor offscreen, shaders");
    glutInitContextVersion(1, 0); // later windows: GLUT's default context again
    glutInitContextProfile(0);
    glutInitContextFlags(0);
    // Made only now, with the new window's context current, so that its GL calls go to the core
    // profile.
    boxRenderer = std::make_unique<BoxRenderer>();
    if (!boxRenderer->ok()) {
        std::fprintf(stderr, "the shader renderer cannot start: %s\n", boxRenderer->error().c_str());
        std::abort();
    }
}

void releaseGlContext()
{
    if (contextReady) {
        // The renderer goes while its own context is current, so that any GL call its destructor
        // makes reaches the right one. This has to come before glutExit, which closes the windows.
        if (shaderWindow != 0) {
            glutSetWindow(shaderWindow);
            boxRenderer.reset();
            shaderWindow = 0;
        }
        // The names mean nothing once their contexts are gone; kept, they would be found again for
        // a new context.
        targets.clear();
        glutExit();
        contextReady = false;
    }
}

void bindOffscreen(int width, int height, Renderer renderer)
{
    useContext(renderer);
    // targetFor leaves a framebuffer bound only when it makes one, so the bind is needed for one
    // found in the map.
    glBindFramebuffer(GL_FRAMEBUFFER, targetFor(renderer, width, height).framebuffer);
}

Image readBack(int width, int height)
{
    Image image(width, height);
    // The default alignment of 4 would pad rows: 5 pixels take 15 bytes but would be stored 16
    // apart, and the picture has no room for that.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    return image;
}

Image depthPicture(const std::vector<float>& depth, int width, int height)
{
    Image image(width, height);
    const std::vector<std::uint8_t> grey = depthGrey(depth);
    // Stops at the shorter of the two: a 2 x 1 picture has 6 bytes, so i = 2 ends the loop even if
    // more depths were given.
    for (std::size_t i = 0; i < grey.size() && i * 3 < image.rgb.size(); ++i) {
        image.rgb[3 * i] = image.rgb[3 * i + 1] = image.rgb[3 * i + 2] = grey[i];
    }
    return image;
}

void drawFrame(const FrameParams& frame, const FrameGeometry& geometry, Renderer renderer)
{
    bindOffscreen(frame.width, frame.height, renderer);
    if (renderer == Renderer::Fixed) {
        drawFixedFrame(frame, geometry);
    } else {
        // bindOffscreen has made boxRenderer by now, or aborted.
        boxRenderer->draw(frame, geometry);
    }
}

void drawFrame(const FrameParams& frame, Renderer renderer)
{
    drawFrame(frame, frameGeometry(frame), renderer);
}

Image renderFrame(const FrameParams& frame, const FrameGeometry& geometry, Renderer renderer)
{
    drawFrame(frame, geometry, renderer);
    return readBack(frame.width, frame.height);
}

Image renderFrame(const FrameParams& frame, Renderer renderer)
{
    return renderFrame(frame, frameGeometry(frame), renderer);
}

Image renderFrame(int width, int height, float angle, const Settings& settings, Renderer renderer)
{
    return renderFrame(FrameParams{width, height, angle, settings, 0, 0, 0}, renderer);
}

std::string glErrors()
{
    std::string errors;
    // Each glGetError call returns one pending error and clears it, so the loop empties the list
    // and a second call starts afresh. Two errors read as "0x0500 0x0502".
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", e);
        errors += errors.empty() ? code : std::string(" ") + code;
    }
    return errors;
}
