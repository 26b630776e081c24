// The values the tools read from their command lines.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "options.h"
#include "settings.h"

namespace {

// Reduction has to be exact, so results are compared with EXPECT_EQ and no tolerance. The range is
// half open: 360 itself must come back as 0.
TEST(OptionsTest, AnyFiniteAngleIsReducedExactlyIntoOneTurn)
{
    struct Case {
        double given, reduced;
    };
    // The edges matter most here. Adding 360 to -1e-300 would round to 360 itself, outside the
    // range, so 0 is expected. 1e39 is finite as a double but too large for a float, so reducing
    // after a narrowing would fail. For the huge values std::fmod gives the expected remainder, as
    // it is exact; a negative one is taken from 360, as -90 becomes 270.
    const Case cases[] = {
        {0, 0},
        {90, 90},
        {359.75, 359.75},
        {360, 0},
        {720.25, 0.25},
        {-90, 270},
        {-360, 0},
        {-0.25, 359.75},
        {-1e-300, 0},
        {1e39, std::fmod(1e39, 360.0)},
        {-1e39, 360.0 - std::fmod(1e39, 360.0)},
        {1e308, std::fmod(1e308, 360.0)},
    };
    for (const Case& c : cases) {
        const double r = reduceAngle(c.given);
        // Negative zero equals zero here and in the range check below, so a result of -0.0 for
        // -360 would pass too.
        EXPECT_EQ(r, c.reduced) << c.given;
        EXPECT_GE(r, 0.0) << c.given;
        EXPECT_LT(r, 360.0) << c.given;
    }
}

TEST(OptionsTest, SizesAndNumbersAreReadWhole)
{
    int w = 0, h = 0;
    EXPECT_TRUE(parseSize("517x333", 8192, &w, &h));
    EXPECT_EQ(w, 517);
    EXPECT_EQ(h, 333);
    // 8192 is the largest side accepted, so 8193 is one too many. "0x400" must fail as a width of
    // zero, not be taken for a hexadecimal number.
    for (const char* bad : {"", "400", "x400", "400x", "0x400", "400x8193", "-4x400", "4 x4", "400x400x4", "wxh"}) {
        EXPECT_FALSE(parseSize(bad, 8192, &w, &h)) << bad;
    }
    double v = 0;
    EXPECT_TRUE(parseNumber("-1e3", &v));
    EXPECT_EQ(v, -1000);
    // "1e400" overflows a double. "inf" and "nan" are spellings strtod accepts, so a parser must
    // refuse them itself; "90deg" and "1,5" start with a number but don't end with it.
    for (const char* bad : {"", "1e400", "inf", "nan", "90deg", "0x", "1,5"}) {
        EXPECT_FALSE(parseNumber(bad, &v)) << bad;
    }
}

TEST(OptionsTest, EachSettingTakesExactlyItsNamesAndRefusesOthersInOneLine)
{
    struct Case {
        const char* flag;
        const char* value;
        bool ok;
        const char* refusal;
    };
    // Each accepted value must differ from the default, because the loop takes a changed Settings
    // as the sign of acceptance. A row giving a default value would fail even though it parses.
    const Case cases[] = {
        {"--culling", "none", true, ""},
        {"--culling", "Back", false, "--culling 'Back' is not one of back|front|none"},
        {"--front-face", "cw", true, ""},
        {"--front-face", "clockwise", false, "--front-face 'clockwise' is not one of ccw|cw"},
        {"--depth", "usual", true, ""},
        {"--depth", "", false, "--depth '' is not one of reversed|usual|off"},
        {"--shading", "smooth", true, ""},
        {"--shading", "gouraud", false, "--shading 'gouraud' is not one of flat|smooth"},
        {"--projection", "perspective", true, ""},
        {"--projection", "sideways", false, "--projection 'sideways' is not one of ortho|perspective"},
        {"--flip", "right", true, ""},
        {"--flip", "left", false,
         "--flip 'left' is not none or a list of top, bottom, front, right, each at most once"},
        {"--colour", "sides", true, ""},
        {"--colour", "side", false, "--colour 'side' is not one of faces|sides"},
        {"--mirror", "x", true, ""},
        {"--mirror", "y", false, "--mirror 'y' is not one of none|x"},
        {"--mirror-rule", "ignore", true, ""},
        {"--mirror-rule", "GLTF", false, "--mirror-rule 'GLTF' is not one of gltf|ignore"},
    };
    for (const Case& c : cases) {
        Settings s;
        std::string why;
        // The return value says only that the flag is a setting's, so it is true even for a
        // refused value; the refusal is told by the text in why, and s stays as it was.
        EXPECT_TRUE(parseSettingOption(c.flag, c.value, &s, &why)) << c.flag;
        EXPECT_EQ(why, c.refusal);
        EXPECT_EQ(s != Settings(), c.ok) << c.flag << " " << c.value;
    }
    Settings s;
    std::string why;
    // A flag that is no setting's returns false, which lets a caller tell it from a bad value.
    EXPECT_FALSE(parseSettingOption("--size", "400x400", &s, &why));
}

TEST(OptionsTest, EveryCombinationOfSettingsComesOnceWithTheDemosFirst)
{
    EXPECT_EQ(settingsCombination(0), Settings());
    EXPECT_EQ(describeChanges(settingsCombination(0)), "");
    // Comparing each combination with all earlier ones proves there are no duplicates.
    for (int i = 0; i < settingsCombinations; ++i) {
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(settingsCombination(i), settingsCombination(j)) << i << " and " << j;
        }
    }
    Settings s;
    s.culling = Culling::None;
    s.depth = DepthOrder::Usual;
    EXPECT_EQ(describeChanges(s), "culling none, depth usual");
    s = Settings();
    s.frontFace = FrontFace::Cw;
    s.shading = Shading::Smooth;
    s.projection = Projection::Perspective;
    EXPECT_EQ(describeChanges(s), "front face cw, shading smooth, projection perspective");
    s = Settings();
    s.mirror = Mirror::X;
    EXPECT_EQ(describeChanges(s), "mirror x");
    // Set before the colour but described after it: the order of the words is fixed, not that of
    // the changes.
    s.mirrorRule = MirrorRule::Ignore;
    s.colour = ColourBy::Sides;
    EXPECT_EQ(describeChanges(s), "colour sides, mirror x, mirror rule ignore");
    // 72 is 3 x 2 x 3 x 2 x 2: the values of culling, front face, depth, shading and projection.
    EXPECT_EQ(settingsCombinations, 72);
}

