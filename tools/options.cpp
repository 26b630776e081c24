/*
 * Turns command-line text into numbers, sizes and drawing settings, and brings angles into one
 * turn. The parsers return false for text they refuse, but parseSettingOption returns false only
 * for an unknown flag and reports a bad value through *why.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

bool parseNumber(const std::string& text, double* value)
{
    // strtod would stop at once on empty text, at the terminating zero, and the test below would
    // take it for 0.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    // errno catches "1e999", which overflows; isfinite catches "inf" and "nan", which strtod
    // accepts. *value is written even on refusal.
    return errno == 0 && *end == '\0' && std::isfinite(*value);
}

double reduceAngle(double degrees)
{
    // fmod keeps the sign of its first argument: -450 gives -90, then 270.
    double r = std::fmod(degrees, 360.0);
    if (r < 0) {
        r += 360.0;
    }
    // A tiny negative remainder plus 360 can round up to 360 itself.
    return r >= 360.0 ? 0.0 : r;
}

namespace {

bool parseSide(const std::string& text, int maxSide, int* side)
{
    // Digits alone rule out signs and spaces, and five of them at most (99999) keep stoi from
    // throwing.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *side = std::stoi(text);
    return *side >= 1 && *side <= maxSide;
}

template <typename Setting>
void take(const std::string& flag, const std::string& value, Setting* out, std::string* why)
{
    if (!parseSetting(value, out)) {
        *why = flag + " '" + value + "' is not one of " + settingChoices<Setting>();
    }
}

} // namespace

bool parseSize(const std::string& text, int maxSide, int* width, int* height)
{
    // Splits at the first x, so "640x480x2" leaves "480x2", which parseSide refuses.
    const std::size_t x = text.find('x');
    return x != std::string::npos && parseSide(text.substr(0, x), maxSide, width) &&
           parseSide(text.substr(x + 1), maxSide, height);
}

bool parseSettingOption(const std::string& flag, const std::string& value, Settings* settings, std::string* why)
{
    why->clear();
    if (flag == "--culling") {
        take(flag, value, &settings->culling, why);
    } else if (flag == "--front-face") {
        take(flag, value, &settings->frontFace, why);
    } else if (flag == "--depth") {
        take(flag, value, &settings->depth, why);
    } else if (flag == "--shading") {
        take(flag, value, &settings->shading, why);
    } else {
        return false;
    }
    return true;
}

// The option names and defaults here are plain text, to be kept in step with parseSettingOption
// and Settings.
const char settingsUsage[] = "  --culling back|front|none      faces culled (default back)\n"
                             "  --front-face ccw|cw            winding of a front face (default ccw)\n"
                             "  --depth reversed|usual|off     reversed: the farther fragment wins (default);\n"
                             "                                 usual: the nearer wins; off: the later drawn wins\n"
                             "  --shading flat|smooth          shade model (default flat)\n";
