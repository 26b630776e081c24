// The one place that names GLUT's header. freeglut (Linux, and Windows with
// MinGW) installs it as <GL/glut.h>; Apple's GLUT framework as <GLUT/glut.h>.
#ifndef QUELVOR_GLUT_HEADER_H
#define QUELVOR_GLUT_HEADER_H

#if defined(__APPLE__)
#include <GLUT/glut.h>
#else
#include <GL/glut.h>
#endif

#endif
