// The viewport and projection that reshapeView leaves behind, read back from
// a real OpenGL context.
#include "glut_header.h"
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gl_state.h"
#include "offscreen.h"
#include "quelvor.h"

namespace {

struct ViewCase {
    int width, height; // as GLUT reports them
    std::array<int, 4> viewport;
    double left, right, bottom, top;
};

// The expected extents are written out by hand from the rule "25 units on
// the shorter side, scaled by the aspect ratio on the longer".
const ViewCase viewCases[] = {
    {400, 400, {0, 0, 400, 400}, -25, 25, -25, 25},
    {800, 400, {0, 0, 800, 400}, -50, 50, -25, 25},
    {400, 800, {0, 0, 400, 800}, -25, 25, -50, 50},
    {300, 0, {0, 0, 300, 1}, -7500, 7500, -25, 25}, // zero height counts as 1
    {0, 300, {0, 0, 1, 300}, -25, 25, -7500, 7500}, // zero width counts as 1
    {0, 0, {0, 0, 1, 1}, -25, 25, -25, 25},
    {1, 1, {0, 0, 1, 1}, -25, 25, -25, 25},
    {1000, 250, {0, 0, 1000, 250}, -100, 100, -25, 25},
};

class ViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewTest, ViewportAndProjectionMatchTheWindow)
{
    const ViewCase& c = GetParam();
    ensureGlContext();
    // Leave junk in both matrices: the callback must rebuild, not accumulate.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(3, 4, 5);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(40, 0, 1, 0);
    glMatrixMode(GL_TEXTURE);

    reshapeView(c.width, c.height);
    EXPECT_EQ(glErrors(), "");

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(viewport[i], c.viewport[i]) << "viewport[" << i << "]";
    }

    // glOrtho(l, r, b, t, near = 25, far = -25), column-major.
    const double n = 25, f = -25;
    const double expected[4][4] = {
        {2 / (c.right - c.left), 0, 0, 0},
        {0, 2 / (c.top - c.bottom), 0, 0},
        {0, 0, -2 / (f - n), 0},
        {-(c.right + c.left) / (c.right - c.left), -(c.top + c.bottom) / (c.top - c.bottom), -(f + n) / (f - n), 1},
    };
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(projection[i])) << "projection[" << i << "] = " << projection[i];
        const double want = expected[i / 4][i % 4];
        EXPECT_NEAR(projection[i], want, 1e-6 * std::max(1.0, std::abs(want))) << "projection[" << i << "]";
    }
    // Depth grows toward the viewer: eye z = -25 -> 0, z = +25 -> 1.
    EXPECT_GT(projection[10], 0.0);

    EXPECT_TRUE(modelviewIsSelectedIdentity());
}

INSTANTIATE_TEST_SUITE_P(Shapes, ViewTest, ::testing::ValuesIn(viewCases), [](const auto& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
});

TEST(ViewTest, ANonZeroWidthAfterAZeroWidthRestoresTheNormalView)
{
    ensureGlContext();
    reshapeView(0, 400);
    reshapeView(800, 400);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    EXPECT_NEAR(projection[0], 2.0 / 100.0, 1e-9);
    EXPECT_NEAR(projection[5], 2.0 / 50.0, 1e-9);
    EXPECT_EQ(glErrors(), "");
}

} // namespace
