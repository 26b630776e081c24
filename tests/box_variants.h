// The box's OBJ file (docs/models/box.obj) rewritten in the forms exporters
// use: as triangles, scaled and moved, with texture and normal indices and
// relative indices, with CRLF endings. Each one must draw the box.
#ifndef QUELVOR_BOX_VARIANTS_H
#define QUELVOR_BOX_VARIANTS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "obj.h"

// A file's text; a failure to read it is the test's.
inline std::string readText(const std::string& path)
{
    std::string text, error;
    EXPECT_TRUE(obj::readFile(path, &text, &error)) << path << ": " << error;
    return text;
}

struct BoxVariant {
    std::string what;
    std::string text;
};

// Rewrites each line of `text` with `change` (which gets the line without
// its ending and appends what it makes of it, endings included).
template <typename Change>
std::string eachLine(const std::string& text, Change change)
{
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        change(line, &out);
    }
    return out;
}

inline std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

inline std::vector<BoxVariant> boxVariants(const std::string& boxObj)
{
    std::vector<BoxVariant> out;
    out.push_back({"quads, as written", boxObj});
    // Each quad (a, b, c, d) as the fan (a, b, c), (a, c, d).
    out.push_back({"triangles", eachLine(boxObj, [](const std::string& line, std::string* to) {
                       const std::vector<std::string> w = wordsOf(line);
                       if (w.size() == 5 && w[0] == "f") {
                           *to +=
                               "f " + w[1] + " " + w[2] + " " + w[3] + "\nf " + w[1] + " " + w[3] + " " + w[4] + "\n";
                       } else {
                           *to += line + "\n";
                       }
                   })});
    // x' = offset + x / 20: a unit cube far from the origin.
    out.push_back({"scaled and moved", eachLine(boxObj, [](const std::string& line, std::string* to) {
                       const std::vector<std::string> w = wordsOf(line);
                       if (w.size() == 4 && w[0] == "v") {
                           const double offset[3] = {3, -7, 100};
                           char text[96];
                           std::snprintf(text, sizeof text, "v %.17g %.17g %.17g\n", offset[0] + std::stod(w[1]) / 20,
                                         offset[1] + std::stod(w[2]) / 20, offset[2] + std::stod(w[3]) / 20);
                           *to += text;
                       } else {
                           *to += line + "\n";
                       }
                   })});
    // Every face corner with a texture and a normal index, the first face's
    // written relative to the end of the vertices (-8 is vertex 1).
    out.push_back({"with vt and vn, relative indices", eachLine(boxObj, [](const std::string& line, std::string* to) {
                       const std::vector<std::string> w = wordsOf(line);
                       if (w.size() >= 4 && w[0] == "f") {
                           const bool first = to->find("\nf ") == std::string::npos;
                           std::string face = "f";
                           for (std::size_t i = 1; i < w.size(); ++i) {
                               face += " " + (first ? std::to_string(std::stoi(w[i]) - 9) + "/-1/-1" : w[i] + "/1/1");
                           }
                           *to += face + "\n";
                       } else if (line.rfind("usemtl top", 0) == 0) {
                           *to += "vt 0.5 0.5\nvn 0 0 1\n" + line + "\n";
                       } else {
                           *to += line + "\n";
                       }
                   })});
    out.push_back({"CRLF", eachLine(boxObj, [](const std::string& line, std::string* to) { *to += line + "\r\n"; })});
    return out;
}

#endif
