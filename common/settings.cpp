// Describing and enumerating the drawing settings.
#include "settings.h"

#include <type_traits>

std::string describeChanges(const Settings& s)
{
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
    return text;
}

Settings settingsCombination(int index)
{
    // The settings read as the digits of one number, the first the most
    // significant: culling varies slowest, shading fastest.
    Settings s;
    int place = settingsCombinations;
    forEachSetting(s, [&](const char*, const char*, auto& value) {
        using Setting = std::decay_t<decltype(value)>;
        place /= settingCount<Setting>();
        value = static_cast<Setting>(index / place % settingCount<Setting>());
    });
    return s;
}
