// The view-direction test layer: where the test most students write first
// ("cull a face whose front normal points away along the view direction")
// would decide otherwise than GL: red hatching over a face it would wrongly
// cull, a red outline round a culled face it would wrongly keep.
#include <cstddef>

#include "layer_draw.h"

namespace layer {

void viewTestLayer(int f, const std::array<Point2, 4>& corners, const Shapes& draw)
{
    const LayerShapes::Face& face = draw.out->faces[static_cast<std::size_t>(f)];
    if (face.viewTestCulled == face.culled || face.edgeOn) {
        return;
    }
    if (face.culled) {
        // Kept by the wrong test: outlined, the outline doubled
        // inward so that it reads over the rims.
        const Point2 centre = {face.tail[0], face.tail[1]};
        for (const double inset : {0.0, 1.5}) {
            std::array<Point2, 4> q = corners;
            for (Point2& p : q) {
                const double d = std::hypot(centre[0] - p[0], centre[1] - p[1]);
                if (d > 0) {
                    p = {p[0] + (centre[0] - p[0]) * inset / d, p[1] + (centre[1] - p[1]) * inset / d};
                }
            }
            for (std::size_t i = 0; i < 4; ++i) {
                draw.line(q[i], q[(i + 1) % 4], rgb(mistakeColour));
            }
        }
    } else {
        draw.hatch(corners, rgb(mistakeColour)); // culled by the wrong test
    }
}

} // namespace layer
