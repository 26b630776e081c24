// The C library's strtod and strtof, for the page's engine, replaced by
// textnumber's (the same text taken, the same nearest number): the
// library's compute in 128-bit long double, whose software arithmetic took
// some 8 KB of the page. Every reader here (OBJ, STL, glTF's JSON) comes to
// these.
#include <cstdlib>

#include "text_number.h"

extern "C" {

double strtod(const char* text, char** end)
{
    return textnumber::toDouble(text, end);
}

float strtof(const char* text, char** end)
{
    return textnumber::toFloat(text, end);
}

// The library's own strtold comes with strtod, and libc++ names it (for
// std::stold, which nothing here calls): the engine stops rather than give
// a long double only a double's precision.
long double strtold(const char*, char**)
{
    std::abort();
}
}
