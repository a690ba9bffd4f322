/*
 * Decodes PNG files with libpng's simplified API into packed 32-bit pixels. readpicture builds on
 * readpng and clears the alpha byte, so countdifferent can compare whole words.
 */
#include "picture.h"

#include <png.h>

#include <algorithm>
#include <utility>

bool readpng(const std::string& path, PngPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA; // little-endian words read as 0xAARRGGBB
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.argb.assign(size_t(image.width) * image.height, 0);
    // A row stride of 0 means tightly packed rows, which matches the width times height words
    // allocated above.
    if (!png_image_finish_read(&image, nullptr, picture.argb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

bool readpicture(const std::string& path, Picture& picture) {
    PngPicture png;
    if (!readpng(path, png)) return false;
    picture.width = png.width;
    picture.height = png.height;
    picture.rgb = std::move(png.argb);
    for (uint32_t& p : picture.rgb)
        p &= 0xFFFFFF;
    return true;
}

long countdifferent(const Picture& a, const Picture& b) {
    // With unequal sizes the larger pixel count is returned: 2 x 2 against 3 x 2 gives 6.
    if (a.width != b.width || a.height != b.height)
        return long(std::max(a.rgb.size(), b.rgb.size()));
    long n = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        n += a.rgb[i] != b.rgb[i];
    return n;
}
