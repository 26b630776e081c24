// The explorer's keys, mouse and clock, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "explorer.h"
#include "formats.h"
#include "mesh.h"
#include "pixel_account.h"
#include "pixel_words.h"
#include "stl_bytes.h"

namespace {

// One input: a character key, or an arrow.
struct Input {
    unsigned char key = 0;
    bool isArrow = false;
    Arrow arrow = Arrow::Left;
};
Input k(unsigned char c)
{
    return Input{c, false, Arrow::Left};
}
Input a(Arrow arrow)
{
    return Input{0, true, arrow};
}

struct KeyCase {
    // cppcheck-suppress unusedStructMember
    const char* what;
    std::vector<Input> inputs; // from a paused start at 0 degrees
    Culling culling;
    FrontFace frontFace;
    DepthOrder depth;
    Shading shading;
    double angle;
    double rate;
    bool paused;
    bool overlay;
    bool quit;
    Projection projection = Projection::Ortho;
    unsigned flip = 0;
};

const Culling back = Culling::Back, front = Culling::Front, none = Culling::None;
const FrontFace ccw = FrontFace::Ccw, cw = FrontFace::Cw;
const DepthOrder reversed = DepthOrder::Reversed, usual = DepthOrder::Usual, off = DepthOrder::Off;
const Shading flat = Shading::Flat, smooth = Shading::Smooth;
const Projection ortho = Projection::Ortho, perspective = Projection::Perspective;

// clang-format off
const KeyCase keyCases[] = {
    // what                  keys                                       culling frontFace depth  shading angle rate paused overlay quit
    {"nothing",              {},                                        back,  ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"c once",               {k('c')},                                  front, ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"c twice",              {k('c'), k('c')},                          none,  ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"c wraps",              {k('c'), k('c'), k('c')},                  back,  ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"f toggles",            {k('f')},                                  back,  cw,  reversed, flat,   0,      30,    true,  true,  false},
    {"f back",               {k('f'), k('f')},                          back,  ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"d once",               {k('d')},                                  back,  ccw, usual,    flat,   0,      30,    true,  true,  false},
    {"d twice",              {k('d'), k('d')},                          back,  ccw, off,      flat,   0,      30,    true,  true,  false},
    {"d wraps",              {k('d'), k('d'), k('d')},                  back,  ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"s toggles",            {k('s')},                                  back,  ccw, reversed, smooth, 0,      30,    true,  true,  false},
    {"s back",               {k('s'), k('s')},                          back,  ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"p toggles",            {k('p')},                                  back,  ccw, reversed, flat,   0,      30,    true,  true,  false, perspective},
    {"p back",               {k('p'), k('p')},                          back,  ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"h hides",              {k('h')},                                  back,  ccw, reversed, flat,   0,      30,    true,  false, false},
    {"h shows again",        {k('h'), k('h')},                          back,  ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"space resumes",        {k(' ')},                                  back,  ccw, reversed, flat,   0,      30,    false, true,  false},
    {"right steps",          {a(Arrow::Right)},                         back,  ccw, reversed, flat,   0.25,   30,    true,  true,  false},
    {"four rights",          {a(Arrow::Right), a(Arrow::Right), a(Arrow::Right), a(Arrow::Right)},
                                                                        back,  ccw, reversed, flat,   1,      30,    true,  true,  false},
    {"left wraps below 0",   {a(Arrow::Left)},                          back,  ccw, reversed, flat,   359.75, 30,    true,  true,  false},
    {"up",                   {a(Arrow::Up)},                            back,  ccw, reversed, flat,   15,     30,    true,  true,  false},
    {"down wraps",           {a(Arrow::Down)},                          back,  ccw, reversed, flat,   345,    30,    true,  true,  false},
    {"plus doubles",         {k('+')},                                  back,  ccw, reversed, flat,   0,      60,    true,  true,  false},
    {"plus stops at 480",    {k('+'), k('+'), k('+'), k('+'), k('+'), k('+')},
                                                                        back,  ccw, reversed, flat,   0,      480,   true,  true,  false},
    {"minus halves",         {k('-')},                                  back,  ccw, reversed, flat,   0,      15,    true,  true,  false},
    {"minus stops at 1.875", {k('-'), k('-'), k('-'), k('-'), k('-'), k('-')},
                                                                        back,  ccw, reversed, flat,   0,      1.875, true,  true,  false},
    {"r resets settings, angle and rate, keeps paused and the overlay",
                             {k('c'), k('f'), k('d'), k('s'), a(Arrow::Up), k('+'), k('h'), k('r')},
                                                                        back,  ccw, reversed, flat,   0,      30,    true,  false, false},
    {"r resets the projection", {k('p'), k('v'), k('r')},               back,  ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"r keeps running",      {k(' '), k('d'), k('r')},                  back,  ccw, reversed, flat,   0,      30,    false, true,  false},
    {"q quits",              {k('q')},                                  back,  ccw, reversed, flat,   0,      30,    true,  true,  true},
    {"escape quits",         {k(27)},                                   back,  ccw, reversed, flat,   0,      30,    true,  true,  true},
    {"1 flips the top",      {k('1')},                                  back,  ccw, reversed, flat,   0,      30,    true,  true,  false, ortho, flipTop},
    {"2 3 4 flip the others", {k('2'), k('3'), k('4')},                 back,  ccw, reversed, flat,   0,      30,    true,  true,  false, ortho, flipBottom | flipFront | flipRight},
    {"4 twice unflips",      {k('4'), k('3'), k('4')},                  back,  ccw, reversed, flat,   0,      30,    true,  true,  false, ortho, flipFront},
    {"r clears the flips",   {k('1'), k('4'), k('r')},                  back,  ccw, reversed, flat,   0,      30,    true,  true,  false},
    {"other keys do nothing", {k('y'), k('C'), k('5'), k('0'), k('\t')},        back,  ccw, reversed, flat,   0,      30,    true,  true,  false},
};
// clang-format on

class ExplorerKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ExplorerKeys, ChangeExactlyWhatTheyShould)
{
    const KeyCase& c = GetParam();
    Explorer e;
    e.start(0, true, 0);
    for (const Input& in : c.inputs) {
        if (in.isArrow) {
            e.arrow(in.arrow, 0);
        } else {
            e.key(in.key, 0);
        }
    }
    EXPECT_EQ(e.settings.culling, c.culling);
    EXPECT_EQ(e.settings.frontFace, c.frontFace);
    EXPECT_EQ(e.settings.depth, c.depth);
    EXPECT_EQ(e.settings.shading, c.shading);
    EXPECT_EQ(e.settings.projection, c.projection);
    EXPECT_EQ(e.settings.flip, c.flip);
    EXPECT_EQ(e.angle(), c.angle);
    EXPECT_EQ(e.rate, c.rate);
    EXPECT_EQ(e.paused, c.paused);
    EXPECT_EQ(e.overlay, c.overlay);
    EXPECT_EQ(e.quit, c.quit);
}

