// Preloaded into the real quelvor binary (LD_PRELOAD) to record what it asks
// of GLUT and OpenGL, without changing the program.
//
//   QUELVOR_TRACE=FILE        where to write the trace, one event a line
//   QUELVOR_TRACE_TICKS=N     end the process (status 0) at the first frame
//                             drawn after N timer ticks; 0 = when the event
//                             loop is entered, after reading back the state
//   QUELVOR_TRACE_FRAMES=M    and not before M frames have been drawn
//
// Calls go on to the real libraries; the callbacks are wrapped so that
// reshape, display and timer events show in the trace as GLUT delivers them.
#include "glut_header.h"
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The static initialiser opens the file once, on the first call. If the variable is unset or fopen
// fails, the pointer stays null for the rest of the run and trace drops its events. Mode "w"
// empties a trace left by an earlier run.
std::FILE* traceFile()
{
    static std::FILE* file = [] {
        const char* path = std::getenv("QUELVOR_TRACE");
        return path ? std::fopen(path, "w") : nullptr;
    }();
    return file;
}

void trace(const char* format, ...)
{
    if (!traceFile()) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(traceFile(), format, args);
    va_end(args);
    std::fputc('\n', traceFile());
    // Flushed after each event, so the lines already traced survive if the program crashes or is
    // killed before stdio is closed.
    std::fflush(traceFile());
}

// Unset gives -1, which matches neither the `> 0` test in onDisplay nor the `== 0` test in
// glutMainLoop, so the shim does not end the process. Text that is not a number gives 0 from atol,
// which ends it at the event loop.
long ticksBeforeExit()
{
    const char* n = std::getenv("QUELVOR_TRACE_TICKS");
    return n ? std::atol(n) : -1;
}

long framesBeforeExit()
{
    const char* n = std::getenv("QUELVOR_TRACE_FRAMES");
    return n ? std::atol(n) : 0;
}

// RTLD_NEXT searches the libraries after this one, so a wrapper reaches the real function and not
// itself. F is cast without a check and has to match the real signature.
template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Counts from its own first call, not from process start, so the first time traced is about 0. The
// nanosecond difference may be negative: from 1 s 900000000 ns to 3 s 100000000 ns is 2000 - 800 =
// 1200 ms.
double millisecondsSinceStart()
{
    static timespec start = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return t;
    }();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1e3 + (now.tv_nsec - start.tv_nsec) / 1e6;
}

// The program's own callbacks, stored by the registration wrappers below. GLUT is handed
// onReshape, onDisplay and onTimer, which trace and then call these. programTimer holds the
// callback registered last.
void (*programReshape)(int, int) = nullptr;
void (*programDisplay)() = nullptr;
void (*programTimer)(int) = nullptr;
long ticks = 0;
long frames = 0;

void onReshape(int w, int h)
{
    trace("reshape %d %d", w, h);
    programReshape(w, h);
}

void onDisplay()
{
    ++frames;
    trace("display ticks=%ld", ticks);
    const long limit = ticksBeforeExit();
    programDisplay();
    // Tested after programDisplay, so the calls of the last frame are in the trace before "end".
    // Both limits must be met: with N=3 and M=5, a fourth frame drawn at tick 3 goes on, and the
    // fifth ends the process. Limits of 0 and -1 do not end it here.
    if (limit > 0 && ticks >= limit && frames >= framesBeforeExit()) {
        trace("end");
        std::exit(0);
    }
}

void onTimer(int value)
{
    // Counted before the program's callback runs, so the calls it makes are judged by the new
    // count in glutTimerFunc and glutPostRedisplay.
    ++ticks;
    trace("tick %ld value=%d t=%.3f", ticks, value, millisecondsSinceStart());
    programTimer(value);
}

// Needs a current GL context. glutMainLoop calls it before the real loop starts, so the values are
// what the program's set-up left behind. The query functions are not wrapped here and add no lines
// of their own.
void readBackState()
{
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    GLint depthFunc = 0, cullMode = 0, frontFace = 0, shadeModel = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    GLfloat clearDepth = 0, depthRange[2];
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glGetFloatv(GL_DEPTH_RANGE, depthRange);
    GLint depthBits = 0, doubleBuffer = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffer);
    // For the depth buffer only its presence is printed, because the number of bits differs
    // between drivers.
    trace("state clear=%g,%g,%g,%g depthTest=%d depthFunc=0x%04x clearDepth=%g depthRange=%g,%g cull=%d "
          "cullMode=0x%04x frontFace=0x%04x shadeModel=0x%04x lighting=%d blend=%d texture2d=%d doubleBuffer=%d "
          "depthBits>0=%d",
          clear[0], clear[1], clear[2], clear[3], glIsEnabled(GL_DEPTH_TEST), depthFunc, clearDepth, depthRange[0],
          depthRange[1], glIsEnabled(GL_CULL_FACE), cullMode, frontFace, shadeModel, glIsEnabled(GL_LIGHTING),
          glIsEnabled(GL_BLEND), glIsEnabled(GL_TEXTURE_2D), doubleBuffer, depthBits > 0);
}

} // namespace

