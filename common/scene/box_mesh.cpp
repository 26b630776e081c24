/*
 * Turns the constant tables of box.h into one indexed mesh, built on the first call of box() and
 * shared by reference afterwards. Points are stored once and corners refer to them by index; each
 * element names a run of corners by its first index and count.
 */
#include "box_mesh.h"

#include <algorithm>
#include <cstdint>

#include "box.h"

namespace mesh {

namespace {

Rgb rgb(const float* c)
{
    return {c[0], c[1], c[2]};
}

// The index of a point, each distinct point stored once.
std::uint32_t pointIndex(Mesh* m, const float* p)
{
    const Point point = {p[0], p[1], p[2]};
    const auto at = std::find(m->points.begin(), m->points.end(), point);
    if (at != m->points.end()) {
        return static_cast<std::uint32_t>(at - m->points.begin());
    }
    m->points.push_back(point);
    return static_cast<std::uint32_t>(m->points.size() - 1);
}

Mesh makeBox()
{
    Mesh m;
    m.name = "box";
    m.id = newId();
    for (const box::FaceQuad& q : box::faceQuads) {
        Element e;
        e.first = static_cast<std::uint32_t>(m.corners.size());
        e.count = 4;
        e.colour = rgb(q.colour);
        for (int i = 0; i < 4; ++i) {
            // The two corner lists grow together, so one index finds both a corner's point and its
            // colour.
            m.corners.push_back(pointIndex(&m, q.corners[i]));
            m.cornerColours.push_back(rgb(q.cornerColours[i]));
        }
        m.elements.push_back(e);
        ++m.polygons;
    }
    // Each rim round its square and back to where it began.
    for (const auto* rim : {box::topRim, box::bottomRim}) {
        Element e;
        e.polyline = true;
        e.first = static_cast<std::uint32_t>(m.corners.size());
        e.count = 5;
        e.colour = rgb(box::green);
        // Five corners close the square: i = 4 wraps to rim[0], whose point is found again, not
        // stored twice.
        for (int i = 0; i <= 4; ++i) {
            m.corners.push_back(pointIndex(&m, rim[i % 4]));
            m.cornerColours.push_back(e.colour);
        }
        m.elements.push_back(e);
    }
    return m;
}

} // namespace

const Mesh& box()
{
    static const Mesh made = makeBox();
    return made;
}

} // namespace mesh
