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

FrustumView frustumView(int width, int height)
{
    // Similar triangles: what spans 2 x 25 units at the box's centre, 40
    // from the eye, spans half that at the near plane, 20 from it.
    const OrthoView o = orthoView(width, height);
    const double share = nearDistance / eyeDistance;
    FrustumView v;
    v.width = o.width;
    v.height = o.height;
    v.left = o.left * share;
    v.right = o.right * share;
    v.bottom = o.bottom * share;
    v.top = o.top * share;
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

Mat4 frustumMatrix(const FrustumView& v)
{
    const double w = v.right - v.left, h = v.top - v.bottom, d = v.farPlane - v.nearPlane;
    Mat4 m{};
    m[0] = static_cast<float>(2 * v.nearPlane / w);
    m[5] = static_cast<float>(2 * v.nearPlane / h);
    m[8] = static_cast<float>((v.right + v.left) / w);
    m[9] = static_cast<float>((v.top + v.bottom) / h);
    m[10] = static_cast<float>(-(v.farPlane + v.nearPlane) / d);
    m[11] = -1;
    m[14] = static_cast<float>(-2 * v.farPlane * v.nearPlane / d);
    return m;
}

Mat4 translationMatrix(double x, double y, double z)
{
    Mat4 m = rotationMatrix(0, 1, 0, 0);
    m[12] = static_cast<float>(x);
    m[13] = static_cast<float>(y);
    m[14] = static_cast<float>(z);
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

Mat4 mirrorMatrix(Mirror mirror)
{
    Mat4 m = rotationMatrix(0, 1, 0, 0);
    m[0] = mirror == Mirror::X ? -1.0f : 1.0f;
    return m;
}

Mat4 turnMatrix(float angle, Mirror mirror)
{
    const Mat4 turn = multiply(rotationMatrix(box::tiltDegrees, 1, 0, 0),
                               rotationMatrix(angle, box::spinAxis[0], box::spinAxis[1], box::spinAxis[2]));
    return mirror == Mirror::None ? turn : multiply(turn, mirrorMatrix(mirror));
}

Mat4 viewTurnMatrix(const FrameParams& f)
{
    if (f.viewPitch == 0 && f.viewYaw == 0) {
        return rotationMatrix(0, 1, 0, 0);
    }
    return multiply(rotationMatrix(f.viewPitch, 1, 0, 0), rotationMatrix(f.viewYaw, 0, 1, 0));
}

Mat4 projectionMatrix(const FrameParams& f)
{
    if (f.settings.projection == Projection::Perspective) {
        const Mat4 frustum = frustumMatrix(frustumView(f.width, f.height));
        // The frustum's depth grows away from the eye: flipped, the
        // farther fragment wins under the same less-than test.
        return f.settings.depth == DepthOrder::Reversed ? flipDepth(frustum) : frustum;
    }
    const Mat4 ortho = orthoMatrix(orthoView(f.width, f.height));
    return f.settings.depth == DepthOrder::Usual ? flipDepth(ortho) : ortho; // near and far in the usual order
}

namespace {

// m times the steps from model to eye space, one at a time in the order the
// fixed pipeline multiplies them.
Mat4 withModelView(Mat4 m, const FrameParams& f)
{
    if (f.settings.projection == Projection::Perspective) {
        m = multiply(m, translationMatrix(0, 0, -eyeDistance)); // the eye steps back from the box
    }
    if (f.viewPitch != 0 || f.viewYaw != 0) { // the student's view, outside the demo's turn
        m = multiply(m, rotationMatrix(f.viewPitch, 1, 0, 0));
        m = multiply(m, rotationMatrix(f.viewYaw, 0, 1, 0));
    }
    m = multiply(m, rotationMatrix(box::tiltDegrees, 1, 0, 0));
    m = multiply(m, rotationMatrix(f.angle, box::spinAxis[0], box::spinAxis[1], box::spinAxis[2]));
    // A mirror acts on the object itself, before it turns.
    return f.settings.mirror == Mirror::None ? m : multiply(m, mirrorMatrix(f.settings.mirror));
}

} // namespace

Mat4 modelViewMatrix(const FrameParams& f)
{
    return withModelView(rotationMatrix(0, 1, 0, 0), f);
}

Mat4 frameMatrix(const FrameParams& f)
{
    return withModelView(projectionMatrix(f), f);
}

std::array<double, 3> eyeInScene(const FrameParams& f)
{
    // The view turn is a rotation: its inverse is its transpose, so the eye
    // at (0, 0, d) of the view sits at d times the turn's third row.
    const Mat4 view = viewTurnMatrix(f);
    return {view[2] * eyeDistance, view[6] * eyeDistance, view[10] * eyeDistance};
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
