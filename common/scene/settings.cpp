// Describing and enumerating the drawing settings.
#include "settings.h"

#include <type_traits>

// Makes two passes over forEachSetting, first over a default Settings and then over s, and matches
// values by their position in its fixed order. Culling None with flip 8 gives "culling none, flip
// right".
std::string describeChanges(const Settings& s)
{
    // One slot for each visit, so settingKinds must grow with forEachSetting or the first pass
    // writes past the end.
    int demoValues[settingKinds] = {};
    int i = 0;
    const Settings demo;
    forEachSetting(demo, [&](const char*, const char*, auto value) { demoValues[i++] = static_cast<int>(value); });
    std::string text;
    i = 0;
    forEachSetting(s, [&](const char*, const char* label, auto value) {
        if (static_cast<int>(value) != demoValues[i++]) {
            text += (text.empty() ? "" : ", ") + std::string(label) + " " + settingName(value);
        }
    });
    // From here on come the fields forEachSetting leaves out, each compared with its default by
    // hand; a new field of that kind needs its own test.
    if (s.flip != 0) {
        text += (text.empty() ? "" : ", ") + std::string("flip ") + flipNames(s.flip);
    }
    if (s.colour != ColourBy::Faces) {
        text += (text.empty() ? "" : ", ") + std::string("colour ") + settingName(s.colour);
    }
    if (s.mirror != Mirror::None) {
        text += (text.empty() ? "" : ", ") + std::string("mirror ") + settingName(s.mirror);
    }
    if (s.mirrorRule != MirrorRule::Gltf) {
        text += (text.empty() ? "" : ", ") + std::string("mirror rule ") + settingName(s.mirrorRule);
    }
    return text;
}

std::string flipNames(unsigned flip)
{
    std::string text;
    for (unsigned f = 0; f < 4; ++f) {
        // Bit f belongs to filledFaceNames[f], so 9 (1 + 8) gives "top,right".
        if ((flip & (1u << f)) != 0) {
            text += (text.empty() ? "" : ",") + std::string(filledFaceNames[f]);
        }
    }
    return text.empty() ? "none" : text;
}

bool parseNameList(const std::string& text, const NamedBit* names, std::size_t count, bool repeats, unsigned* bits)
{
    // Accepted only as the whole text; inside a list it is looked up like any other name.
    if (text == "none") {
        *bits = 0;
        return true;
    }
    unsigned found = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Zero means not found, so no entry of the table may have 0 as its bit. "top," ends in an
        // empty name, which matches nothing and is refused.
        unsigned bit = 0;
        for (std::size_t i = 0; i < count; ++i) {
            bit = name == names[i].name ? names[i].bit : bit;
        }
        if (bit == 0 || (!repeats && (found & bit) != 0)) {
            return false; // an unknown name, or one named twice
        }
        found |= bit;
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    *bits = found;
    return true;
}

bool parseFlip(const std::string& text, unsigned* flip)
{
    const NamedBit faces[] = {{filledFaceNames[0], flipTop},
                              {filledFaceNames[1], flipBottom},
                              {filledFaceNames[2], flipFront},
                              {filledFaceNames[3], flipRight}};
    return parseNameList(text, faces, std::size(faces), false, flip);
}

std::string listInWords(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // The last name is joined by "and", the ones before it by commas; a single name gets
            // neither.
            text += i + 1 == names.size() ? " and " : ", ";
        }
        text += names[i];
    }
    return text;
}

// Expects an index from 0 to 71. Index 29 is 1 x 24 + 0 x 12 + 1 x 4 + 0 x 2 + 1: culling front,
// ccw, depth usual, flat, perspective. Fields outside forEachSetting keep their defaults.
Settings settingsCombination(int index)
{
    // The settings read as the digits of one number, the first the most
    // significant: culling varies slowest, shading fastest.
    Settings s;
    int place = settingsCombinations;
    forEachSetting(s, [&](const char*, const char*, auto& value) {
        using Setting = std::decay_t<decltype(value)>;
        // Dividing first gives this digit's weight: 72 becomes 24, 12, 4, 2, then 1. It ends at 1
        // only while settingsCombinations is the product of the counts visited here.
        place /= settingCount<Setting>();
        value = static_cast<Setting>(index / place % settingCount<Setting>());
    });
    return s;
}