INSTANTIATE_TEST_SUITE_P(Table, ExplorerKeys, ::testing::ValuesIn(keyCases), [](const auto& info) {
    std::string name = info.param.what;
    for (char& ch : name) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
});

TEST(ExplorerTest, TheStartAngleIsAnyFiniteNumberReducedToWholeQuarterDegrees)
{
    const double cases[][2] = {{30, 30}, {-90, 270}, {720.3, 0.25}, {1e39, 352}, {359.9, 359.75}};
    for (const auto& c : cases) {
        Explorer e;
        e.start(c[0], true, 0);
        EXPECT_EQ(e.angle(), c[1]) << c[0];
    }
}

TEST(ExplorerTest, ItTurnsByElapsedTimeInWholeQuarterDegreesHoweverOftenItIsAsked)
{
    Explorer rarely, often;
    rarely.start(0, false, 0);
    often.start(0, false, 0);
    for (int ms = 0; ms <= 2000; ++ms) {
        often.advance(ms); // a frame every millisecond
    }
    rarely.advance(2000); // one frame
    EXPECT_EQ(often.angle(), 60);
    EXPECT_EQ(rarely.angle(), 60);
    // 30 degrees a second is a step every 8.33 ms: 8 ms is not yet one.
    Explorer e;
    e.start(0, false, 1000);
    e.advance(1008);
    EXPECT_EQ(e.angle(), 0);
    e.advance(1009);
    EXPECT_EQ(e.angle(), 0.25);
    EXPECT_NEAR(e.msToNextStep(1009), 16.67 - 9, 0.01);
    // A long run wraps and never drifts: 1000 s at 480 degrees a second.
    Explorer fast;
    fast.start(0, false, 0);
    for (int i = 0; i < 4; ++i) {
        fast.key('+', 0);
    }
    fast.advance(1e6 + 0.5);
    EXPECT_EQ(fast.angle(), 120); // 480000 degrees: 1333 turns and 120 degrees
}

