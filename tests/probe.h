// Probing a frame: colours at points and in small neighbourhoods, with
// failure messages that say where, what was expected and what was found.
#ifndef QUELVOR_PROBE_H
#define QUELVOR_PROBE_H

#include <string>

#include "frame_model.h"
#include "image.h"

// Channels may differ by one step: 0.7 lands on 178 or 179 by rounding.
// (Inline: a sweep asks it of every pixel of thousands of frames.)
inline bool sameColour(const std::uint8_t* p, model::Rgb8 e)
{
    const auto near = [](int a, int b) {
        return a - b <= 1 && b - a <= 1;
    };
    return near(p[0], e.r) && near(p[1], e.g) && near(p[2], e.b);
}
std::string colourText(const std::uint8_t* pixel);
std::string colourText(model::Rgb8 c);

// Window position of a model point at this angle and window size.
model::Vec3 project(const model::Vec3& point, double angle, int width, int height);

// Does any pixel within `radius` pixels (a square) of (x, y) have this colour?
bool anyNear(const Image& image, double x, double y, int radius, model::Rgb8 colour);

#endif
