// Everything one frame of a companion depends on: the window's size, the
// spin angle, the drawing settings and the student's view. A renderer
// (fixed/fixed_frame.h, shader/box_renderer.h) draws a frame from it alone.
#ifndef QUELVOR_FRAME_PARAMS_H
#define QUELVOR_FRAME_PARAMS_H

#include "settings.h"

namespace mesh {
struct Mesh;
}

// Which pipeline draws: the demo's fixed functions, or shaders.
enum class Renderer { Fixed, Shader };
template <>
struct SettingNames<Renderer> {
    static constexpr const char* list[] = {"fixed", "shader"};
};

// The layers that show why a face is culled (common/layers.h), as bits.
enum LayerBits : unsigned {
    layerNormals = 1,
    layerWinding = 2,
    layerOutside = 4,
    layerViewTest = 8,
    layerHidden = 16,
    layerWoundWrong = 32,
};

// Where the outside view goes when its layer is on: an inset in the
// frame's top-right corner; nowhere in the frame (the web page shows it in a
// panel of its own beside a wide picture); or alone, filling the frame in
// place of the box, for that panel.
enum class OutsideView { Inset, Panel, Alone };

// Fields in this order, so that FrameParams{width, height, angle, settings,
// viewYaw, viewPitch, layers, outside, model} names them all.
struct FrameParams {
    int width = 400;
    int height = 400;
    float angle = 0;      // spin about the body diagonal, degrees
    Settings settings;    // the demo's by default
    double viewYaw = 0;   // degrees about the screen's vertical (explorer's drag)
    double viewPitch = 0; // degrees about the screen's horizontal
    unsigned layers = 0;  // LayerBits; 0 draws the box alone
    OutsideView outside = OutsideView::Inset;
    // A model drawn in the box's place (common/mesh.h), turned as the box
    // turns; none: the demo's box. The layers show a model's faces as they
    // show the box's, but for the hidden parts, which show the box only.
    const mesh::Mesh* model = nullptr;
    // With the wound-wrong layer: the model's face read from this line of
    // its file (0: none) outlined, whether drawn or culled.
    int pickedLine = 0;
    // The depth buffer as grey in place of the picture, round(255 x depth)
    // and the cleared buffer white, without the layers: the shader renderer
    // draws it so, for the web page (WebGL cannot read depth back). The
    // fixed-function renderer does not look at it: the programs with a
    // desktop GL context (quelvor-frames, the explorer) read the buffer back
    // instead, under either renderer, and hand the renderer a frame without it.
    bool depthView = false;
};

#endif
