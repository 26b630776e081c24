// The layers' shapes, in window pixels: each face's verdicts worked out
// once, then each layer the frame asks for, in a file of its own
// (layer_normals.cpp, layer_view_test.cpp, layer_winding.cpp,
// layer_hidden.cpp, layer_outside.cpp; for a model, layer_model.cpp and
// layer_wound_wrong.cpp).
#include "layers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "box.h"
#include "layer_draw.h"
#include "mesh.h"
#include "view.h"

namespace {

// Distance from (x, y) to the segment a-b.
double distance(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// The same for a model: how many faces each way, and the lines of the file
// of the first few.
std::string modelViewTestMistakes(const FrameParams& frame, const FrameGeometry& geometry)
{
    FrameParams only = frame;
    only.layers = layerViewTest;
    const LayerShapes shapes = layerShapes(only, geometry);
    // The faces marked, in the order written: the first three name lines.
    std::size_t counts[2] = {0, 0}; // wrongly culled, wrongly kept
    std::vector<std::size_t> first;
    for (const LayerShapes::Face& face : shapes.modelFaces) {
        ++counts[face.viewTestCulled ? 0 : 1];
        if (first.size() < 3) {
            first.push_back(face.polygon);
        }
    }
    // (A file without lines, a binary one: the faces as its format names them.)
    const mesh::Mesh& m = *frame.model;
    std::vector<std::string> lines;
    bool byLine = true;
    for (std::size_t k = 0, p = 0; k < m.elements.size() && lines.size() < first.size(); ++k) {
        if (!m.elements[k].polyline && p++ == first[lines.size()]) {
            byLine = byLine && m.elements[k].line > 0;
            lines.push_back(mesh::faceLabel(m, m.elements[k], static_cast<std::uint32_t>(p - 1)));
        }
    }
    std::string text;
    for (int k = 0; k < 2; ++k) {
        const std::size_t n = counts[k];
        if (n > 0) {
            text += std::string(text.empty() ? "the view-direction test would wrongly " : " and ") +
                    (k == 0 ? "cull " : "keep ") + std::to_string(n) + (n == 1 ? " face" : " faces");
        }
    }
    if (text.empty()) {
        return text;
    }
    std::string named;
    for (const std::string& line : lines) {
        named += (named.empty() ? "" : ", ") + line;
    }
    const std::size_t total = counts[0] + counts[1];
    return text + " here (" + (byLine ? (total == 1 ? "line " : "lines ") : "") + named +
           (total > lines.size() ? ", ..." : "") + ")";
}

} // namespace

LayerShapes layerShapes(const FrameParams& frame, const FrameGeometry& geometry)
{
    using namespace layer;
    LayerShapes out;
    const Shapes draw{&out};
    if (frame.model != nullptr) {
        const FrameGeometry& faces = geometry;
        if (frame.outside == OutsideView::Alone) {
            outsideLayer(frame, &faces, draw);
            return out;
        }
        if ((frame.layers & layerWoundWrong) != 0) {
            woundWrongLayer(frame, faces, draw);
        }
        // Over the hatching, so that the arrows and numbers read.
        if ((frame.layers & (layerNormals | layerWinding | layerViewTest)) != 0) {
            modelLayers(frame, faces, draw);
        }
        if ((frame.layers & layerOutside) != 0 && frame.outside == OutsideView::Inset) {
            outsideLayer(frame, &faces, draw);
        }
        return out;
    }
    faceVerdicts(frame, geometry, &out);
    const FaceCorners& corners = geometry.boxCorners;
    if (frame.outside == OutsideView::Alone) {
        // The faces' verdicts, for the outside view to fill and outline
        // them, with nothing else drawn.
        outsideLayer(frame, nullptr, draw);
        return out;
    }
    // Each face's marks together, face by face in the order drawn.
    for (int f = 0; f < 4; ++f) {
        const auto& c = corners[static_cast<std::size_t>(f)];
        if ((frame.layers & layerNormals) != 0) {
            normalsLayer(f, c, draw);
        }
        if ((frame.layers & layerViewTest) != 0) {
            viewTestLayer(f, c, draw);
        }
        if ((frame.layers & layerWinding) != 0) {
            windingLayer(frame, f, c, draw);
        }
    }
    hiddenParts(frame, geometry, &out);
    if ((frame.layers & layerHidden) != 0) {
        hiddenLayer(out, draw);
    }
    if ((frame.layers & layerOutside) != 0 && frame.outside == OutsideView::Inset) {
        outsideLayer(frame, nullptr, draw);
    }
    return out;
}

std::string viewTestMistakes(const FrameParams& frame, const FrameGeometry& geometry)
{
    if (frame.model != nullptr) {
        return modelViewTestMistakes(frame, geometry);
    }
    FrameParams bare = frame;
    bare.layers = 0; // the faces' verdicts alone
    const LayerShapes shapes = layerShapes(bare, geometry);
    std::vector<std::string> names[2]; // wrongly culled, wrongly kept
    for (int f = 0; f < 4; ++f) {
        const LayerShapes::Face& face = shapes.faces[static_cast<std::size_t>(f)];
        if (face.viewTestCulled == face.culled || face.edgeOn) {
            continue;
        }
        names[face.viewTestCulled ? 0 : 1].emplace_back(box::faceQuads[f].name);
    }
    std::string text;
    for (int k = 0; k < 2; ++k) {
        if (!names[k].empty()) {
            text += std::string(text.empty() ? "the view-direction test would wrongly " : "; and wrongly ") +
                    (k == 0 ? "cull the " : "keep the ") + listInWords(names[k]) +
                    (names[k].size() > 1 ? " faces" : " face");
        }
    }
    return text.empty() ? text : text + " here";
}

std::vector<bool> LayerShapes::mask(int width, int height) const
{
    std::vector<bool> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), false);
    const auto mark = [&](double x0, double y0, double x1, double y1, const Line* l) {
        for (int y = std::max(0, static_cast<int>(std::floor(y0))); y <= std::min(height - 1, static_cast<int>(y1));
             ++y) {
            for (int x = std::max(0, static_cast<int>(std::floor(x0))); x <= std::min(width - 1, static_cast<int>(x1));
                 ++x) {
                if (l == nullptr || distance(x + 0.5, y + 0.5, l->x0, l->y0, l->x1, l->y1) < 2.5) {
                    out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                        true;
                }
            }
        }
    };
    for (const Line& l : lines) {
        mark(std::min(l.x0, l.x1) - 3, std::min(l.y0, l.y1) - 3, std::max(l.x0, l.x1) + 3, std::max(l.y0, l.y1) + 3,
             &l);
    }
    for (const Triangle& t : triangles) {
        mark(std::min({t.x[0], t.x[1], t.x[2]}) - 2.5, std::min({t.y[0], t.y[1], t.y[2]}) - 2.5,
             std::max({t.x[0], t.x[1], t.x[2]}) + 2.5, std::max({t.y[0], t.y[1], t.y[2]}) + 2.5, nullptr);
    }
    if (insetSide > 0) {
        mark(insetLeft - 2, insetBottom - 2, width, height, nullptr);
    }
    return out;
}
