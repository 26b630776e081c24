// The same box through shaders: OpenGL 3.3 core and OpenGL ES 3.0 (and so
// WebGL 2) have no glBegin, no GL_QUADS, no glOrtho, no glRotatef and no
// glShadeModel. This renderer draws what the demo's fixed-function calls
// draw, from the same tables (common/box.h), with what those APIs do have:
// one vertex array, buffers filled once, a matrix uniform, and one program
// for each shading mode.
#ifndef QUELVOR_BOX_RENDERER_H
#define QUELVOR_BOX_RENDERER_H

#include <cstdint>
#include <string>
#include <vector>

#include "frame_geometry.h"

class BoxRenderer {
public:
    // Needs a current context of OpenGL 3.3 core (or later) or OpenGL ES
    // 3.0; compiles the programs and fills the buffers. ok() is false, and
    // error() says why, when a shader does not compile or link.
    BoxRenderer();
    ~BoxRenderer();
    BoxRenderer(const BoxRenderer&) = delete;
    BoxRenderer& operator=(const BoxRenderer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // One frame into the current framebuffer, without a swap: viewport,
    // clear, the faces, the rims (or the frame's model in their place). Sets every piece of state it relies on
    // (culling, front face, depth test, clear colour, program, vertex
    // array), and puts back the culling, depth and clear state it found;
    // the program and the vertex array are left unbound.
    // The matrices and the layers come from the frame's geometry
    // (frameGeometry(frame)).
    void draw(const FrameParams& frame, const FrameGeometry& geometry) const;

private:
    void drawLayers(const FrameParams& frame, const FrameGeometry& geometry) const;
    // `sides` is the program's uniform: set to facesBySides for its
    // triangles, to 0 for its line segments.
    void drawModel(const mesh::Mesh& model, const Settings& settings, int sides, int facesBySides) const;

    // A model's vertices, kept from frame to frame while it is the same
    // model: its elements as runs of triangles and of line segments.
    struct Run {
        unsigned mode = 0;
        int first = 0;
        int count = 0;
        bool mirrored = false; // its elements' own transform mirrors them
    };
    mutable unsigned modelArray_ = 0;
    mutable unsigned modelBuffer_ = 0;
    mutable std::uint64_t modelId_ = 0;
    mutable std::vector<Run> modelRuns_;

    unsigned vertexArray_ = 0;
    unsigned buffer_ = 0;
    unsigned layerArray_ = 0; // the layers' shapes, new every frame
    unsigned layerBuffer_ = 0;
    unsigned flatProgram_ = 0;   // the colour of a triangle's last vertex
    unsigned smoothProgram_ = 0; // colours interpolated across it
    std::string error_;
};

#endif
