// Other ways to draw the same box: culling, winding, depth and shading
// settings for the companions of the demo (the frames tool, the explorer).
//
// The defaults are exactly the demo's. Settings are applied on top of the
// demo's own setRenderState, reshapeView and drawScene; the demo itself never
// uses them.
#ifndef QUELVOR_SETTINGS_H
#define QUELVOR_SETTINGS_H

#include <string>

enum class Culling { Back, Front, None };
enum class FrontFace { Ccw, Cw };
// Reversed: the farther fragment wins (the demo). Usual: the nearer wins.
// Off: no depth test, so the fragment drawn later wins.
enum class DepthOrder { Reversed, Usual, Off };
enum class Shading { Flat, Smooth };

struct Settings {
    Culling culling = Culling::Back;
    FrontFace frontFace = FrontFace::Ccw;
    DepthOrder depth = DepthOrder::Reversed;
    Shading shading = Shading::Flat;

    bool operator==(const Settings& o) const
    {
        return culling == o.culling && frontFace == o.frontFace && depth == o.depth && shading == o.shading;
    }
    bool operator!=(const Settings& o) const { return !(*this == o); }
};

// The names used on command lines and in labels: "back", "ccw", "usual", ...
const char* settingName(Culling c);
const char* settingName(FrontFace f);
const char* settingName(DepthOrder d);
const char* settingName(Shading s);

// Parses one name; false (and *out untouched) when it is not one of them.
bool parseSetting(const std::string& name, Culling* out);
bool parseSetting(const std::string& name, FrontFace* out);
bool parseSetting(const std::string& name, DepthOrder* out);
bool parseSetting(const std::string& name, Shading* out);

// The allowed names of one setting, as "back|front|none".
template <typename Setting>
std::string settingChoices();

// The settings that differ from the demo's, as "culling none, depth usual";
// "" for the demo's own settings.
std::string describeChanges(const Settings& s);

// Every combination, the demo's first: 3 x 2 x 3 x 2 = 36.
constexpr int settingsCombinations = 36;
Settings settingsCombination(int index);

// Saves the GL state the settings touch (enables, polygon and shading
// state), then changes only what differs from the demo's: with the default
// settings the state stays exactly as setRenderState left it. Pair every
// call with popRenderSettings.
void pushRenderSettings(const Settings& s);
void popRenderSettings();

// Call after reshapeView: for the usual depth order, flips z in the
// projection that reshapeView built, so that window depth grows away from
// the viewer. Does nothing for the other depth settings; reshapeView undoes
// it. Leaves the matrix mode at GL_MODELVIEW.
void applyViewSettings(const Settings& s);

#endif
