// Settings applied as GL state on top of the demo's own calls.
#include "fixed_frame.h"

#include <cstddef>
#include <cstdint>

#include "box.h"
#include "glut_header.h"
#include "layers.h"
#include "mesh.h"
#include "quelvor.h"
#include "view.h"

namespace {

// Saves the GL state the settings touch (enables, polygon and shading
// state), then changes only what differs from the demo's: with the default
// settings the state stays exactly as setRenderState left it. Paired with
// glPopAttrib.
void pushRenderSettings(const Settings& s)
{
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT);
    const Settings demo;
    if (s.culling == Culling::None) {
        glDisable(GL_CULL_FACE);
    } else if (s.culling != demo.culling) {
        glCullFace(GL_FRONT);
    }
    // (A mirrored object's faces run the other way round on the screen;
    // under the glTF rule the front face turns with them.)
    if (ccwShowsFront(s, s.mirror != Mirror::None) != ccwShowsFront(demo, false)) {
        glFrontFace(GL_CW);
    }
    if (s.depth == DepthOrder::Off) {
        glDisable(GL_DEPTH_TEST);
    }
    if (s.shading != demo.shading) {
        glShadeModel(GL_SMOOTH);
    }
}

// After reshapeView: for the usual depth order, flips z in the projection
// that reshapeView built, so that window depth grows away from the viewer.
// In perspective, replaces it with the frustum (flipped for the reversed
// order, since a frustum's depth grows away from the eye) and steps the eye
// back from the box. Leaves the matrix mode at GL_MODELVIEW.
void applyViewSettings(const FrameParams& frame)
{
    const Settings& s = frame.settings;
    // Window depth = -(z of the projection it multiplies): near and far
    // swap, and with the same less-than test the other fragment wins.
    const GLdouble flipZ[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    if (s.projection == Projection::Perspective) {
        const FrustumView v = frustumView(frame.width, frame.height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (s.depth == DepthOrder::Reversed) {
            glMultMatrixd(flipZ);
        }
        glFrustum(v.left, v.right, v.bottom, v.top, v.nearPlane, v.farPlane);
        glMatrixMode(GL_MODELVIEW);
        glTranslated(0, 0, -eyeDistance);
    } else if (s.depth == DepthOrder::Usual) {
        GLdouble demo[16];
        glGetDoublev(GL_PROJECTION_MATRIX, demo);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(flipZ);
        glMultMatrixd(demo);
        glMatrixMode(GL_MODELVIEW);
    }
}

// Colours the polygons that follow by the side they show: lighting with no
// light at all, each side's material glowing in its colour. Under two-sided
// lighting GL lights a polygon with its back material when its back side
// faces the viewer, decided as culling decides it. (The state is put back
// by pushRenderSettings' glPopAttrib.)
void beginSidesColour()
{
    const GLfloat none[4] = {0, 0, 0, 1};
    const GLfloat front[4] = {frontSideColour[0], frontSideColour[1], frontSideColour[2], 1};
    const GLfloat back[4] = {backSideColour[0], backSideColour[1], backSideColour[2], 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    for (const GLenum term : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) {
        glMaterialfv(GL_FRONT_AND_BACK, term, none);
    }
    glMaterialfv(GL_FRONT, GL_EMISSION, front);
    glMaterialfv(GL_BACK, GL_EMISSION, back);
    glEnable(GL_LIGHTING);
}

// The demo's tilt and spin, on top of the current matrix, and a mirror
// applied to the object before it turns.
void turnAsTheBox(float angle, Mirror mirror)
{
    glRotatef(box::tiltDegrees, 1.0f, 0.0f, 0.0f);
    glRotatef(angle, box::spinAxis[0], box::spinAxis[1], box::spinAxis[2]);
    if (mirror == Mirror::X) {
        glScalef(-1.0f, 1.0f, 1.0f);
    }
}

// The demo's box in a variant: some faces turned inside out, the faces
// coloured by their sides, the box mirrored, or any of these together. A flipped face is issued as
// (c, b, a, d), every corner in the colour it was issued in. A strip cannot
// hold a reversed quad, so when the front or the right face is flipped the
// strip's two faces become quads of their own. The draw order stays the
// demo's: top, bottom, front, right, then the rims, which keep their green
// when the faces are coloured by their sides.
void drawBoxVariantAt(float angle, unsigned flip, ColourBy colour, Mirror mirror)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    turnAsTheBox(angle, mirror);
    if (colour == ColourBy::Sides) {
        beginSidesColour();
    }

    const bool stripKept = (flip & (flipFront | flipRight)) == 0;
    glBegin(GL_QUADS);
    for (unsigned f = 0; f < (stripKept ? 2u : 4u); ++f) {
        const box::FaceQuad& q = box::faceQuads[f];
        for (int i = 0; i < 4; ++i) {
            const auto k = static_cast<std::size_t>((flip & (1u << f)) != 0 ? box::flippedCorner(i) : i);
            glColor3fv(q.cornerColours[k]);
            glVertex3fv(q.corners[k]);
        }
    }
    glEnd();
    if (stripKept) {
        glBegin(GL_QUAD_STRIP);
        glColor3fv(box::green);
        for (const box::Point& p : box::frontPair) {
            glVertex3fv(p);
        }
        glColor3fv(box::magenta);
        for (const box::Point& p : box::rightPair) {
            glVertex3fv(p);
        }
        glEnd();
    }

    if (colour == ColourBy::Sides) {
        glDisable(GL_LIGHTING);
    }
    glColor3fv(box::green);
    for (const auto* rim : {box::topRim, box::bottomRim}) {
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 4; ++i) {
            glVertex3fv(rim[i]);
        }
        glEnd();
    }
    glPopMatrix();
}

// A model in the box's place, turned as the box turns: its elements in
// the order written, a polygon as a fan from its first corner, a polyline
// segment by segment, each corner in the colour it is issued in.
void drawModelAt(float angle, const mesh::Mesh& m, const Settings& s)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    turnAsTheBox(angle, s.mirror);
    const ColourBy colour = s.colour;
    if (colour == ColourBy::Sides) {
        beginSidesColour();
    }
    // An element mirrored by its own transform: the front face as the
    // mirror rule has it (pushRenderSettings set it for the rest).
    const bool mirror = s.mirror != Mirror::None;
    bool mirroredNow = false;
    for (const mesh::Element& e : m.elements) {
        if (e.mirrored != mirroredNow) {
            mirroredNow = e.mirrored;
            glFrontFace(ccwShowsFront(s, mirroredNow != mirror) ? GL_CCW : GL_CW);
        }
        // A polyline keeps its colour.
        if (colour == ColourBy::Sides && e.polyline) {
            glDisable(GL_LIGHTING);
        } else if (colour == ColourBy::Sides) {
            glEnable(GL_LIGHTING);
        }
        glBegin(e.polyline ? GL_LINE_STRIP : GL_TRIANGLE_FAN);
        for (std::uint32_t i = e.first; i < e.first + e.count; ++i) {
            glColor3fv(m.cornerColours[i].data());
            glVertex3fv(m.points[m.corners[i]].data());
        }
        glEnd();
    }
    glPopMatrix();
}

