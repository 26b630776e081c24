// The one place that names GLUT's header: every file that calls GLUT
// includes this one. freeglut (Linux, and Windows with MinGW) installs
// <GL/freeglut.h>, which adds its extensions (glutExit, context versions and
// profiles) to the classic <GL/glut.h>; Apple's GLUT framework has only the
// classic calls, as <GLUT/glut.h>.
#ifndef QUELVOR_GLUT_HEADER_H
#define QUELVOR_GLUT_HEADER_H

#if defined(__APPLE__)
#include <GLUT/glut.h>
#else
#include <GL/freeglut.h>
#endif

#endif