TEST(ExplorerTest, PausedItStaysAndNeedsNoRedraw)
{
    Explorer e;
    e.start(10, false, 0);
    e.advance(1000);
    EXPECT_EQ(e.angle(), 40);
    e.key(' ', 1000);
    e.advance(50000);
    EXPECT_EQ(e.angle(), 40);
    EXPECT_LT(e.msToNextStep(50000), 0);
    e.key(' ', 50000); // resumes from where it stood
    e.advance(51000);
    EXPECT_EQ(e.angle(), 70);
    // A rate change takes effect from that moment on.
    e.key('+', 51000);
    e.advance(52000);
    EXPECT_EQ(e.angle(), 130);
}

TEST(ExplorerTest, DraggingTurnsTheViewAndResetBringsItBack)
{
    Explorer e;
    e.start(0, true, 0);
    e.drag(40, -20);
    EXPECT_EQ(e.viewYaw, 20);
    EXPECT_EQ(e.viewPitch, -10);
    e.drag(0, 1000);
    EXPECT_EQ(e.viewPitch, 90);
    e.key('r', 0);
    EXPECT_EQ(e.viewYaw, 0);
    EXPECT_EQ(e.viewPitch, 0);
}

// A click picks a pixel: its account in the overlay, under the status, a
// line for each fragment; a click outside the window, or k, clears it; z
// switches the depth view, and the status says so.
TEST(ExplorerTest, AClickPicksAPixelAndTheOverlayListsItsAccount)
{
    Explorer e;
    e.start(30, true, 0);
    e.settings.culling = Culling::None;
    EXPECT_FALSE(e.key('k', 0)) << "k with nothing picked changes nothing";
    e.click(200, 120, 400, 400);
    ASSERT_TRUE(e.picked());
    const FrameGeometry g = frameGeometry(e.frame(400, 400));
    const std::vector<std::string> lines = e.pickLines(g);
    EXPECT_EQ(lines, pixelSentences(pixel::account(g, 200, 120), g));
    ASSERT_EQ(lines.size(), 4u) << "the pixel, the top face, the front face, the end";
    EXPECT_EQ(lines[0], "Pixel (200, 120):");
    EXPECT_EQ(lines[1].rfind("1. top face (blue): drawn, its front side faces you; depth 0.44", 0), 0u) << lines[1];
    EXPECT_NE(lines[2].find("is not less, so it fails and the pixel stays blue."), std::string::npos) << lines[2];
    // In the overlay, right under the status lines, first line in the hint's tone.
    const std::vector<OverlayLine> overlay = e.overlayLayout(400, 400, g);
    const auto first = std::find_if(overlay.begin(), overlay.end(),
                                    [](const OverlayLine& l) { return l.text == "Pixel (200, 120):"; });
    ASSERT_NE(first, overlay.end());
    EXPECT_EQ(first->tone, OverlayLine::Tone::Hint);
    EXPECT_EQ(first->y, 400 - 18 - overlayLineHeight * 4) << "not under the four status lines";
    // A window made smaller than the pick: nothing to say of it.
    EXPECT_TRUE(e.pickLines(frameGeometry(e.frame(150, 100))).empty());
    // Outside the window: cleared; picked again, k clears it.
    for (const auto& [x, y] : {std::pair{400, 10}, std::pair{-1, 10}, std::pair{10, 400}}) {
        e.click(200, 120, 400, 400);
        e.click(x, y, 400, 400);
        EXPECT_FALSE(e.picked()) << x << ", " << y;
    }
    e.click(5, 5, 400, 400);
    EXPECT_TRUE(e.key('k', 0));
    EXPECT_FALSE(e.picked());
    EXPECT_TRUE(e.pickLines(g).empty());

    EXPECT_TRUE(e.key('z', 0));
    EXPECT_TRUE(e.depthView);
    EXPECT_NE(e.statusLines(g)[0].find("z depth view"), std::string::npos) << e.statusLines(g)[0];
    EXPECT_TRUE(e.key('z', 0));
    EXPECT_FALSE(e.depthView);
}

