// Keep model units square on screen whatever the window's shape.
#include "view.h"

#include <cmath>

#include "box.h"

OrthoView orthoView(int width, int height)
{
    // A window can be reported 0 pixels tall, or (rarely) 0 pixels wide.
    // Treating either as 1 keeps the aspect ratio finite and so the
    // projection; nothing is visible in such a window anyway.
    OrthoView v;
    v.width = width == 0 ? 1 : width;
    v.height = height == 0 ? 1 : height;
    const float aspect = static_cast<float>(static_cast<double>(v.width) / static_cast<double>(v.height));

    // 50 units (-25..+25) along the shorter side, proportionally more along
    // the longer one.
    if (v.width > v.height) {
        v.left = -25.0 * aspect;
        v.right = 25.0 * aspect;
        v.bottom = -25.0;
        v.top = 25.0;
    } else {
        const double r = 1.0 / aspect;
        v.left = -25.0;
        v.right = 25.0;
        v.bottom = -25.0 * r;
        v.top = 25.0 * r;
    }
    // Near (+25) and far (-25) in reversed order: window depth then grows
    // toward the viewer, so with the default less-than depth test the
    // farther of two fragments wins.
    v.nearPlane = 25.0;
    v.farPlane = -25.0;
    return v;
}

Mat4 multiply(const Mat4& a, const Mat4& b)
{
    Mat4 m{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + r] * b[c * 4 + k];
            }
            m[c * 4 + r] = sum;
        }
    }
    return m;
}

Mat4 orthoMatrix(const OrthoView& v)
{
    const double w = v.right - v.left, h = v.top - v.bottom, d = v.farPlane - v.nearPlane;
    Mat4 m{};
    m[0] = static_cast<float>(2 / w);
    m[5] = static_cast<float>(2 / h);
    m[10] = static_cast<float>(-2 / d);
    m[12] = static_cast<float>(-(v.right + v.left) / w);
    m[13] = static_cast<float>(-(v.top + v.bottom) / h);
    m[14] = static_cast<float>(-(v.farPlane + v.nearPlane) / d);
    m[15] = 1;
    return m;
}

Mat4 rotationMatrix(double degrees, double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a), t = 1 - c;
    const double m[16] = {t * x * x + c,
                          t * x * y + s * z,
                          t * x * z - s * y,
                          0,
                          t * x * y - s * z,
                          t * y * y + c,
                          t * y * z + s * x,
                          0,
                          t * x * z + s * y,
                          t * y * z - s * x,
                          t * z * z + c,
                          0,
                          0,
                          0,
                          0,
                          1};
    Mat4 out{};
    for (int i = 0; i < 16; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<float>(m[i]);
    }
    return out;
}

Mat4 flipDepth(const Mat4& m)
{
    Mat4 out = m;
    for (std::size_t c = 0; c < 4; ++c) {
        out[c * 4 + 2] = -m[c * 4 + 2];
    }
    return out;
}

Mat4 turnMatrix(float angle)
{
    return multiply(rotationMatrix(box::tiltDegrees, 1, 0, 0),
                    rotationMatrix(angle, box::spinAxis[0], box::spinAxis[1], box::spinAxis[2]));
}

Mat4 viewTurnMatrix(const FrameParams& f)
{
    if (f.viewPitch == 0 && f.viewYaw == 0) {
        return rotationMatrix(0, 1, 0, 0);
    }
    return multiply(rotationMatrix(f.viewPitch, 1, 0, 0), rotationMatrix(f.viewYaw, 0, 1, 0));
}

Mat4 frameMatrix(const FrameParams& f)
{
    Mat4 projection = orthoMatrix(orthoView(f.width, f.height));
    if (f.settings.depth == DepthOrder::Usual) {
        projection = flipDepth(projection); // near and far in the usual order
    }
    Mat4 m = projection;
    if (f.viewPitch != 0 || f.viewYaw != 0) { // the student's view, outside the demo's turn
        m = multiply(m, rotationMatrix(f.viewPitch, 1, 0, 0));
        m = multiply(m, rotationMatrix(f.viewYaw, 0, 1, 0));
    }
    m = multiply(m, rotationMatrix(box::tiltDegrees, 1, 0, 0));
    return multiply(m, rotationMatrix(f.angle, box::spinAxis[0], box::spinAxis[1], box::spinAxis[2]));
}

std::array<double, 3> toWindow(const Mat4& m, const float* p, int width, int height)
{
    double clip[4];
    for (std::size_t r = 0; r < 4; ++r) {
        clip[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    }
    const OrthoView v = orthoView(width, height);
    return {(clip[0] / clip[3] + 1) / 2 * v.width, (clip[1] / clip[3] + 1) / 2 * v.height, (clip[2] / clip[3] + 1) / 2};
}
