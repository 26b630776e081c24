// The box's layers over a student's model, for any polygons: what they show
// of the box's four faces, face by face for the model's.
//
//  - normals: each face that culling removed dashed round in its colour,
//    and an arrow along the normal of its front side from the centre of
//    every face of a small model; of a larger one, from a share of faces
//    spread over it and from every face wound wrong, so that the arrows
//    stay readable;
//  - view-test: per face, where "cull a face whose front normal points away
//    along the view direction" decides otherwise than GL;
//  - winding: the corners numbered in the order written, and the curved
//    arrow, on every face of a small model, else on the faces wound wrong.
//
// The outside view draws a model in layer_outside.cpp. The hidden parts
// rest on the box being convex, and show the box only.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "layer_draw.h"
#include "mesh.h"

namespace layer {

namespace {

// A polygon's normal by Newell's method (right for any planar polygon, and
// a fair average for one that is not), pointing out of its counter-clockwise
// side, at unit length (zero for a polygon with no area).
std::array<double, 3> ccwNormal(const mesh::Mesh& m, const mesh::Element& e)
{
    std::array<double, 3> n{};
    for (std::uint32_t i = 0; i < e.count; ++i) {
        const mesh::Point& a = m.points[m.corners[e.first + i]];
        const mesh::Point& b = m.points[m.corners[e.first + (i + 1) % e.count]];
        n[0] += (static_cast<double>(a[1]) - b[1]) * (static_cast<double>(a[2]) + b[2]);
        n[1] += (static_cast<double>(a[2]) - b[2]) * (static_cast<double>(a[0]) + b[0]);
        n[2] += (static_cast<double>(a[0]) - b[0]) * (static_cast<double>(a[1]) + b[1]);
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0) {
        for (double& c : n) {
            c /= length;
        }
    }
    return n;
}

// A share of a large model's faces spread over it: in each cell of a grid
// over the box's cube, the face whose centre lies nearest the cell's.
std::vector<bool> spreadFaces(const mesh::Mesh& m, std::size_t count)
{
    constexpr int n = arrowCells;
    constexpr std::size_t cells = static_cast<std::size_t>(n) * n * n;
    const double cell = mesh::boxEdge / n;
    std::vector<std::size_t> best(cells, count);
    std::vector<double> nearest(cells, 1e300);
    std::size_t k = 0;
    for (const mesh::Element& e : m.elements) {
        if (e.polyline) {
            continue;
        }
        double c[3] = {0, 0, 0};
        for (std::uint32_t i = 0; i < e.count; ++i) {
            for (std::size_t a = 0; a < 3; ++a) {
                c[a] += m.points[m.corners[e.first + i]][a] / static_cast<double>(e.count);
            }
        }
        int at[3];
        double distance = 0;
        for (std::size_t a = 0; a < 3; ++a) {
            at[a] = std::clamp(static_cast<int>(std::floor((c[a] + mesh::boxEdge / 2) / cell)), 0, n - 1);
            const double off = c[a] - (-mesh::boxEdge / 2 + (at[a] + 0.5) * cell);
            distance += off * off;
        }
        const std::size_t index = (static_cast<std::size_t>(at[0]) * n + static_cast<std::size_t>(at[1])) * n +
                                  static_cast<std::size_t>(at[2]);
        if (distance < nearest[index]) {
            nearest[index] = distance;
            best[index] = k;
        }
        ++k;
    }
    std::vector<bool> out(count, false);
    for (const std::size_t b : best) {
        if (b < count) {
            out[b] = true;
        }
    }
    return out;
}

} // namespace

void modelLayers(const FrameParams& frame, const FrameGeometry& faces, const Shapes& draw)
{
    const mesh::Mesh& m = *frame.model;
    LayerShapes& out = *draw.out;
    const Mat4& matrix = faces.matrix;
    const Mat4& modelView = faces.modelView;
    const bool normals = (frame.layers & layerNormals) != 0;
    const bool viewTest = (frame.layers & layerViewTest) != 0;
    const bool winding = (frame.layers & layerWinding) != 0;
    const std::size_t count = faces.faces.size();
    const auto woundWrong = [&](std::size_t k) {
        return !m.turn.empty() && m.turn[k];
    };
    const std::vector<bool> spread =
        count <= modelArrowsKept || !normals ? std::vector<bool>(count, true) : spreadFaces(m, count);

    // Each face a layer marks, with its verdicts; the culled ones dashed
    // round first, so that the arrows read over them.
    std::vector<const mesh::Element*> elements;
    std::size_t numbered = 0;
    std::size_t k = 0;
    for (const mesh::Element& e : m.elements) {
        if (e.polyline) {
            continue;
        }
        const FaceOnScreen& verdict = faces.faces[k];
        const auto at = [&](std::uint32_t i) {
            return faces.onScreen[m.corners[e.first + i % e.count]];
        };
        if (normals && verdict.culled) {
            for (std::uint32_t i = 0; i < e.count; ++i) {
                draw.dashed(at(i), at(i + 1), e.colour);
            }
        }
        const bool arrow = normals && (spread[k] || woundWrong(k));
        const bool numbers =
            winding && !verdict.edgeOn && numbered < windingFacesKept && (count <= windingFacesKept || woundWrong(k));
        numbered += numbers ? 1 : 0;

        const std::array<double, 3> n = ccwNormal(m, e);
        const double sign = frontNormalSign(frame.settings, e.mirrored);
        const std::array<float, 3> front = {static_cast<float>(sign * n[0]), static_cast<float>(sign * n[1]),
                                            static_cast<float>(sign * n[2])};
        const bool viewTestCulled = cullingRemoves(frame.settings.culling, viewTestFront(modelView, front));
        const bool mistake = viewTest && !verdict.edgeOn && viewTestCulled != verdict.culled;
        if (arrow || numbers || mistake) {
            LayerShapes::Face face;
            face.polygon = k;
            face.screenArea = verdict.screenArea;
            face.edgeOn = verdict.edgeOn;
            face.culled = verdict.culled;
            face.towardViewer = verdict.frontShown;
            face.turn = verdict.screenArea > 0 ? 1 : -1;
            face.viewTestCulled = viewTestCulled;
            std::array<float, 3> centre{};
            for (std::uint32_t i = 0; i < e.count; ++i) {
                for (std::size_t c = 0; c < 3; ++c) {
                    centre[c] += m.points[m.corners[e.first + i]][c] / static_cast<float>(e.count);
                }
            }
            placeArrow(frame, matrix, centre, front, &face);
            face.arrow = arrow;
            face.numbered = numbers;
            out.modelFaces.push_back(face);
            elements.push_back(&e);
        }
        ++k;
    }

    // Then each face's marks together, in the order written.
    for (std::size_t i = 0; i < out.modelFaces.size(); ++i) {
        const LayerShapes::Face& face = out.modelFaces[i];
        const mesh::Element& e = *elements[i];
        std::vector<Point2> corners;
        for (std::uint32_t c = 0; c < e.count; ++c) {
            corners.push_back(faces.onScreen[m.corners[e.first + c]]);
        }
        const Point2 centre = {face.tail[0], face.tail[1]};
        if (face.arrow) {
            draw.arrow(centre, {face.tip[0], face.tip[1]}, rgb(arrowColour), 9, face.towardViewer);
        }
        if (viewTest && face.viewTestCulled != face.culled && !face.edgeOn) {
            if (face.culled) {
                // Kept by the wrong test: outlined, the outline doubled
                // inward so that it reads over the edges.
                for (const double inset : {0.0, 1.5}) {
                    std::vector<Point2> q = corners;
                    for (Point2& p : q) {
                        const double d = std::hypot(centre[0] - p[0], centre[1] - p[1]);
                        if (d > 0) {
                            p = {p[0] + (centre[0] - p[0]) * inset / d, p[1] + (centre[1] - p[1]) * inset / d};
                        }
                    }
                    for (std::size_t c = 0; c < q.size(); ++c) {
                        draw.line(q[c], q[(c + 1) % q.size()], rgb(mistakeColour));
                    }
                }
            } else {
                for (std::size_t c = 1; c + 1 < corners.size(); ++c) { // culled by the wrong test
                    draw.hatch(std::array<Point2, 3>{corners[0], corners[c], corners[c + 1]}, rgb(mistakeColour));
                }
            }
        }
        if (face.numbered) {
            windingMarks(frame, {static_cast<int>(face.polygon), corners, centre, face.screenArea}, draw);
        }
    }
}

} // namespace layer
