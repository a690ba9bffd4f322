// Reads PNG files (captured pictures, reference renderings) as 0xAARRGGBB pixels for the checks.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct PngPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb; // top row first
};

inline bool readpng(const std::string& path, PngPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA; // little-endian words read as 0xAARRGGBB
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.argb.assign(size_t(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, picture.argb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}
