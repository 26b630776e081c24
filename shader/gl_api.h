// The one place that names the shader renderer's GL header: OpenGL ES 3.0
// for the browser (Emscripten maps it to WebGL 2), the desktop's OpenGL
// with its core-profile prototypes elsewhere.
#ifndef QUELVOR_GL_API_H
#define QUELVOR_GL_API_H

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
// highp: a colour such as 0.1 (25.5 of 255) must round the same way in
// every engine, and a half-precision float turns it into 25 where single
// precision gives 26. WebGL 2 has highp in every fragment shader.
#define QUELVOR_GLSL_VERSION "#version 300 es\nprecision highp float;\n"
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#define QUELVOR_GLSL_VERSION "#version 330 core\n"
#endif

#endif
