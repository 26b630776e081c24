// Settings applied as GL state on top of the demo's own calls.
#include "settings.h"

#include "glut_header.h"

std::string describeChanges(const Settings& s)
{
    // A default-constructed Settings holds the demo's values, so the defaults in settings.h are
    // the only baseline compared against.
    const Settings demo;
    std::string text;
    auto add = [&text](const char* what, const char* name) {
        text += (text.empty() ? "" : ", ") + std::string(what) + " " + name;
    };
    if (s.culling != demo.culling) {
        add("culling", settingName(s.culling));
    }
    if (s.frontFace != demo.frontFace) {
        add("front face", settingName(s.frontFace));
    }
    if (s.depth != demo.depth) {
        add("depth", settingName(s.depth));
    }
    if (s.shading != demo.shading) {
        add("shading", settingName(s.shading));
    }
    return text;
}

// Reads index as a mixed-radix number, one digit per setting. Index 7: 7 % 2 = 1 is Smooth, then 3
// % 3 = 0 is Reversed, 1 % 2 = 1 is Cw and 0 is Back. Index 36 wraps round to the demo's settings;
// a negative index would cast to values outside the enums.
Settings settingsCombination(int index)
{
    // Shading varies fastest, culling slowest.
    Settings s;
    s.shading = static_cast<Shading>(index % settingCount<Shading>());
    index /= settingCount<Shading>();
    s.depth = static_cast<DepthOrder>(index % settingCount<DepthOrder>());
    index /= settingCount<DepthOrder>();
    s.frontFace = static_cast<FrontFace>(index % settingCount<FrontFace>());
    index /= settingCount<FrontFace>();
    s.culling = static_cast<Culling>(index % settingCount<Culling>());
    return s;
}

void pushRenderSettings(const Settings& s)
{
    // The enable group holds the culling and depth-test switches, the polygon group the cull face
    // and winding, the lighting group the shade model.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT);
    const Settings demo;
    if (s.culling == Culling::None) {
        glDisable(GL_CULL_FACE);
    } else if (s.culling != demo.culling) {
        glCullFace(GL_FRONT);
    }
    if (s.frontFace != demo.frontFace) {
        glFrontFace(GL_CW);
    }
    // Usual changes nothing here: its order comes from the projection, through applyViewSettings.
    if (s.depth == DepthOrder::Off) {
        glDisable(GL_DEPTH_TEST);
    }
    if (s.shading != demo.shading) {
        glShadeModel(GL_SMOOTH);
    }
}

void popRenderSettings()
{
    glPopAttrib();
}

void applyViewSettings(const Settings& s)
{
    if (s.depth == DepthOrder::Usual) {
        // Window depth = -(z of the demo's projection): near and far swap,
        // and with the same less-than test the nearer fragment wins.
        GLdouble demo[16];
        // Reads whatever projection is current, so a second call without reshapeView between would
        // flip z back.
        glGetDoublev(GL_PROJECTION_MATRIX, demo);
        const GLdouble flipZ[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(flipZ);
        // The product is flipZ * demo, so z is negated after the demo's projection: -1 becomes +1,
        // and window depth 0 becomes 1.
        glMultMatrixd(demo);
        glMatrixMode(GL_MODELVIEW);
    }
}