TEST(OptionsTest, FlipIsNoneOrAListOfFilledFacesEachAtMostOnce)
{
    const std::pair<const char*, unsigned> good[] = {
        {"none", 0u},
        {"top", flipTop},
        {"right,top", flipTop | flipRight},
        {"top,bottom,front,right", 15u},
    };
    for (const auto& [text, bits] : good) {
        // 99 is more than the four flags together (15), so a parse that leaves flip unwritten
        // shows, even for "none", which must store 0.
        unsigned flip = 99;
        EXPECT_TRUE(parseFlip(text, &flip)) << text;
        EXPECT_EQ(flip, bits) << text;
        // Names come back in the fixed order top, bottom, front, right, so "right,top" returns as
        // "top,right". The std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(flipNames(bits), bits == 0 ? "none" : text == std::string("right,top") ? "top,right" : text);
    }
    for (const char* bad : {"", "left", "back", "top,top", "top,", ",top", "Top", "none,top", "top right"}) {
        unsigned flip = 99;
        EXPECT_FALSE(parseFlip(bad, &flip)) << bad;
        // A refused list must leave the caller's value alone, even when its first name was good,
        // as in "top,".
        EXPECT_EQ(flip, 99u) << bad;
    }
    Settings s;
    s.flip = flipTop | flipRight;
    EXPECT_EQ(describeChanges(s), "flip top,right");
}

TEST(OptionsTest, NamesAreListedAsASentenceListsThem)
{
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, ""},
        {{"top"}, "top"},
        {{"top", "right"}, "top and right"},
        {{"top", "front", "right"}, "top, front and right"},
        {{"top", "bottom", "front", "right"}, "top, bottom, front and right"},
    };
    for (const auto& [names, words] : cases) {
        EXPECT_EQ(listInWords(names), words);
    }
}

TEST(OptionsTest, LayersAreNoneOrAListOfTheirNames)
{
    const std::pair<const char*, unsigned> good[] = {
        {"none", 0u},
        {"normals", layerNormals},
        {"view-test", layerViewTest},
        {"outside,view-test,winding", layerOutside | layerViewTest | layerWinding},
        {"hidden", layerHidden},
    };
    for (const auto& [text, bits] : good) {
        unsigned layers = 99;
        EXPECT_TRUE(parseLayers(text, &layers)) << text;
        EXPECT_EQ(layers, bits) << text;
    }
    for (const char* bad : {"", "normal", "view", "normals,", "viewtest", "none,normals"}) {
        unsigned layers = 99;
        EXPECT_FALSE(parseLayers(bad, &layers)) << bad;
        // As with flips, nothing is stored on refusal: "normals," must not leave the normals bit
        // behind.
        EXPECT_EQ(layers, 99u) << bad;
    }
}

} // namespace
