// Other ways to draw the same box: culling, winding, depth and shading
// settings for the companions of the demo (the frames tool, the explorer,
// the web page). Plain values and their names; each renderer applies them
// in its own way (fixed/fixed_frame.cpp, shader/box_renderer.cpp).
//
// The defaults are exactly the demo's; the demo itself never uses them.
#ifndef QUELVOR_SETTINGS_H
#define QUELVOR_SETTINGS_H

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

enum class Culling { Back, Front, None };

// Whether the culling setting removes a face whose front side (true) or
// back side (false) is turned toward the viewer.
constexpr bool cullingRemoves(Culling culling, bool front)
{
    return culling == Culling::Back ? !front : culling == Culling::Front ? front : false;
}

enum class FrontFace { Ccw, Cw };
// Reversed: the farther fragment wins (the demo). Usual: the nearer wins.
// Off: no depth test, so the fragment drawn later wins.
enum class DepthOrder { Reversed, Usual, Off };
enum class Shading { Flat, Smooth };
// Ortho: the demo's orthographic view. Perspective: an eye on the view axis,
// 40 units from the box's centre (common/view.h).
enum class Projection { Ortho, Perspective };

// What colours a face: its own colours (the demo), or the side it shows,
// every front side in one colour and every back side in another, as the
// face-orientation views of modelling tools show them. The rims and a
// model's polylines keep their colours.
enum class ColourBy { Faces, Sides };
// Blue and vermillion, as Okabe and Ito publish them: told apart by every
// eye, and unlike the box's own colours.
constexpr float frontSideColour[3] = {0 / 255.0f, 114 / 255.0f, 178 / 255.0f};
constexpr float backSideColour[3] = {213 / 255.0f, 94 / 255.0f, 0 / 255.0f};

// The object mirrored before it turns: x scaled by -1 in its own
// coordinates, as glScalef(-1, 1, 1) does. A mirror reverses the way every
// face's corners run on the screen.
enum class Mirror { None, X };
// What a renderer makes of a mirror. Gltf, the rule glTF files are made for:
// the front face is reversed while a mirrored object is drawn, so culling
// keeps the sides it kept before. Ignore: it is not, and culling removes
// the other sides (the bug of many an engine).
enum class MirrorRule { Gltf, Ignore };

// Faces turned inside out, as bits in the order the faces are drawn. A
// flipped face is issued with its corners in the other cyclic order
// (box::flippedCorner), so its front side is its outer side.
enum FlipBits : unsigned { flipTop = 1, flipBottom = 2, flipFront = 4, flipRight = 8 };
constexpr const char* filledFaceNames[4] = {"top", "bottom", "front", "right"};

struct Settings {
    Culling culling = Culling::Back;
    FrontFace frontFace = FrontFace::Ccw;
    DepthOrder depth = DepthOrder::Reversed;
    Shading shading = Shading::Flat;
    Projection projection = Projection::Ortho;
    unsigned flip = 0; // FlipBits: none by default
    ColourBy colour = ColourBy::Faces;
    Mirror mirror = Mirror::None;
    MirrorRule mirrorRule = MirrorRule::Gltf;

    bool operator==(const Settings& o) const
    {
        return culling == o.culling && frontFace == o.frontFace && depth == o.depth && shading == o.shading &&
               projection == o.projection && flip == o.flip && colour == o.colour && mirror == o.mirror &&
               mirrorRule == o.mirrorRule;
    }
    bool operator!=(const Settings& o) const { return !(*this == o); }
};

// The names used on command lines and in labels, in the enums' order.
template <typename Setting>
struct SettingNames;
template <>
struct SettingNames<Culling> {
    static constexpr const char* list[] = {"back", "front", "none"};
};
template <>
struct SettingNames<FrontFace> {
    static constexpr const char* list[] = {"ccw", "cw"};
};
template <>
struct SettingNames<DepthOrder> {
    static constexpr const char* list[] = {"reversed", "usual", "off"};
};
template <>
struct SettingNames<Shading> {
    static constexpr const char* list[] = {"flat", "smooth"};
};
template <>
struct SettingNames<Projection> {
    static constexpr const char* list[] = {"ortho", "perspective"};
};
template <>
struct SettingNames<ColourBy> {
    static constexpr const char* list[] = {"faces", "sides"};
};

