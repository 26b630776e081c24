// The normals layer: an arrow from each face's centre along the normal of
// its front side, solid toward the viewer and dashed away, and each face
// that culling removed as a dashed outline in its own colour.
#include <cstddef>

#include "box.h"
#include "layer_draw.h"

namespace layer {

void normalsLayer(int f, const std::array<Point2, 4>& corners, const Shapes& draw)
{
    const LayerShapes::Face& face = draw.out->faces[static_cast<std::size_t>(f)];
    if (face.culled) {
        const Rgb colour = rgb(box::faceQuads[f].colour);
        for (std::size_t i = 0; i < 4; ++i) {
            draw.dashed(corners[i], corners[(i + 1) % 4], colour);
        }
    }
    draw.arrow({face.tail[0], face.tail[1]}, {face.tip[0], face.tip[1]}, rgb(arrowColour), 9, face.towardViewer);
}

} // namespace layer
