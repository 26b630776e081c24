// Settings applied as GL state on top of the demo's own calls.
#include "settings.h"

#include "glut_header.h"

#include <cstddef>

namespace {

template <typename Setting>
struct Names;

template <>
struct Names<Culling> {
    static constexpr const char* list[] = {"back", "front", "none"};
};
template <>
struct Names<FrontFace> {
    static constexpr const char* list[] = {"ccw", "cw"};
};
template <>
struct Names<DepthOrder> {
    static constexpr const char* list[] = {"reversed", "usual", "off"};
};
template <>
struct Names<Shading> {
    static constexpr const char* list[] = {"flat", "smooth"};
};

template <typename Setting>
const char* nameOf(Setting s)
{
    return Names<Setting>::list[static_cast<std::size_t>(s)];
}

template <typename Setting>
bool parse(const std::string& name, Setting* out)
{
    std::size_t i = 0;
    for (const char* n : Names<Setting>::list) {
        if (name == n) {
            *out = static_cast<Setting>(i);
            return true;
        }
        ++i;
    }
    return false;
}

} // namespace

const char* settingName(Culling c)
{
    return nameOf(c);
}
const char* settingName(FrontFace f)
{
    return nameOf(f);
}
const char* settingName(DepthOrder d)
{
    return nameOf(d);
}
const char* settingName(Shading s)
{
    return nameOf(s);
}

bool parseSetting(const std::string& name, Culling* out)
{
    return parse(name, out);
}
bool parseSetting(const std::string& name, FrontFace* out)
{
    return parse(name, out);
}
bool parseSetting(const std::string& name, DepthOrder* out)
{
    return parse(name, out);
}
bool parseSetting(const std::string& name, Shading* out)
{
    return parse(name, out);
}

template <typename Setting>
std::string settingChoices()
{
    std::string text;
    for (const char* n : Names<Setting>::list) {
        text += (text.empty() ? "" : "|") + std::string(n);
    }
    return text;
}
template std::string settingChoices<Culling>();
template std::string settingChoices<FrontFace>();
template std::string settingChoices<DepthOrder>();
template std::string settingChoices<Shading>();

std::string describeChanges(const Settings& s)
{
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

Settings settingsCombination(int index)
{
    Settings s;
    s.shading = static_cast<Shading>(index % 2);
    index /= 2;
    s.depth = static_cast<DepthOrder>(index % 3);
    index /= 3;
    s.frontFace = static_cast<FrontFace>(index % 2);
    index /= 2;
    s.culling = static_cast<Culling>(index % 3);
    return s;
}

void pushRenderSettings(const Settings& s)
{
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
        glGetDoublev(GL_PROJECTION_MATRIX, demo);
        const GLdouble flipZ[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(flipZ);
        glMultMatrixd(demo);
        glMatrixMode(GL_MODELVIEW);
    }
}