extern "C" {

// This and the wrappers below carry the C names of the real functions, so the dynamic linker binds
// the program's calls to them first. The arguments are traced before the call goes on, since the
// real glutInit removes the ones it takes.
void glutInit(int* pargc, char** argv)
{
    char line[512] = "";
    int used = 0;
    // snprintf returns the untruncated length, so one long argument can push `used` past 512. The
    // loop then stops, and as `used` is below 400 whenever the body runs, the size passed stays
    // above 112.
    for (int i = 0; i < *pargc && used < 400; ++i) {
        used += std::snprintf(line + used, sizeof line - used, " [%s]", argv[i]);
    }
    trace("glutInit argc=%d argv=%s", *pargc, line);
    next<void (*)(int*, char**)>("glutInit")(pargc, argv);
}

void glutInitDisplayMode(unsigned int displayMode)
{
    trace("glutInitDisplayMode %u", displayMode);
    next<void (*)(unsigned int)>("glutInitDisplayMode")(displayMode);
}

void glutInitWindowSize(int width, int height)
{
    trace("glutInitWindowSize %d %d", width, height);
    next<void (*)(int, int)>("glutInitWindowSize")(width, height);
}

int glutCreateWindow(const char* title)
{
    trace("glutCreateWindow %s", title);
    return next<int (*)(const char*)>("glutCreateWindow")(title);
}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    trace("glClearColor %g %g %g %g", r, g, b, a);
    next<void (*)(GLclampf, GLclampf, GLclampf, GLclampf)>("glClearColor")(r, g, b, a);
}

void glEnable(GLenum cap)
{
    trace("glEnable 0x%04x", cap);
    next<void (*)(GLenum)>("glEnable")(cap);
}

void glShadeModel(GLenum mode)
{
    trace("glShadeModel 0x%04x", mode);
    next<void (*)(GLenum)>("glShadeModel")(mode);
}

void glCullFace(GLenum mode)
{
    trace("glCullFace 0x%04x", mode);
    next<void (*)(GLenum)>("glCullFace")(mode);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    // onDisplay counts a frame before drawing it, so this records the rotations of frames 1 to 400
    // and those made before the first frame. Nine significant digits are enough to restore a float
    // exactly.
    if (frames <= 400) {
        trace("glRotatef %.9g %g %g %g", angle, x, y, z);
    }
    next<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glRotatef")(angle, x, y, z);
}

void glutReshapeFunc(void (*callback)(int, int))
{
    trace("glutReshapeFunc");
    programReshape = callback;
    // A null callback goes on as null, so GLUT sees the same registration or removal that the
    // program asked for.
    next<void (*)(void (*)(int, int))>("glutReshapeFunc")(callback ? onReshape : nullptr);
}

void glutDisplayFunc(void (*callback)())
{
    trace("glutDisplayFunc");
    programDisplay = callback;
    next<void (*)(void (*)())>("glutDisplayFunc")(callback ? onDisplay : nullptr);
}

void glutTimerFunc(unsigned int time, void (*callback)(int), int value)
{
    // A timer requested during tick 99 is traced and leads to tick 100; one requested during tick
    // 100 is not. glutPostRedisplay uses `<=`, so the redisplay of tick 100 still shows.
    if (ticks < 100) {
        trace("glutTimerFunc %u value=%d t=%.3f", time, value, millisecondsSinceStart());
    }
    programTimer = callback;
    next<void (*)(unsigned int, void (*)(int), int)>("glutTimerFunc")(time, onTimer, value);
}

void glutPostRedisplay()
{
    if (ticks <= 100) {
        trace("glutPostRedisplay");
    }
    next<void (*)()>("glutPostRedisplay")();
}

void glutMainLoop()
{
    trace("glutMainLoop");
    readBackState();
    // Ends before the real loop is entered, so no reshape, display or timer event reaches the
    // trace.
    if (ticksBeforeExit() == 0) {
        trace("end");
        std::exit(0);
    }
    next<void (*)()>("glutMainLoop")();
}

// Registrations the demo must never make: any call shows in the trace.
// (The arguments are parameter and argument lists, which cannot be
// parenthesised.)
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QUELVOR_FORBIDDEN(name, params, args)                                                                          \
    void name params                                                                                                   \
    {                                                                                                                  \
        trace(#name);                                                                                                  \
        next<void(*) params>(#name) args;                                                                              \
    }
// NOLINTEND(bugprone-macro-parentheses)
QUELVOR_FORBIDDEN(glutInitWindowPosition, (int x, int y), (x, y))
QUELVOR_FORBIDDEN(glutKeyboardFunc, (void (*callback)(unsigned char, int, int)), (callback))
QUELVOR_FORBIDDEN(glutKeyboardUpFunc, (void (*callback)(unsigned char, int, int)), (callback))
QUELVOR_FORBIDDEN(glutSpecialFunc, (void (*callback)(int, int, int)), (callback))
QUELVOR_FORBIDDEN(glutSpecialUpFunc, (void (*callback)(int, int, int)), (callback))
QUELVOR_FORBIDDEN(glutMouseFunc, (void (*callback)(int, int, int, int)), (callback))
QUELVOR_FORBIDDEN(glutMotionFunc, (void (*callback)(int, int)), (callback))
QUELVOR_FORBIDDEN(glutPassiveMotionFunc, (void (*callback)(int, int)), (callback))
QUELVOR_FORBIDDEN(glutEntryFunc, (void (*callback)(int)), (callback))
QUELVOR_FORBIDDEN(glutVisibilityFunc, (void (*callback)(int)), (callback))
QUELVOR_FORBIDDEN(glutIdleFunc, (void (*callback)()), (callback))
QUELVOR_FORBIDDEN(glutCloseFunc, (void (*callback)()), (callback))
QUELVOR_FORBIDDEN(glutSetOption, (GLenum option_flag, int value), (option_flag, value))
QUELVOR_FORBIDDEN(glutFullScreen, (), ())
#undef QUELVOR_FORBIDDEN

} // extern "C"
