// quelvor-explore: the demo's box in a window where a student changes the
// culling, winding, depth and shading settings while it turns, steps it by
// hand, and turns the view with the mouse. See --help for the keys.
//
// It turns by the clock (30 degrees a second by default, in whole quarter
// degrees), not by how often timer ticks arrive, so it looks the same on
// every machine; paused, it draws only when something changes.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "explorer.h"
#include "fixed_frame.h"
#include "formats.h"
#include "glut_header.h"
#include "mesh.h"
#include "options.h"
#include "render.h"
#include "samples.h"

namespace {

const char usage[] = "usage: quelvor-explore [--size WxH] [--angle DEG] [--paused] [--model FILE] [settings]\n"
                     "The box turns by the clock while the keys and the mouse change how it is drawn.\n"
                     "The same explorer as one web page to open in a browser: " QUELVOR_PAGE_PATH "\n"
                     "once installed (docs/quelvor.html in the source).\n"
                     "\n"
                     "keys:\n"
                     "  space                          pause or resume\n"
                     "  Right, Left                    step 0.25 degrees; Up, Down: 15 degrees\n"
                     "  +, -                           double or halve the turning rate\n"
                     "  c, f, d, s, p                  culling back/front/none; front face ccw/cw;\n"
                     "                                 depth reversed/usual/off; shading flat/smooth;\n"
                     "                                 projection ortho/perspective\n"
                     "  1, 2, 3, 4                     turn the top, bottom, front or right face inside out\n"
                     "  n, w, o, v, e                  the layers: normals, winding, outside view,\n"
                     "                                 the view-direction test's mistakes, what was hidden\n"
                     "  b                              colour each face by the side it shows (front blue,\n"
                     "                                 back vermillion), or by its own colours\n"
                     "  i                              mirror the box (x scaled by -1), or not\n"
                     "  u                              the mirror rule: gltf (the front face reversed while a\n"
                     "                                 mirrored object is drawn) or ignore\n"
                     "  g                              renderer fixed/shader\n"
                     "  h                              hide or show the overlay\n"
                     "  m                              the next model: yours (--model), the samples, the box\n"
                     "  x                              a model's faces quelvor-winding would turn (wound against\n"
                     "                                 their neighbours, or inward as a whole): hatched, and\n"
                     "                                 thick edges where neighbours disagree\n"
                     "  r                              reset; q or Escape: quit\n"
                     "  drag with the left button      turn the view\n"
                     "  click a pixel                  its story in the overlay: every face and line over it\n"
                     "                                 in drawing order, culled or not, its depth and the\n"
                     "                                 depth test's verdict; k clears it (a click outside too)\n"
                     "  z                              the depth buffer as grey (white: cleared) in place of\n"
                     "                                 the picture\n"
                     "\n"
                     "options:\n"
                     "  --angle DEG                    start angle in degrees, any finite number (default 0)\n"
                     "  --paused                       start paused\n"
                     "  --help, --version              print this help or the version, and exit\n";

Explorer state;
int windowWidth = 400;
int windowHeight = 400;
int timerGeneration = 0; // a timer from before a pause is ignored
int dragX = 0, dragY = 0;
bool dragging = false;
// Where the left button went down, and whether it has moved since: a
// button let go where it went down is a click, which picks a pixel.
int pressX = 0, pressY = 0;
bool moved = false;

[[noreturn]] void refuse(const std::string& why)
{
    std::fprintf(stderr, "quelvor-explore: %s\n", why.c_str());
    std::exit(2);
}

double now()
{
    return static_cast<double>(glutGet(GLUT_ELAPSED_TIME));
}

void onTimer(int generation);

// Redraws at the moment the angle next changes, at most about 60 times a
// second; nothing is armed while paused.
void armTimer()
{
    const double wait = state.msToNextStep(now());
    if (wait < 0) {
        return;
    }
    glutTimerFunc(static_cast<unsigned>(wait < 16 ? 16 : wait + 1), onTimer, timerGeneration);
}

void onTimer(int generation)
{
    if (generation != timerGeneration || state.paused) {
        return;
    }
    glutPostRedisplay();
    armTimer();
}

void changed(bool redraw)
{
    if (state.quit) {
        std::exit(0);
    }
    // A new clock for every change: an old timer dies out, a new one runs.
    ++timerGeneration;
    armTimer();
    if (redraw) {
        glutPostRedisplay();
    }
}

void onDisplay()
{
    state.advance(now());
    drawExplorerFrame(state, windowWidth, windowHeight);
    glutSwapBuffers();
}

void onReshape(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    glutPostRedisplay();
}

void onKey(unsigned char key, int /*x*/, int /*y*/)
{
    changed(state.key(key, now()));
}

void onSpecial(int key, int /*x*/, int /*y*/)
{
    const std::pair<int, Arrow> arrows[] = {{GLUT_KEY_RIGHT, Arrow::Right},
                                            {GLUT_KEY_LEFT, Arrow::Left},
                                            {GLUT_KEY_UP, Arrow::Up},
                                            {GLUT_KEY_DOWN, Arrow::Down}};
    for (const auto& [glutKey, arrow] : arrows) {
        if (key == glutKey) {
            changed(state.arrow(arrow, now()));
        }
    }
}

void onMouse(int button, int buttonState, int x, int y)
{
    if (button == GLUT_LEFT_BUTTON) {
        dragging = buttonState == GLUT_DOWN;
        dragX = x;
        dragY = y;
        if (buttonState == GLUT_DOWN) {
            pressX = x;
            pressY = y;
            moved = false;
        } else if (!moved) {
            state.click(x, y, windowWidth, windowHeight);
            glutPostRedisplay();
        }
    }
}

void onMotion(int x, int y)
{
    if (!dragging) {
        return;
    }
    // A hand is never quite still: two pixels of wobble is still a click.
    moved = moved || std::abs(x - pressX) > 2 || std::abs(y - pressY) > 2;
    if (!moved) {
        return;
    }
    state.drag(x - dragX, y - dragY);
    dragX = x;
    dragY = y;
    glutPostRedisplay();
}

} // namespace