TEST(ExplorerTest, TheHintFollowsTheSettings)
{
    struct Case {
        const char* keys;
        const char* hint;
    };
    const Case cases[] = {
        {"", "the demo"},
        {"cc", "culling off"},
        {"c", "culling front"},
        {"f", "front face cw"},
        {"cf", "the demo again"},
        {"d", "usual depth"},
        {"dd", "depth off"},
        {"s", "smooth shading"},
        {"p", "perspective: v shows where the view-direction test fails"},
        {"v", "ortho: the view-direction test is always right here"},
        {"4", "the right face is wound the other way: culling now shows its outer side"},
        {"14", "the top and right faces are wound the other way: culling now shows their outer sides"},
        {"134", "the top, front and right faces are wound the other way"},
        {"c4", "the right face is wound the other way round"},
        {"e", "nothing is hidden here"},
        {"ec", "nothing is hidden here"},
        {"eccd", "dotted: what lost at the depth test"},
        {"eccdd", "dotted: what was drawn over by something drawn later"},
    };
    for (const Case& c : cases) {
        Explorer e;
        e.start(0, true, 0);
        for (const char* key = c.keys; *key; ++key) {
            e.key(static_cast<unsigned char>(*key), 0);
        }
        EXPECT_NE(e.hint().find(c.hint), std::string::npos) << "keys '" << c.keys << "': " << e.hint();
    }
}

// n, w, o and v switch their layers, each on its own.
// b colours the faces by their sides and back; r brings the faces' own
// colours back; the hint says which colour is which side.
TEST(ExplorerTest, BColoursTheFacesByTheirSides)
{
    Explorer e;
    e.start(30, true, 0);
    e.key('b', 0);
    EXPECT_EQ(e.settings.colour, ColourBy::Sides);
    EXPECT_EQ(e.frame(400, 400).settings.colour, ColourBy::Sides);
    EXPECT_EQ(e.hint(), "b: front sides blue, back sides vermillion");
    e.key('b', 0);
    EXPECT_EQ(e.settings.colour, ColourBy::Faces);
    e.key('b', 0);
    e.key('r', 0);
    EXPECT_EQ(e.settings.colour, ColourBy::Faces);
    EXPECT_NE(e.helpLines()[1].find("b sides"), std::string::npos) << e.helpLines()[1];
}

