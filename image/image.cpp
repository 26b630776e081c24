/*
 * Stores Image pictures as PNG files and reads them back through libpng, reversing the row order
 * both ways. writePng has encode fill a temporary file and then renames it; readPng uses libpng's
 * simplified interface, which reports failure by return value. encode and readPngText use the
 * older interface, where an error jumps back to the setjmp point, so each frees its libpng
 * structures there.
 */
#include "image.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// unique_ptr calls this only for a non-null pointer, so a failed fopen needs no special case.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool encode(const Image& image, std::FILE* out, const std::string& description)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Has to be set before the libpng calls below: an error in one of them returns here, and
    // without a jump target libpng would abort the process.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The picture in words, for whoever cannot see it: PNG's own keyword.
    char key[] = "Description";
    std::string text = description;
    png_text chunk{};
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = key;
    chunk.text = text.data();
    chunk.text_length = text.size();
    if (!description.empty()) {
        png_set_text(png, info, &chunk, 1);
    }
    png_write_info(png, info);
    // libpng takes the top row first, which is the last one in memory: for a height of 2, row 1
    // and then row 0.
    for (int y = image.height - 1; y >= 0; --y) {
        png_write_row(png, image.at(0, y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const Image& image, const std::string& path, std::string* error, const std::string& description)
{
    // In the same directory as the target, so the rename stays within one file system and replaces
    // an old file in one step.
    const std::string temporary = path + ".part";
    File out(std::fopen(temporary.c_str(), "wb"));
    if (!out) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool encoded = encode(image, out.get(), description);
    // Flushing here brings out a failure such as a full disk while the old target is still
    // untouched.
    const bool flushed = std::fflush(out.get()) == 0 && !std::ferror(out.get());
    // Kept because closing the file may change errno before the message is built.
    const int savedErrno = errno;
    out.reset();
    if (!encoded || !flushed) {
        std::remove(temporary.c_str());
        *error = "cannot write " + path + ": " + (encoded ? std::strerror(savedErrno) : "PNG encoding failed");
        return false;
    }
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
    std::memset(&decoded, 0, sizeof decoded);
    decoded.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&decoded, path.c_str())) {
        *error = "cannot read " + path + ": " + decoded.message;
        return false;
    }
    decoded.format = PNG_FORMAT_RGB;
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

bool readPngText(const std::string& path, const std::string& key, std::string* value)
{
    File in(std::fopen(path.c_str(), "rb"));
    png_structp png = in ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failed open leaves `png` and `info` null too, so this one test covers all three steps.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, in.get());
    // Reads up to the image data, so a text chunk placed after the pixels is not found. encode
    // writes its description ahead of them.
    png_read_info(png, info);
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        if (key == texts[i].key) {
            *value = std::string(texts[i].text, texts[i].text_length);
            found = true;
        }
    }
    // Frees the texts as well, which is why the value was copied out before; the first chunk with
    // the key wins.
    png_destroy_read_struct(&png, &info, nullptr);
    return found;
}
