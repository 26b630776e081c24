/*
 * Turns command-line text into numbers, sizes, layer bits and settings. A program hands each flag
 * and value to parseSharedOption, which tries parseSettingOption first and then its own flags.
 * Both answer two questions separately: the return value says whether the flag was recognised, and
 * *why holds the refusal when its value was bad. The small parsers below them report only success
 * or failure, and the wording of a refusal is added by their callers.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>

bool parseNumber(const std::string& text, double* value)
{
    // strtod reads nothing from an empty text and leaves end at its terminator, which the test
    // below would take for a complete zero.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    // Trailing text such as "90deg" stops end before the terminator. isfinite is needed as well,
    // because strtod accepts "inf" and "nan" without an error. *value is written even when the
    // result is false.
    return errno == 0 && *end == '\0' && std::isfinite(*value);
}

double reduceAngle(double degrees)
{
    // fmod keeps the sign of its first argument: 450 gives 90, but -90 stays -90 and needs the
    // turn added below to become 270.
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
    // At most five digits reach stoi, so its largest input is 99999 and it cannot throw for
    // overflow. The digit test also refuses signs, spaces and a second 'x'.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *side = std::stoi(text);
    return *side >= 1 && *side <= maxSide;
}

// Writes *why only on a refusal, so callers clear it first. On a refusal *out keeps the value it
// had.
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
    // Splits at the first 'x': "400x300" gives "400" and "300", while "400x300x2" leaves "300x2"
    // for the height, which parseSide refuses. The outputs count only when the result is true,
    // since the width is stored before the height is read.
    const std::size_t x = text.find('x');
    return x != std::string::npos && parseSide(text.substr(0, x), maxSide, width) &&
           parseSide(text.substr(x + 1), maxSide, height);
}

bool parseSettingOption(const std::string& flag, const std::string& value, Settings* settings, std::string* why)
{
    why->clear();
    bool found = false;
    // Each setting has its own enum type, so the generic lambda picks the matching take for each.
    // The reference lets take write straight into *settings.
    forEachSetting(*settings, [&](const char* option, const char*, auto& setting) {
        if (flag == std::string("--") + option) {
            take(flag, value, &setting, why);
            found = true;
        }
    });
    // The flip bits, colour, mirror and mirror rule are not visited by forEachSetting, so each
    // needs a branch of its own from here on.
    if (flag == "--flip") {
        found = true;
        if (!parseFlip(value, &settings->flip)) {
            *why = "--flip '" + value + "' is not none or a list of top, bottom, front, right, each at most once";
        }
    }
    if (flag == "--colour") {
        found = true;
        take(flag, value, &settings->colour, why);
    }
    if (flag == "--mirror") {
        found = true;
        take(flag, value, &settings->mirror, why);
    }
    if (flag == "--mirror-rule") {
        found = true;
        take(flag, value, &settings->mirrorRule, why);
    }
    return found;
}

bool parseLayers(const std::string& text, unsigned* layers)
{
    const NamedBit names[] = {{"normals", layerNormals}, {"winding", layerWinding},
                              {"outside", layerOutside}, {"view-test", layerViewTest},
                              {"hidden", layerHidden},   {"wound-wrong", layerWoundWrong}};
    // Repeats are allowed: "normals,outside,normals" gives 1 | 4 = 5, the same as naming each
    // once.
    return parseNameList(text, names, std::size(names), true, layers);
}

bool parseSharedOption(const std::string& flag, const std::string& value, SharedOptions* o, std::string* why)
{
    why->clear();
    // True here covers a refused setting value too; *why already holds the message and must reach
    // the caller unchanged.
    if (parseSettingOption(flag, value, &o->settings, why)) {
        return true;
    }
    if (flag == "--size") {
        if (!parseSize(value, SharedOptions::maxSide, &o->width, &o->height)) {
            *why =
                "size '" + value + "' is not WxH with both sides from 1 to " + std::to_string(SharedOptions::maxSide);
        }
    } else if (flag == "--angle") {
        double a = 0;
        if (parseNumber(value, &a)) {
            // Angles accumulate, one for each --angle, whereas a repeated --size or --renderer
            // replaces the earlier value. They are stored unreduced.
            o->angles.push_back(a);
        } else {
            *why = "angle '" + value + "' is not a number";
        }
    } else if (flag == "--renderer") {
        take(flag, value, &o->renderer, why);
    } else if (flag == "--layers") {
        if (!parseLayers(value, &o->layers)) {
            *why = "--layers '" + value +
                   "' is not none or a list of normals, winding, outside, view-test, hidden, wound-wrong";
        }
    } else if (flag == "--model") {
        if (value.empty()) {
            *why = "--model needs the name of a model file";
        }
        o->modelPath = value;
    } else {
        // *why is still empty here, so a caller can tell an unknown flag from a refused value.
        return false;
    }
    return true;
}

// A const array at namespace scope would be private to this file; the extern declaration in
// options.h gives it external linkage. QUELVOR_VERSION must expand to a string literal.
const char programVersion[] = QUELVOR_VERSION;

// Written by hand: the names, defaults and the limit 8192 must follow the setting names, the
// defaults in Settings and SharedOptions::maxSide when those change.
const char sharedUsage[] =
    "  --size WxH                     window size in pixels, each side 1..8192 (default 400x400)\n"
    "  --model FILE                   a model of your own in the box's place, centred and scaled\n"
    "                                 to the box's size: OBJ (its .mtl read from beside it), glTF\n"
    "                                 (.gltf with its buffers, or .glb) or STL; bad input: the\n"
    "                                 file's error lines, and exit status 2\n"
    "settings (the demo's by default):\n"
    "  --culling back|front|none      faces culled (default back)\n"
    "  --front-face ccw|cw            winding of a front face (default ccw)\n"
    "  --depth reversed|usual|off     reversed: the farther fragment wins (default);\n"
    "                                 usual: the nearer wins; off: the later drawn wins\n"
    "  --shading flat|smooth          shade model (default flat)\n"
    "  --projection ortho|perspective the demo's orthographic view (default), or an eye 40 units\n"
    "                                 from the box's centre\n"
    "  --flip none|LIST               faces turned inside out (their corners issued the other way\n"
    "                                 round): a comma-separated list of top, bottom, front, right\n"
    "                                 (default none)\n"
    "  --colour faces|sides           each face in its own colours (default), or in the colour of\n"
    "                                 the side it shows: front sides blue, back sides vermillion\n"
    "  --mirror none|x                the box (or model) mirrored, x scaled by -1 before it turns,\n"
    "                                 as glScalef(-1, 1, 1) does (default none)\n"
    "  --mirror-rule gltf|ignore      gltf: the front face reversed while a mirrored object is\n"
    "                                 drawn, as glTF asks (default); ignore: not, as a renderer\n"
    "                                 that ignores the rule draws it\n"
    "  --renderer fixed|shader        OpenGL's fixed pipeline (default) or the shader renderer\n"
    "  --layers none|LIST             why a face is culled, drawn over the frame: a comma-separated\n"
    "                                 list of normals, winding, outside, view-test, hidden (the\n"
    "                                 box's), wound-wrong (a model's faces quelvor-winding would\n"
    "                                 turn) (default none)\n";