// i mirrors the box and u switches the rule; the hint and the status line
// say which, and r puts both back.
TEST(ExplorerTest, IMirrorsTheBoxAndUSwitchesTheMirrorRule)
{
    Explorer e;
    e.start(30, true, 0);
    EXPECT_EQ(e.statusLines()[0].find("mirror"), std::string::npos) << e.statusLines()[0];
    e.key('i', 0);
    EXPECT_EQ(e.frame(400, 400).settings.mirror, Mirror::X);
    EXPECT_EQ(e.hint(), "mirrored: faces run the other way round, so the front face does");
    EXPECT_NE(e.statusLines()[0].find("i mirror x, u gltf"), std::string::npos) << e.statusLines()[0];
    e.key('u', 0);
    EXPECT_EQ(e.frame(400, 400).settings.mirrorRule, MirrorRule::Ignore);
    EXPECT_EQ(e.hint(), "mirrored, rule ignored: faces run the other way; culling too");
    EXPECT_NE(e.statusLines()[0].find("i mirror x, u ignore"), std::string::npos) << e.statusLines()[0];
    e.key('i', 0);
    EXPECT_EQ(e.settings.mirror, Mirror::None);
    EXPECT_NE(e.statusLines()[0].find("i mirror none, u ignore"), std::string::npos) << e.statusLines()[0];
    e.key('i', 0);
    e.key('r', 0);
    EXPECT_EQ(e.settings, Settings());
    EXPECT_NE(e.helpLines()[2].find("i mirror"), std::string::npos) << e.helpLines()[2];
}

TEST(ExplorerTest, TheLayerKeysSwitchTheirLayers)
{
    const std::pair<const char*, unsigned> cases[] = {
        {"n", layerNormals},
        {"nw", layerNormals | layerWinding},
        {"o", layerOutside},
        {"v", layerViewTest},
        {"vv", 0},
        {"nwov", layerNormals | layerWinding | layerOutside | layerViewTest},
        {"nwovn", layerWinding | layerOutside | layerViewTest},
        {"e", layerHidden},
        {"ee", 0},
        {"x", layerWoundWrong},
        {"xex", layerHidden},
    };
    for (const auto& [keys, layers] : cases) {
        Explorer e;
        e.start(0, true, 0);
        for (const char* key = keys; *key; ++key) {
            EXPECT_TRUE(e.key(static_cast<unsigned char>(*key), 0)) << "key " << *key;
        }
        EXPECT_EQ(e.layers, layers) << "keys '" << keys << "'";
    }
}

// With the view-direction test's layer on, the hint says where that test
// goes wrong at the angle shown: in perspective at 40 degrees the bottom
// face is drawn (the eye is on its inner side) but its normal points away
// along the view; at 90 degrees the two tests agree.
TEST(ExplorerTest, WithTheViewTestOrHiddenLayerTheHintSaysWhatItShows)
{
    const struct {
        double angle;
        const char* keys;
        const char* hint;
    } cases[] = {
        {40, "v", "ortho: the view-direction test is always right here"},
        {40, "pv", "the view-direction test would wrongly cull the bottom face here"},
        {90, "pv", "view-direction test: right at this angle"},
        {40, "pvc", "the view-direction test would wrongly keep the bottom face here"},
        // At 90 degrees the top rim's near edge runs behind the bottom face.
        {90, "e", "dotted: what lost at the depth test"},
        {90, "ed", "nothing is hidden here"},
    };
    for (const auto& c : cases) {
        Explorer e;
        e.start(c.angle, true, 0);
        for (const char* key = c.keys; *key; ++key) {
            e.key(static_cast<unsigned char>(*key), 0);
        }
        EXPECT_EQ(e.hint().rfind(c.hint, 0), 0u) << c.angle << " deg, keys '" << c.keys << "': " << e.hint();
    }
}

} // namespace