template <>
struct SettingNames<Mirror> {
    static constexpr const char* list[] = {"none", "x"};
};
template <>
struct SettingNames<MirrorRule> {
    static constexpr const char* list[] = {"gltf", "ignore"};
};

// Whether the front face is reversed while drawing an object that is
// `mirrored` (by the mirror setting, or by a transform of its own, but not
// by both): only under the glTF rule.
constexpr bool frontFaceReversed(const Settings& s, bool mirrored)
{
    return mirrored && s.mirrorRule == MirrorRule::Gltf;
}

// Whether a face whose corners run counter-clockwise on the screen shows
// its front side, for an object so mirrored.
constexpr bool ccwShowsFront(const Settings& s, bool mirrored)
{
    return (s.frontFace == FrontFace::Ccw) != frontFaceReversed(s, mirrored);
}

template <typename Setting>
constexpr int settingCount()
{
    return static_cast<int>(std::size(SettingNames<Setting>::list));
}

template <typename Setting>
const char* settingName(Setting s)
{
    return SettingNames<Setting>::list[static_cast<std::size_t>(s)];
}

// The next value, back to the first after the last: back -> front -> none -> back.
template <typename Setting>
Setting nextSetting(Setting s)
{
    return static_cast<Setting>((static_cast<int>(s) + 1) % settingCount<Setting>());
}

// Parses one name; false (and *out untouched) when it is not one of them.
template <typename Setting>
bool parseSetting(const std::string& name, Setting* out)
{
    for (int i = 0; i < settingCount<Setting>(); ++i) {
        if (name == SettingNames<Setting>::list[i]) {
            *out = static_cast<Setting>(i);
            return true;
        }
    }
    return false;
}

// The allowed names of one setting, as "back|front|none".
template <typename Setting>
std::string settingChoices()
{
    std::string text;
    for (const char* n : SettingNames<Setting>::list) {
        text += (text.empty() ? "" : "|") + std::string(n);
    }
    return text;
}

// Calls f(option, label, value) for each setting of s in a fixed order:
// ("culling", "culling", s.culling), ("front-face", "front face",
// s.frontFace), ("depth", ...), ("shading", ...), ("projection", ...). The
// one list of the settings: naming, parsing, describing and cycling them
// all start here.
template <typename SettingsRef, typename F>
void forEachSetting(SettingsRef& s, F&& f)
{
    f("culling", "culling", s.culling);
    f("front-face", "front face", s.frontFace);
    f("depth", "depth", s.depth);
    f("shading", "shading", s.shading);
    f("projection", "projection", s.projection);
}

// How many settings forEachSetting visits.
constexpr int settingKinds = 5;

// The faces flipped, as "top,right"; "none" when none is.
std::string flipNames(unsigned flip);

// "top,right" (each of the four filled faces at most once) or "none", as
// FlipBits; false (and *flip untouched) for anything else.
bool parseFlip(const std::string& text, unsigned* flip);

// A comma-separated list of names (or "none") as the bits of the names in
// `names`; false (and *bits untouched) for an unknown name, an empty one,
// or, unless repeats are allowed, one named twice.
struct NamedBit {
    const char* name;
    unsigned bit;
};
bool parseNameList(const std::string& text, const NamedBit* names, std::size_t count, bool repeats, unsigned* bits);

// Names as a sentence lists them: "top", "top and right", "top, front and
// right".
std::string listInWords(const std::vector<std::string>& names);

// The settings that differ from the demo's, as "culling none, depth usual,
// flip right, colour sides, mirror x, mirror rule ignore"; "" for the
// demo's own settings.
std::string describeChanges(const Settings& s);

// Every combination, the demo's first: 3 x 2 x 3 x 2 x 2 = 72.
constexpr int settingsCombinations = settingCount<Culling>() * settingCount<FrontFace>() * settingCount<DepthOrder>() *
                                     settingCount<Shading>() * settingCount<Projection>();
Settings settingsCombination(int index);

#endif
