// quelvor-explore: the demo's box in a window where a student changes the
// culling, winding, depth and shading settings while it turns, steps it by
// hand, and turns the view with the mouse. See --help for the keys.
//
// It turns by the clock (30 degrees a second by default, in whole quarter
// degrees), not by how often timer ticks arrive, so it looks the same on
// every machine; paused, it draws only when something changes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "explorer.h"
#include "glut_header.h"
#include "options.h"
#include "quelvor.h"
#include "render.h"

namespace {

const char usage[] =
    "usage: quelvor-explore [--size WxH] [--angle DEG] [--paused]\n"
    "  --size WxH    window size in pixels, each side 1..8192 (default 400x400)\n"
    "  --angle DEG   start angle in degrees, any finite number (default 0)\n"
    "  --paused      start paused\n"
    "keys: space pause/resume; Right/Left step 0.25 deg; Up/Down 15 deg; + and - double and halve the rate\n"
    "      c culling back/front/none; f front face ccw/cw; d depth reversed/usual/off; s shading flat/smooth\n"
    "      h hide or show the overlay; r reset; q or Escape quit; drag with the left button to turn the view\n";

Explorer state;
int windowWidth = 400;
int windowHeight = 400;
int timerGeneration = 0; // a timer from before a pause is ignored
int dragX = 0, dragY = 0;
bool dragging = false;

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
    }
}

void onMotion(int x, int y)
{
    if (!dragging) {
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
    double startAngle = 0;
    bool startPaused = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (flag == "--paused") {
            startPaused = true;
            continue;
        }
        if (flag != "--size" && flag != "--angle") {
            refuse("unknown option '" + flag + "' (see --help)");
        }
        if (i + 1 >= argc) {
            refuse(flag + " needs a value");
        }
        const std::string value = argv[++i];
        if (flag == "--size" && !parseSize(value, 8192, &windowWidth, &windowHeight)) {
            refuse("size '" + value + "' is not WxH with both sides from 1 to 8192");
        }
        if (flag == "--angle" && !parseNumber(value, &startAngle)) {
            refuse("angle '" + value + "' is not a finite number");
        }
    }

    // Only the program's name reaches GLUT, as in the demo.
    char programName[] = "quelvor-explore";
    char* glutArgv[] = {programName, nullptr};
    int glutArgc = 1;
    glutInit(&glutArgc, glutArgv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow("Quelvor explorer");
    setRenderState();

    state.start(startAngle, startPaused, now());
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
