#include "gif.h"

#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::uint32_t packed(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

long distance2(std::uint32_t a, std::uint32_t b)
{
    long d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const long c = static_cast<long>((a >> shift) & 0xff) - static_cast<long>((b >> shift) & 0xff);
        d += c * c;
    }
    return d;
}

std::string gifError(const char* what, int code)
{
    const char* text = GifErrorString(code);
    return std::string(what) + ": " + (text ? text : "GIF error " + std::to_string(code));
}

} // namespace

void GifPalette::count(const Image& frame)
{
    for (std::size_t i = 0; i + 2 < frame.rgb.size(); i += 3) {
        ++counts_[packed(&frame.rgb[i])];
    }
}

void GifPalette::finish()
{
    std::vector<std::pair<std::uint32_t, std::uint64_t>> byCount(counts_.begin(), counts_.end());
    // Most frequent first; equal counts in colour order, so the choice never
    // depends on the hash table's order.
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    exact_ = byCount.size() <= 256;
    kept_.clear();
    for (std::size_t i = 0; i < byCount.size() && i < 256; ++i) {
        kept_.push_back(byCount[i].first);
    }
    if (kept_.empty()) {
        kept_.push_back(0);
    }
    indexOf_.clear();
    for (const auto& [colour, n] : byCount) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < kept_.size(); ++k) {
            if (distance2(colour, kept_[k]) < distance2(colour, kept_[best])) {
                best = k;
            }
        }
        indexOf_[colour] = static_cast<std::uint8_t>(best);
    }
}

std::uint8_t GifPalette::index(const std::uint8_t* rgb) const
{
    const auto found = indexOf_.find(packed(rgb));
    return found == indexOf_.end() ? 0 : found->second;
}

int defaultGifDelay(std::size_t frames)
{
    const double perFrame = 6000.0 / static_cast<double>(std::max<std::size_t>(frames, 1));
    const int rounded = static_cast<int>(std::lround(perFrame / 10.0)) * 10;
    return std::max(rounded, 20);
}

struct GifWriter::State {
    GifFileType* gif = nullptr;
    std::string path;
    std::string temporary;
    const GifPalette* palette = nullptr;
    int width = 0;
    int height = 0;
    int delayCs = 0;
    bool changedRectangles = true;
    Image previous;
    std::vector<GifPixelType> line;
};

