// The shader renderer's context: OpenGL 3.3 core profile, forward
// compatible, where the fixed-function calls do not exist.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include "frame_check.h"
#include "frame_model.h"
#include "glut_header.h"
#include "offscreen.h"

namespace {

TEST(ShaderContextTest, IsCoreProfileForwardCompatibleAtLeast33)
{
    useContext(Renderer::Shader);
    GLint major = 0, minor = 0, profile = 0, flags = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    EXPECT_GE(major * 10 + minor, 33) << major << "." << minor;
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT) << "profile mask 0x" << std::hex << profile;
    EXPECT_FALSE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << "profile mask 0x" << std::hex << profile;
    EXPECT_TRUE(flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) << "context flags 0x" << std::hex << flags;
    ASSERT_EQ(glErrors(), "");

    // A fixed-function call is refused here: a slip into the old pipeline
    // in the shader renderer would show as an error.
    glShadeModel(GL_FLAT);
    EXPECT_EQ(glErrors(), "0x0502") << "glShadeModel was accepted (expected GL_INVALID_OPERATION)";
}

TEST(ShaderContextTest, TheFixedContextIsStillTheDemosAfterTheShaderOneIsUsed)
{
    useContext(Renderer::Shader);
    const Image shader = renderFrame(300, 200, 30, Settings(), Renderer::Shader);
    ASSERT_EQ(glErrors(), "");
    const Image fixed = renderFrame(300, 200, 30, Settings(), Renderer::Fixed);
    ASSERT_EQ(glErrors(), "");
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_FALSE(profile & GL_CONTEXT_CORE_PROFILE_BIT) << "the fixed frame was drawn in the core context";
    for (const Image* frame : {&shader, &fixed}) {
        const Comparison c = compareFrame(model::predict(300, 200, 30), *frame);
        EXPECT_TRUE(c.ok()) << (frame == &shader ? "shader: " : "fixed: ") << c.firstProblem;
    }
}

} // namespace
