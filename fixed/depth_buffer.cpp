#include "depth_buffer.h"

#include <cmath>
#include <cstddef>

#include "glut_header.h"

std::vector<float> readDepth(int width, int height)
{
    std::vector<float> depth(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

std::vector<std::uint8_t> depthGrey(const std::vector<float>& depth)
{
    std::vector<std::uint8_t> grey(depth.size());
    for (std::size_t i = 0; i < depth.size(); ++i) {
        const double d = std::fmin(1.0, std::fmax(0.0, static_cast<double>(depth[i])));
        grey[i] = static_cast<std::uint8_t>(std::lround(255 * d));
    }
    return grey;
}
