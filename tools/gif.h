// Animated GIF output through giflib, and reading it back.
//
// The palette is chosen from every frame before the first is written: when
// the whole animation has at most 256 colours (the demo's flat frames have a
// handful) it is exact, and each decoded frame equals the frame drawn. With
// more (smooth shading), the 256 most frequent colours are kept exactly, the
// faces' and the background's among them, since they cover by far the most
// pixels, and every other colour is drawn as the nearest kept one.
#ifndef QUELVOR_GIF_H
#define QUELVOR_GIF_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "image.h"

class GifPalette {
public:
    void count(const Image& frame); // every frame, before finish()
    void finish();

    const std::vector<std::uint32_t>& colours() const { return kept_; } // 0xRRGGBB
    bool exact() const { return exact_; }
    std::uint8_t index(const std::uint8_t* rgb) const;

private:
    std::unordered_map<std::uint32_t, std::uint64_t> counts_;
    std::vector<std::uint32_t> kept_;
    std::unordered_map<std::uint32_t, std::uint8_t> indexOf_; // every colour counted
    bool exact_ = true;
};

// 6 s for a whole turn of `frames` frames, in GIF's 10 ms units, at least 20 ms.
int defaultGifDelay(std::size_t frames);

class GifWriter {
public:
    // Opens PATH.part for writing; the file appears under PATH, whole, only
    // when close() succeeds. With changedRectangles each frame after the
    // first stores only the rectangle that differs from the frame before.
    // A comment, if given, is stored once before the first frame.
    static std::unique_ptr<GifWriter> open(const std::string& path, int width, int height, const GifPalette& palette,
                                           int delayMs, bool changedRectangles, std::string* error,
                                           const std::string& comment = "");
    ~GifWriter(); // an unclosed file is removed
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    bool add(const Image& frame, std::string* error);
    bool close(std::string* error);

private:
    GifWriter() = default;
    struct State;
    std::unique_ptr<State> state_;
};

struct DecodedGif {
    int width = 0;
    int height = 0;
    bool loopsForever = false;
    std::vector<int> delaysMs;
    std::vector<Image> frames;      // whole frames, as shown, bottom row first
    std::vector<int> rectangleArea; // pixels stored for each frame
    std::string comment;            // the comment before the first frame, if any
};

// Decodes every frame with giflib and composes it over the one before.
bool readGif(const std::string& path, DecodedGif* out, std::string* error);

#endif
