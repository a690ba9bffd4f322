// PNG files written with libpng.
#include "platform/codecs/pngfile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {
namespace {

// libpng reports errors by longjmp back to the setjmp in writerows; the message is kept here.
void onpngerror(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message;
    png_longjmp(png, 1);
}
void onpngwarning(png_structp, png_const_charp) {}

// Writes the picture as PNG into an open file; returns "" or what went wrong. No object with a
// destructor is created after setjmp, since a longjmp would skip it.
std::string writerows(FILE* file, const uint32_t* xrgb, int width, int height, int pitchInPixels,
                      std::vector<png_byte>& row) {
    std::string failure;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onpngerror, onpngwarning);
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return failure.empty() ? "out of memory" : failure;
    }
    png_init_io(png, file);
    // Captures are written while a program runs: speed matters more than size.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = xrgb + static_cast<ptrdiff_t>(y) * pitchInPixels;
        for (size_t x = 0; x < size_t(width); ++x) {
            row[3 * x] = static_cast<png_byte>(source[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return "";
}

bool writewhole(const std::string& path, const std::string& partial, const uint32_t* xrgb,
                int width, int height, int pitchInPixels, std::string& error) {
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        error = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    std::string failure = writerows(file, xrgb, width, height, pitchInPixels, row);
    bool ok = failure.empty();
    if (!ok) error = path + ": " + failure;
    if (std::fclose(file) != 0 && ok) {
        error = path + ": cannot be written: " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(partial.c_str(), path.c_str()) != 0) {
        error = path + ": cannot be written: " + std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(partial.c_str());
    return ok;
}

} // namespace

bool writepng(const std::string& path, const uint32_t* xrgb, int width, int height,
              int pitchInPixels, std::string& error) {
    if (!haspicture(path, width, height, pitchInPixels, error)) return false;
    // Written under a temporary name and renamed when complete, so that path never holds half a
    // picture, whatever stops the writing.
    return writewhole(path, path + ".part", xrgb, width, height, pitchInPixels, error);
}

} // namespace host