// The layers over the finished frame, in window pixels, with no depth test
// or culling; every piece of state changed is put back.
void drawLayers(const FrameParams& frame, const FrameGeometry& geometry)
{
    const LayerShapes shapes = layerShapes(frame, geometry);
    const OrthoView v = orthoView(frame.width, frame.height);
    beginWindowPixels(v.width, v.height);
    glBegin(GL_TRIANGLES);
    for (const LayerShapes::Triangle& t : shapes.triangles) {
        glColor3f(t.rgb[0], t.rgb[1], t.rgb[2]);
        for (int i = 0; i < 3; ++i) {
            glVertex2f(t.x[i], t.y[i]);
        }
    }
    glEnd();
    glBegin(GL_LINES);
    for (const LayerShapes::Line& l : shapes.lines) {
        glColor3f(l.rgb[0], l.rgb[1], l.rgb[2]);
        glVertex2f(l.x0, l.y0);
        glVertex2f(l.x1, l.y1);
    }
    glEnd();
    endWindowPixels();
}

} // namespace

void drawFixedFrame(const FrameParams& frame, const FrameGeometry& geometry)
{
    // The layers, of the box or of a model, come from layerShapes.
    const bool layers = frame.layers != 0;
    if (frame.outside == OutsideView::Alone) {
        // The outside view in place of the box.
        glViewport(0, 0, frame.width, frame.height);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (layers) {
            drawLayers(frame, geometry);
        }
        return;
    }
    pushRenderSettings(frame.settings);
    reshapeView(frame.width, frame.height);
    applyViewSettings(frame);
    // The student's view turns the whole scene: applied before (outside)
    // the demo's tilt and spin, which drawBoxAt adds on top of it.
    if (frame.viewPitch != 0 || frame.viewYaw != 0) {
        glRotated(frame.viewPitch, 1, 0, 0);
        glRotated(frame.viewYaw, 0, 1, 0);
    }
    if (frame.model != nullptr) {
        drawModelAt(frame.angle, *frame.model, frame.settings);
    } else if (frame.settings.flip == 0 && frame.settings.colour == ColourBy::Faces &&
               frame.settings.mirror == Mirror::None) {
        drawBoxAt(frame.angle); // the demo's own calls
    } else {
        drawBoxVariantAt(frame.angle, frame.settings.flip, frame.settings.colour, frame.settings.mirror);
    }
    glLoadIdentity();
    glPopAttrib();
    if (layers) {
        drawLayers(frame, geometry);
    }
}

int openDemoWindow(const char* program, const char* title, int width, int height)
{
    char name[64] = {};
    for (int i = 0; program[i] != '\0' && i + 1 < static_cast<int>(sizeof name); ++i) {
        name[i] = program[i];
    }
    char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    const int window = glutCreateWindow(title); // makes the OpenGL context current
    setRenderState();
    return window;
}

void beginWindowPixels(int width, int height)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const double pixelsWide = width;
    const double pixelsHigh = height;
    glOrtho(0, pixelsWide, 0, pixelsHigh, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void endWindowPixels()
{
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib(); // back to GL_MODELVIEW, and the enables and colour as they were
}

void bitmapText(int x, int y, const std::string& line)
{
    glRasterPos2i(x, y);
    for (const char c : line) {
        // Bytes past 127 are the font's Latin-1 glyphs, not negative numbers.
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, static_cast<unsigned char>(c));
    }
}
