// Each face of the box as the layers report it: the frame's geometry's
// verdicts, with the normal arrow and the view-direction test's verdict.
#include <cstddef>

#include "box.h"
#include "layer_draw.h"

namespace layer {

namespace {

// The normal of a quad's counter-clockwise side as issued, in model space.
std::array<float, 3> ccwNormal(unsigned flip, int f)
{
    const float* c[3] = {box::issuedCorner(flip, f, 0), box::issuedCorner(flip, f, 1), box::issuedCorner(flip, f, 2)};
    const double u[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const double v[3] = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return {static_cast<float>(n[0] / length), static_cast<float>(n[1] / length), static_cast<float>(n[2] / length)};
}

std::array<float, 3> centreOf(int f)
{
    std::array<float, 3> c{};
    for (const float* corner : box::faceQuads[f].corners) {
        for (std::size_t k = 0; k < 3; ++k) {
            c[k] += corner[k] / 4;
        }
    }
    return c;
}

} // namespace

// The side of the outside view's square inset, in pixels.
int insetSide(const FrameParams& frame)
{
    return std::min(frame.width, frame.height) * insetShareTwelfths / 12;
}

// The quad's signed area: the shoelace formula.
double signedArea(const std::array<Point2, 4>& p)
{
    double twice = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point2& a = p[i];
        const Point2& b = p[(i + 1) % 4];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return twice / 2;
}

// The view-direction test's idea of a front face: its front normal, turned
// into eye space, points toward the viewer's side of the view direction
// (positive z), as if the eye were infinitely far away along the view axis.
bool viewTestFront(const Mat4& modelView, const std::array<float, 3>& frontNormal)
{
    return modelView[2] * frontNormal[0] + modelView[6] * frontNormal[1] + modelView[10] * frontNormal[2] > 0;
}

void placeArrow(const FrameParams& frame, const Mat4& m, const std::array<float, 3>& centre,
                const std::array<float, 3>& frontNormal, LayerShapes::Face* face)
{
    const float tipModel[3] = {centre[0] + frontNormal[0] * static_cast<float>(arrowUnits),
                               centre[1] + frontNormal[1] * static_cast<float>(arrowUnits),
                               centre[2] + frontNormal[2] * static_cast<float>(arrowUnits)};
    const auto tail = toWindow(m, centre.data(), frame.width, frame.height);
    const auto tip = toWindow(m, tipModel, frame.width, frame.height);
    face->tail[0] = tail[0];
    face->tail[1] = tail[1];
    face->tip[0] = tip[0];
    face->tip[1] = tip[1];
}

void faceVerdicts(const FrameParams& frame, const FrameGeometry& geometry, LayerShapes* out)
{
    const double sign = frontNormalSign(frame.settings, false);
    for (int f = 0; f < 4; ++f) {
        LayerShapes::Face& face = out->faces[static_cast<std::size_t>(f)];
        const FaceOnScreen& onScreen = geometry.faces[static_cast<std::size_t>(f)];
        // The front side's normal: the counter-clockwise side's under a ccw
        // front face, the other one under cw (and the other way round for
        // a mirrored box under the glTF rule).
        const std::array<float, 3> n = ccwNormal(frame.settings.flip, f);
        const std::array<float, 3> frontNormal = {static_cast<float>(sign * n[0]), static_cast<float>(sign * n[1]),
                                                  static_cast<float>(sign * n[2])};

        face.screenArea = onScreen.screenArea;
        face.edgeOn = onScreen.edgeOn;
        face.culled = onScreen.culled;
        face.towardViewer = onScreen.frontShown;
        face.turn = face.screenArea > 0 ? 1 : -1;
        face.viewTestCulled = cullingRemoves(frame.settings.culling, viewTestFront(geometry.modelView, frontNormal));
        placeArrow(frame, geometry.matrix, centreOf(f), frontNormal, &face);
    }
}

} // namespace layer
