// An RGB picture as OpenGL reads it back (row 0 at the bottom), and PNG output.
#ifndef QUELVOR_IMAGE_H
#define QUELVOR_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // 3 bytes a pixel, bottom row first

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0) {}

    std::uint8_t* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Writes the image as an 8-bit RGB PNG, top row first as image viewers
// expect. The file appears whole or not at all: it is written beside the
// target under a temporary name and renamed into place. A description, if
// given, goes into a tEXt chunk with the keyword "Description". On failure
// returns false and puts a one-line reason in *error.
bool writePng(const Image& image, const std::string& path, std::string* error, const std::string& description = "");

// The text of a PNG's tEXt chunk with this keyword ("Description"); false
// when the file has none (or cannot be read).
bool readPngText(const std::string& path, const std::string& key, std::string* value);

// Reads an 8-bit RGB or RGBA PNG (alpha dropped) into bottom-row-first order.
bool readPng(const std::string& path, Image* image, std::string* error);

#endif
