/*
 * Formats colours for failure messages, carries model points through eye space to the window, and
 * searches a small square of an image for a colour.
 */
#include "probe.h"

#include <cmath>
#include <cstdlib>

std::string colourText(model::Rgb8 c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

std::string colourText(const std::uint8_t* p)
{
    return colourText(model::Rgb8{p[0], p[1], p[2]});
}

model::Vec3 project(const model::Vec3& point, double angle, int width, int height)
{
    return model::toWindow(model::toEye(point, angle), width, height);
}

bool anyNear(const Image& image, double x, double y, int radius, model::Rgb8 colour)
{
    // A bare cast rounds toward zero: x = -0.5 lies in pixel -1, not 0.
    const int cx = static_cast<int>(std::floor(x));
    const int cy = static_cast<int>(std::floor(y));
    for (int py = cy - radius; py <= cy + radius; ++py) {
        for (int px = cx - radius; px <= cx + radius; ++px) {
            // The bounds are tested first, so a square overhanging the image is clipped before
            // at() is called.
            if (px >= 0 && py >= 0 && px < image.width && py < image.height && sameColour(image.at(px, py), colour)) {
                return true;
            }
        }
    }
    return false;
}
