/*
 * Writes an RGB picture to a PNG file and reads one back. Pictures in memory start with the bottom
 * row and PNG files with the top one, so both directions turn the rows over. Writing goes to a
 * file beside the target, which takes the final name once it is complete. On failure both
 * functions return false with a message in *error.
 */
#include "image.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool encode(const Image& image, std::FILE* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports an error by jumping back here, so this must precede the calls below. png and
    // info are not changed after it, so they still hold good after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = image.height - 1; y >= 0; --y) {
        png_write_row(png, image.at(0, y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const Image& image, const std::string& path, std::string* error)
{
    const std::string temporary = path + ".part";
    File out(std::fopen(temporary.c_str(), "wb"));
    if (!out) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool encoded = encode(image, out.get());
    const bool flushed = std::fflush(out.get()) == 0 && !std::ferror(out.get());
    // Closing and removing the file may change errno, so it is kept for the message.
    const int savedErrno = errno;
    out.reset();
    if (!encoded || !flushed) {
        std::remove(temporary.c_str());
        *error = "cannot write " + path + ": " + (encoded ? std::strerror(savedErrno) : "PNG encoding failed");
        return false;
    }
    // Until this succeeds, a file already at path keeps its old contents.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool readPng(const std::string& path, Image* image, std::string* error)
{
    png_image decoded;
    // libpng's simplified API wants the struct zeroed and its version set before the first call.
    std::memset(&decoded, 0, sizeof decoded);
    decoded.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&decoded, path.c_str())) {
        *error = "cannot read " + path + ": " + decoded.message;
        return false;
    }
    decoded.format = PNG_FORMAT_RGB;
    // Decoding into a local picture leaves *image alone when the read fails.
    Image result(static_cast<int>(decoded.width), static_cast<int>(decoded.height));
    // A negative row stride stores the top row last: bottom row first.
    if (!png_image_finish_read(&decoded, nullptr, result.rgb.data(), -static_cast<png_int_32>(decoded.width * 3),
                               nullptr)) {
        *error = "cannot read " + path + ": " + decoded.message;
        png_image_free(&decoded);
        return false;
    }
    *image = std::move(result);
    return true;
}