namespace {

// The overlay's last top line names the faces drawn and culled.
TEST(ExplorerTest, TheOverlayNamesTheFacesDrawnAndCulled)
{
    const std::pair<double, const char*> cases[] = {
        {0, "drawn: top    culled: bottom, front"},
        {30, "drawn: top, right    culled: bottom, front"},
        {150, "drawn: bottom, front, right    culled: top"},
    };
    for (const auto& [angle, line] : cases) {
        Explorer e;
        e.start(angle, true, 0);
        EXPECT_EQ(e.statusLines().back(), line) << angle << " deg";
    }
    Explorer e;
    e.start(30, true, 0);
    e.key('c', 0);
    e.key('c', 0);
    EXPECT_EQ(e.statusLines().back(), "drawn: top, bottom, front, right    culled: none");
}

// m goes through the models and back to the box; the overlay names the
// model shown, counts its faces and the faces wound wrong.
TEST(ExplorerTest, MGoesThroughTheModelsAndBackToTheBox)
{
    const std::string open = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n";
    const std::string turned = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nf 1 2 3\nf 1 4 3\nf 4 3 5\n";
    mesh::Mesh first, second;
    std::vector<std::string> report;
    ASSERT_TRUE(mesh::read(open, "square", "square.obj", {}, &first, &report));
    ASSERT_TRUE(mesh::read(turned, "turned", "turned.obj", {}, &second, &report));
    EXPECT_EQ(first.woundWrong, 0u);
    EXPECT_EQ(second.woundWrong, 1u) << "of three faces in a row, the middle one against both";

    Explorer e;
    e.start(30, true, 0);
    EXPECT_FALSE(e.key('m', 0)) << "without models, m changes nothing";
    EXPECT_EQ(e.helpLines().back().find("m model"), std::string::npos);
    e.models = {&first, &second};
    EXPECT_NE(e.helpLines().back().find("m model"), std::string::npos);
    const char* expected[] = {"model square.obj: 2 faces, ", "model turned.obj: 3 faces, ", "drawn: "};
    const mesh::Mesh* shown[] = {&first, &second, nullptr};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(e.key('m', 0));
        EXPECT_EQ(e.model(), shown[i % 3]) << "after " << i + 1 << " presses";
        EXPECT_EQ(e.frame(400, 400).model, shown[i % 3]);
        EXPECT_EQ(e.statusLines().back().rfind(expected[i % 3], 0), 0u) << e.statusLines().back();
    }
    e.key('m', 0);
    e.key('m', 0);
    EXPECT_NE(e.statusLines().back().find(" culled, 1 wound wrong"), std::string::npos) << e.statusLines().back();

    // x: the faces wound wrong, by the lines of the file; then the box's
    // layers over the model, but for the hidden parts, which show the box.
    EXPECT_NE(e.helpLines().back().find("n w o v e x layers"), std::string::npos) << e.helpLines().back();
    // At 30 degrees the two faces that agree show their front sides; the
    // middle one shows its back side, and back culling removes it.
    EXPECT_EQ(e.hint(), "2 front and 0 back sides shown; x marks 1 face wound wrong");
    e.key('x', 0);
    EXPECT_EQ(e.hint(), "x: 1 face wound wrong (line 7), 1 culled now");
    e.key('c', 0); // culling front: the face that shows its back side is kept now
    EXPECT_EQ(e.hint(), "x: 1 face wound wrong (line 7), 0 culled now");
    e.key('x', 0);
    e.key('c', 0); // culling none, then back to the demo's
    e.key('c', 0);
    const struct {
        char key;
        const char* hint;
    } layers[] = {
        {'n', "n: each face's front normal; culled faces dashed"},
        {'o', "o: the model from outside, drawn faces filled, culled ones outlined"},
        {'w', "w: corners numbered in the order written; the arrow turns the way they run"},
        {'e', "e shows the box only: the hidden parts are worked out for its convex shape"},
        {'v', "ortho: the view-direction test is always right here"},
    };
    // Each layer's key, added to those before: the later ones name themselves.
    for (const auto& l : layers) {
        e.key(static_cast<unsigned char>(l.key), 0);
        EXPECT_EQ(e.hint(), l.hint) << "after " << l.key;
    }
}

