// Why one pixel shows what it shows: every face and line that covers its
// centre, in the order the frame draws them, culled ones too; for each one
// not culled the depth it brings, what the depth buffer held when it came,
// the depth test's verdict and the colour it writes; and what the pixel
// holds at the end. Read from the frame's geometry (frame_geometry.h): its
// sides, verdicts and depths are the ones the renderers, the layers and the
// words use, and nothing here decides them again.
//
// Coverage follows GL's rules for the pixel's centre: a face covers it when
// the centre lies inside one of the triangles GL splits it into (a fan from
// its first corner); a line when the centre lies within half a pixel of it
// across its major axis, between its ends (the end point itself left out,
// as GL leaves a line's last pixel to the next one). The depth test is GL's
// less-than on a 24-bit buffer cleared to 1: a fragment passes when its depth,
// as the buffer stores it, is less than what the buffer holds.
#ifndef QUELVOR_PIXEL_ACCOUNT_H
#define QUELVOR_PIXEL_ACCOUNT_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_geometry.h"

namespace pixel {

using Rgb8 = std::array<std::uint8_t, 3>;

enum class Test { Pass, Fail, Off };

struct Fragment {
    int draw = 0;      // from 1, in the frame's drawing order
    bool line = false; // a line (a rim, a model's polyline), else a face
    // "top", "top rim"; for a model "face N" or "line N" (each counted from
    // 1 in the file's order), or the face as its format names it ("facet 7",
    // "mesh 0 primitive 1 triangle 5").
    std::string name;
    int fileLine = 0; // a model's: the line of its file it was read from (0: none)
    bool culled = false;
    bool front = true; // the side it shows (a line: always front)
    // Not culled: its window depth at the pixel's centre as the depth test
    // sees it, what the buffer held before it, and the verdict.
    double depth = 0;
    double held = 1;
    Test test = Test::Off;
    Rgb8 rgb{}; // what it writes, or would write
    // Which of the frame's faces (FrameGeometry::faces) it is; -1 for a line.
    int face = -1;
};

struct Account {
    int x = 0, y = 0; // column from the left, row from the top
    std::vector<Fragment> fragments;
    int shownDraw = 0; // the fragment whose colour the pixel keeps; 0: the background
    Rgb8 shown{};
    double depth = 1; // the buffer at the end
};

// The account of the pixel at column x, row y (from the top-left corner, as
// in the PNG the frame is written to) of the frame `g` was made for. The
// pixel must lie inside the frame.
Account account(const FrameGeometry& g, int x, int y);

// The 24-bit depth buffer's value for a depth: what the test compares.
std::uint32_t stored(double depth);

// A colour as an 8-bit framebuffer stores it: scaled by 255 in single
// precision and rounded to the nearest, a tie to the even one, as Mesa
// converts it (0.9f comes to 229.5 and so 230, 0.7f to 178.5 and so 178).
Rgb8 toRgb8(const std::array<float, 3>& colour);

// The accounts as a JSON array, one object per pixel:
// {"x", "y", "fragments": [{"draw", "kind": "face"|"line", "name", "line"
// (a model's, when it has one), "culled", "side": "front"|"back", and when
// not culled "depth", "test": "pass"|"fail"|"off", "rgb"}], "shown":
// {"draw": K or null, "rgb"}}.
std::string toJson(const std::vector<Account>& accounts);

} // namespace pixel

#endif
