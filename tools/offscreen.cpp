#define GL_GLEXT_PROTOTYPES 1
#include "offscreen.h"

#include "fixed_frame.h"
#include "glut_header.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

struct Target {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
};

bool contextReady = false;

// One framebuffer per size, kept for the life of the context: a sweep draws
// thousands of frames at a handful of sizes.
std::map<std::pair<int, int>, Target> targets;

const Target& targetFor(int width, int height)
{
    auto found = targets.find({width, height});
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
    return targets.emplace(std::make_pair(width, height), t).first->second;
}

} // namespace

void ensureGlContext()
{
    if (contextReady) {
        return;
    }
    openDemoWindow("quelvor-offscreen", "quelvor offscreen", 64, 64);
    contextReady = true;
}

void releaseGlContext()
{
    if (contextReady) {
        targets.clear();
        glutExit();
        contextReady = false;
    }
}

void bindOffscreen(int width, int height)
{
    ensureGlContext();
    glBindFramebuffer(GL_FRAMEBUFFER, targetFor(width, height).framebuffer);
}

Image readBack(int width, int height)
{
    Image image(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    return image;
}

Image renderFrame(const FrameParams& frame)
{
    bindOffscreen(frame.width, frame.height);
    drawFixedFrame(frame);
    return readBack(frame.width, frame.height);
}

Image renderFrame(int width, int height, float angle, const Settings& settings)
{
    FrameParams frame;
    frame.width = width;
    frame.height = height;
    frame.angle = angle;
    frame.settings = settings;
    return renderFrame(frame);
}

std::string glErrors()
{
    std::string errors;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", e);
        errors += errors.empty() ? code : std::string(" ") + code;
    }
    return errors;
}
