// A storm of window sizes, as a user dragging a window corner (or a hostile
// window system) might send: the view must stay finite and the frames right.
#define GL_GLEXT_PROTOTYPES 1
#include "glut_header.h"
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "frame_check.h"
#include "frame_model.h"
#include "offscreen.h"
#include "quelvor.h"

namespace {

std::vector<std::pair<int, int>> stormSizes()
{
    // The extremes first, then random sizes, the same on every run.
    std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 3000}, {4000, 1}, {4000, 3000},
                                              {1, 2}, {2, 1},    {1, 517},  {333, 1}};
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> width(1, 4000), height(1, 3000), pick(0, 9);
    while (sizes.size() < 300) {
        // One draw a statement: the order in which a call's arguments are
        // evaluated is unspecified, and compilers differ.
        const int kind = pick(rng);
        const int wide = width(rng);
        const int tall = height(rng);
        sizes.emplace_back(kind == 0 ? 1 : wide, kind == 1 ? 1 : tall);
    }
    return sizes;
}

// The sizes must not depend on the compiler: the g++ and the clang++ builds
// run this same list. (Taken from libstdc++'s distributions, which both use.)
TEST(StormTest, TheRandomSizesAreTheSameUnderEveryCompiler)
{
    const auto sizes = stormSizes();
    ASSERT_EQ(sizes.size(), 300u);
    const std::pair<int, int> pinned[] = {{1, 2396}, {1, 1414}, {1, 513}, {2510, 2393}, {3509, 587}, {3094, 952}};
    for (std::size_t i = 0; i < std::size(pinned); ++i) {
        EXPECT_EQ(sizes[8 + i], pinned[i]) << "random size " << i;
    }
}

TEST(StormTest, ThreeHundredSizesKeepTheViewFiniteAndTheLastFrameRight)
{
    ensureGlContext();
    const auto sizes = stormSizes();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto [w, h] = sizes[i];
        SCOPED_TRACE("size " + std::to_string(i) + ": " + std::to_string(w) + "x" + std::to_string(h));
        // Each size followed by a frame, drawn into the window itself: a
        // viewport larger than the window is legal and costs no memory.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        reshapeView(w, h);
        rotationAngle = 0.25f * static_cast<float>(i);
        drawScene();
        ASSERT_EQ(glErrors(), "");
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], w);
        EXPECT_EQ(viewport[3], h);
        GLdouble projection[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        for (double v : projection) {
            ASSERT_TRUE(std::isfinite(v));
        }
        // The shorter side always spans 50 units.
        const double shorter = w > h ? projection[5] : projection[0];
        EXPECT_NEAR(shorter, 2.0 / 50.0, 1e-6);
    }

    const auto [w, h] = sizes.back();
    const float angle = 0.25f * static_cast<float>(sizes.size() - 1);
    const Image frame = renderFrame(w, h, angle);
    ASSERT_EQ(glErrors(), "");
    const Comparison c = compareFrame(model::predict(w, h, angle), frame);
    EXPECT_TRUE(c.ok()) << w << "x" << h << " at " << angle << " deg: " << c.firstProblem;
    releaseGlContext(); // frees the last, large framebuffer
}

} // namespace