std::unique_ptr<GifWriter> GifWriter::open(const std::string& path, int width, int height, const GifPalette& palette,
                                           int delayMs, bool changedRectangles, std::string* error,
                                           const std::string& comment)
{
    std::unique_ptr<GifWriter> writer(new GifWriter());
    writer->state_ = std::make_unique<State>();
    State& s = *writer->state_;
    s.path = path;
    s.temporary = path + ".part";
    s.palette = &palette;
    s.width = width;
    s.height = height;
    s.delayCs = delayMs / 10;
    s.changedRectangles = changedRectangles;
    s.line.resize(static_cast<std::size_t>(width));

    const int fd = ::open(s.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    int code = 0;
    s.gif = EGifOpenFileHandle(fd, &code); // owns fd from here
    if (!s.gif) {
        ::close(fd);
        std::remove(s.temporary.c_str());
        *error = "cannot write " + path + ": " + gifError("opening", code);
        return nullptr;
    }
    // The colour table's size must be a power of two; spare entries are black.
    int size = 2;
    while (size < static_cast<int>(palette.colours().size())) {
        size *= 2;
    }
    std::vector<GifColorType> entries(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.colours().size(); ++i) {
        const std::uint32_t c = palette.colours()[i];
        entries[i] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                  static_cast<GifByteType>(c)};
    }
    ColorMapObject* map = GifMakeMapObject(size, entries.data());
    EGifSetGifVersion(s.gif, true);
    const bool ok = map && EGifPutScreenDesc(s.gif, width, height, 8, 0, map) == GIF_OK &&
                    // Loop for ever: the application extension browsers know.
                    EGifPutExtensionLeader(s.gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                    EGifPutExtensionBlock(s.gif, 11, "NETSCAPE2.0") == GIF_OK &&
                    EGifPutExtensionBlock(s.gif, 3, "\x01\x00\x00") == GIF_OK &&
                    EGifPutExtensionTrailer(s.gif) == GIF_OK &&
                    (comment.empty() || EGifPutComment(s.gif, comment.c_str()) == GIF_OK);
    GifFreeMapObject(map);
    if (!ok) {
        *error = "cannot write " + path + ": " + gifError("header", s.gif->Error);
        return nullptr; // the destructor closes and removes the file
    }
    return writer;
}

bool GifWriter::add(const Image& frame, std::string* error)
{
    State& s = *state_;
    // The rectangle that differs from the previous frame (all of the first),
    // in image rows (bottom first).
    int x0 = 0, y0 = 0, x1 = s.width - 1, y1 = s.height - 1;
    if (s.changedRectangles && !s.previous.rgb.empty()) {
        x0 = s.width;
        y0 = s.height;
        x1 = -1;
        y1 = -1;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                if (std::memcmp(frame.at(x, y), s.previous.at(x, y), 3) != 0) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
        if (x1 < 0) { // nothing changed: one pixel carries the frame's delay
            x0 = x1 = 0;
            y0 = y1 = 0;
        }
    }
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT; // the next frame draws over this one
    gcb.UserInputFlag = false;
    gcb.DelayTime = s.delayCs;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType control[4];
    EGifGCBToExtension(&gcb, control);
    const int w = x1 - x0 + 1;
    const int h = y1 - y0 + 1;
    // GIF rows run top down: image row y is GIF row height - 1 - y.
    bool ok = EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
              EGifPutImageDesc(s.gif, x0, s.height - 1 - y1, w, h, false, nullptr) == GIF_OK;
    for (int y = y1; ok && y >= y0; --y) {
        for (int x = x0; x <= x1; ++x) {
            s.line[static_cast<std::size_t>(x - x0)] = s.palette->index(frame.at(x, y));
        }
        ok = EGifPutLine(s.gif, s.line.data(), w) == GIF_OK;
    }
    if (!ok) {
        *error = "cannot write " + s.path + ": " + gifError("frame", s.gif->Error);
        return false;
    }
    if (s.changedRectangles) {
        s.previous = frame;
    }
    return true;
}

bool GifWriter::close(std::string* error)
{
    State& s = *state_;
    int code = 0;
    const int closed = EGifCloseFile(s.gif, &code);
    s.gif = nullptr;
    if (closed != GIF_OK) {
        std::remove(s.temporary.c_str());
        *error = "cannot write " + s.path + ": " + gifError("closing", code);
        return false;
    }
    if (std::rename(s.temporary.c_str(), s.path.c_str()) != 0) {
        *error = "cannot write " + s.path + ": " + std::strerror(errno);
        std::remove(s.temporary.c_str());
        return false;
    }
    return true;
}

GifWriter::~GifWriter()
{
    if (state_ && state_->gif) {
        int code = 0;
        EGifCloseFile(state_->gif, &code);
        std::remove(state_->temporary.c_str());
    }
}

bool readGif(const std::string& path, DecodedGif* out, std::string* error)
{
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) {
        *error = path + ": " + gifError("opening", code);
        return false;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        *error = path + ": " + gifError("decoding", gif->Error);
        DGifCloseFile(gif, &code);
        return false;
    }
    *out = DecodedGif();
    out->width = gif->SWidth;
    out->height = gif->SHeight;
    Image canvas(gif->SWidth, gif->SHeight);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& frame = gif->SavedImages[i];
        // The comment before the first frame; a long one goes on in blocks
        // of its own.
        bool inComment = false;
        for (int e = 0; i == 0 && e < frame.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = frame.ExtensionBlocks[e];
            inComment = b.Function == COMMENT_EXT_FUNC_CODE || (inComment && b.Function == CONTINUE_EXT_FUNC_CODE);
            if (inComment) {
                out->comment.append(reinterpret_cast<const char*>(b.Bytes), static_cast<std::size_t>(b.ByteCount));
            }
        }
        for (int e = 0; e + 1 < frame.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = frame.ExtensionBlocks[e];
            const ExtensionBlock& next = frame.ExtensionBlocks[e + 1];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 && next.Bytes[0] == 1) {
                out->loopsForever = next.Bytes[1] == 0 && next.Bytes[2] == 0;
            }
        }
        GraphicsControlBlock gcb{};
        out->delaysMs.push_back(DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK ? gcb.DelayTime * 10 : -1);
        const GifImageDesc& d = frame.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        out->rectangleArea.push_back(d.Width * d.Height);
        for (int row = 0; row < d.Height; ++row) {
            for (int col = 0; col < d.Width; ++col) {
                const int x = d.Left + col;
                const int y = gif->SHeight - 1 - (d.Top + row);
                if (!map || x >= canvas.width || y < 0) {
                    continue;
                }
                const GifByteType k = frame.RasterBits[static_cast<std::size_t>(row) * d.Width + col];
                const GifColorType c = k < map->ColorCount ? map->Colors[k] : GifColorType{0, 0, 0};
                std::uint8_t* p = canvas.at(x, y);
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
            }
        }
        out->frames.push_back(canvas);
    }
    DGifCloseFile(gif, &code);
    return true;
}
