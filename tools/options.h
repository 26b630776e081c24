// Reading the command-line values the tools share: numbers, angles, sizes
// and the drawing settings.
#ifndef QUELVOR_OPTIONS_H
#define QUELVOR_OPTIONS_H

#include <string>

#include "settings.h"

// A whole finite number and nothing else ("90", "-1e3"); false otherwise.
bool parseNumber(const std::string& text, double* value);

// Any finite angle in degrees reduced to [0, 360), exactly: fmod is exact in
// double precision, so 1e39 and 1e39 - 360k draw the same frame.
double reduceAngle(double degrees);

// "WxH" with each side from 1 to maxSide.
bool parseSize(const std::string& text, int maxSide, int* width, int* height);

// The option names of the settings, and the one-line refusal for a bad value:
//   "--culling 'sideways' is not one of back|front|none"
// Returns true when `flag` names a setting (then *why is "" or the refusal).
bool parseSettingOption(const std::string& flag, const std::string& value, Settings* settings, std::string* why);

// The settings' lines for --help.
extern const char settingsUsage[];

#endif