int main(int argc, char** argv)
{
    SharedOptions options;
    bool startPaused = false;
    CommandLine args(argc, argv);
    while (args.next()) {
        const std::string flag = args.flag();
        if (args.isHelp()) {
            std::fputs(usage, stdout);
            std::fputs(sharedUsage, stdout);
            return 0;
        }
        if (args.isVersion()) {
            std::printf("quelvor-explore %s\n", programVersion);
            return 0;
        }
        if (flag == "--paused") {
            startPaused = true;
            continue;
        }
        std::string value, why;
        if (!args.value(&value)) {
            refuse(args.missingValue());
        }
        if (!parseSharedOption(flag, value, &options, &why)) {
            refuse("unknown option '" + flag + "' (see --help)");
        }
        if (!why.empty()) {
            refuse(why);
        }
    }
    windowWidth = options.width;
    windowHeight = options.height;
    // A model of the student's own: its findings on the terminal, and no
    // window when it is refused. Then the samples, for m to go through.
    static std::vector<mesh::Mesh> models; // drawn for as long as the window is open
    if (!options.modelPath.empty()) {
        models.emplace_back();
        if (!formats::loadReporting(options.modelPath, &models.back())) {
            return 2;
        }
        state.shownModel = 0;
    }
    for (const samples::Sample& sample : samples::all()) {
        const auto boxMaterials = [](const std::string&) {
            return std::optional<std::string>(samples::boxMaterials());
        };
        std::vector<std::string> findings; // the samples have none: the tests read them
        models.emplace_back();
        if (!mesh::read(samples::toObj(sample.mesh), sample.name, std::string(sample.name) + ".obj", boxMaterials,
                        &models.back(), &findings)) {
            models.pop_back();
        }
    }
    for (const samples::FileSample& sample : samples::otherFormats()) {
        const formats::Model read = formats::read(sample.bytes, sample.file, {});
        if (read.model.ok) {
            models.push_back(formats::toMesh(read, formats::analyse(read), sample.file));
        }
    }
    for (const mesh::Mesh& m : models) {
        state.models.push_back(&m);
    }

    openDemoWindow("quelvor-explore", "Quelvor explorer", windowWidth, windowHeight);
    state.settings = options.settings;
    state.renderer = options.renderer;
    state.layers = options.layers;
    state.start(options.angles.empty() ? 0.0 : options.angles.back(), startPaused, now());
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecial);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    armTimer();
    glutMainLoop();
    return 0;
}
