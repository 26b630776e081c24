// Numbers read from text as strtod and strtof read them in the C locale:
// the same text taken (leading white space, a sign, then a decimal number
// with an optional exponent, a hexadecimal one with an optional binary
// exponent, inf, infinity, nan or nan(...), in any case), the same end, and
// the nearest number (ties to even), an infinity beyond the largest and a
// zero below half the least, for any number of digits. Nothing is written
// to errno.
//
// The web page's engine reads its numbers through these (web/strtod.cpp):
// its C library's strtod computes in 128-bit long double, whose software
// arithmetic takes some 8 KB of the page.
#ifndef QUELVOR_TEXT_NUMBER_H
#define QUELVOR_TEXT_NUMBER_H

namespace textnumber {

double toDouble(const char* text, char** end);
float toFloat(const char* text, char** end);

} // namespace textnumber

#endif