// A cube wound inward as a whole: its six faces are to be turned, and none
// is wound against its neighbours. Seen from outside at 30 degrees, three
// of its faces are near, showing their back sides (culled), and the far
// three show their front sides through them.
TEST(ExplorerTest, ACubeWoundInwardAsAWholeIsCountedSoInTheOverlayAndTheHints)
{
    const std::string cube = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                             "f 2 3 4 1\nf 8 7 6 5\nf 5 6 2 1\nf 3 7 8 4\nf 4 8 5 1\nf 6 7 3 2\n";
    mesh::Mesh inward;
    std::vector<std::string> report;
    ASSERT_TRUE(mesh::read(cube, "inward", "inward.obj", {}, &inward, &report));
    Explorer e;
    e.start(30, true, 0);
    e.models = {&inward};
    e.key('m', 0);
    EXPECT_EQ(e.statusLines().back(), "model inward.obj: 6 faces, 3 drawn, 3 culled, 6 wound inward");
    EXPECT_EQ(e.hint(), "3 front and 0 back sides shown; x marks 6 faces wound inward as a whole");
    e.key('x', 0);
    EXPECT_EQ(e.hint(), "x: 6 faces wound inward as a whole (lines 9, 10, 11, ...), 3 culled now");

    // A binary STL file has no lines: its facets by their numbers.
    // (No stored normals; the second facet turned.)
    const std::string binary =
        binaryStl(std::string(80, ' '),
                  {{{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, 0}, {{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 0}}, 2);
    const formats::Model read = formats::read(binary, "square.stl", {});
    ASSERT_TRUE(read.model.ok);
    const mesh::Mesh square = formats::toMesh(read, formats::analyse(read), "square.stl");
    ASSERT_EQ(square.woundWrong, 1u);
    e.models = {&square};
    e.key('m', 0);
    e.key('m', 0);
    ASSERT_EQ(e.model(), &square);
    EXPECT_EQ(e.hint().rfind("x: 1 face wound wrong (facet ", 0), 0u) << e.hint();
}

// Text as the overlay's font can show it: Latin-1 glyphs for UTF-8 up to
// U+00FF, '?' for anything else.
TEST(ExplorerTest, TheOverlaysTextIsWhatItsFontCanShow)
{
    const std::pair<const char*, const char*> cases[] = {
        {"model cube.obj: 6 faces", "model cube.obj: 6 faces"},
        {"mod\xc3\xa8le \xc3\xa0 voir.obj", "mod\xe8le \xe0 voir.obj"}, // e grave, a grave
        {"\xc2\xa0\xc3\xbf", "\xa0\xff"},                               // U+00A0 and U+00FF: the font's own
        {"a\tb\nc\x7f", "a?b?c?"},                                      // control characters
        {"\xe2\x82\xac"
         "5",
         "?5"},                                 // the euro sign: no glyph
        {"\xf0\x9f\x99\x82!", "?!"},            // past the first plane
        {"\xc2\x85", "?"},                      // U+0085, a control character
        {"\xc0\xaf\xed\xa0\x80\xff", "??????"}, // overlong, surrogate, not UTF-8
        {"tail\xc3", "tail?"},                  // cut short
    };
    for (const auto& [utf8, shown] : cases) {
        EXPECT_EQ(inOverlayFont(utf8), shown) << utf8;
    }
    EXPECT_EQ(overlayTextWidth("model"), 9 + 7 + 7 + 7 + 3);
    EXPECT_EQ(overlayTextWidth(""), 0);
}

// In every window the explorer allows, from 1 x 1 to 8192 x 8192, under
// every layer's hint, for the box and for models (a long name, a name in
// UTF-8, faces wound wrong and inward), each line of the overlay fits
// between the margins, no two overlap, and all lie inside the window. From
// 400 x 400 up nothing is left out: every word of every line is there.
TEST(ExplorerTest, TheOverlayFitsTheWindowAtEverySizeTheExplorerAllows)
{
    const std::string turned = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nf 1 2 3\nf 1 4 3\nf 4 3 5\n";
    const std::string cube = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                             "f 2 3 4 1\nf 8 7 6 5\nf 5 6 2 1\nf 3 7 8 4\nf 4 8 5 1\nf 6 7 3 2\n";
    mesh::Mesh long1, utf8, inward;
    std::vector<std::string> report;
    ASSERT_TRUE(mesh::read(turned, "m", "my-first-torus-exported-from-the-modeller-v2-final.obj", {}, &long1, &report));
    ASSERT_TRUE(mesh::read(turned, "m", "mod\xc3\xa8le-\xe2\x82\xac-tr\xc3\xa8s-long.obj", {}, &utf8, &report));
    ASSERT_TRUE(mesh::read(cube, "m", "inward.obj", {}, &inward, &report));
    // Keys from a paused start at 30 degrees, then models in turn (m).
    const char* keyings[] = {"",   "n",   "w",  "o",  "pv",   "e",     "pve",   "b",    "ccb",  "cc",
                             "fd", "dd",  "s",  "13", "1234", "+++++", "pnwov", "m",    "mx",   "mw",
                             "mn", "mpv", "me", "mo", "mmx",  "mmw",   "mmm",   "mmmx", "mmmpv"};
    const int sides[] = {1, 2, 20, 27, 28, 40, 100, 250, 399, 400, 401, 640, 8192};
    long laidOut = 0, wrapped = 0;
    for (const char* keys : keyings) {
        Explorer e;
        e.start(30, true, 0);
        e.models = {&long1, &utf8, &inward};
        for (const char* k = keys; *k; ++k) {
            e.key(static_cast<unsigned char>(*k), 0);
        }
        std::string words;
        for (const std::vector<std::string>& block : {e.statusLines(), e.helpLines()}) {
            for (const std::string& line : block) {
                words += inOverlayFont(line);
            }
        }
        words.erase(std::remove(words.begin(), words.end(), ' '), words.end());
        for (const int width : sides) {
            for (const int height : sides) {
                const std::vector<OverlayLine> lines = e.overlayLayout(width, height);
                const std::string where =
                    std::string("keys '") + keys + "' in " + std::to_string(width) + " x " + std::to_string(height);
                std::vector<int> baselines;
                std::string shown;
                for (const OverlayLine& l : lines) {
                    EXPECT_EQ(l.x, overlayMargin) << where;
                    EXPECT_LE(l.x + overlayTextWidth(l.text), width - overlayMargin) << where << ": " << l.text;
                    EXPECT_GE(l.y, overlayMargin) << where << ": " << l.text;
                    EXPECT_LE(l.y, height - 18) << where << ": " << l.text;
                    EXPECT_FALSE(l.text.empty()) << where;
                    baselines.push_back(l.y);
                    shown += l.text;
                }
                std::sort(baselines.begin(), baselines.end());
                for (std::size_t i = 1; i < baselines.size(); ++i) {
                    EXPECT_GE(baselines[i] - baselines[i - 1], overlayLineHeight) << where;
                }
                if (width >= 400 && height >= 400) {
                    shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
                    EXPECT_EQ(shown, words) << where;
                }
                if (width == 400 && height == 400) {
                    wrapped += static_cast<long>(lines.size()) - 7;
                }
                laidOut += lines.empty() ? 0 : 1;
            }
        }
    }
    EXPECT_GT(wrapped, 10) << "no line was long enough to wrap at 400 x 400";
    EXPECT_GT(laidOut, 1000);
}

TEST(ExplorerTest, GSwitchesTheRendererAndTheOverlayNamesItAndRKeepsIt)
{
    struct Case {
        const char* keys;
        Renderer renderer;
        const char* named;
    };
    const Case cases[] = {
        {"", Renderer::Fixed, "g renderer fixed"},
        {"g", Renderer::Shader, "g renderer shader"},
        {"gg", Renderer::Fixed, "g renderer fixed"},
        {"gcr", Renderer::Shader, "g renderer shader"},
    };
    for (const Case& c : cases) {
        Explorer e;
        e.start(30, true, 0);
        for (const char* key = c.keys; *key; ++key) {
            EXPECT_TRUE(e.key(static_cast<unsigned char>(*key), 0)) << "key " << *key;
        }
        EXPECT_EQ(e.renderer, c.renderer) << "keys '" << c.keys << "'";
        EXPECT_NE(e.statusLines().front().find(c.named), std::string::npos)
            << "keys '" << c.keys << "': " << e.statusLines().front();
    }
}

} // namespace
