/*
 * Decodes a PNG through libpng's simplified API: the begin call supplies the size, which sizes the
 * buffer that the finish call fills.
 */
#include "tools/pngscale/pngread.h"

#include <png.h>

bool readpngimage(const std::string& path, Image& image, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": cannot be read as PNG: " + png.message;
        return false;
    }
    png.format = PNG_FORMAT_BGRA; // little-endian words read as 0xAARRGGBB
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.xrgb.assign(static_cast<size_t>(png.width) * png.height, 0);
    if (!png_image_finish_read(&png, nullptr, image.xrgb.data(), 0, nullptr)) {
        // image has already been resized here, so its contents count only after a true return.
        error = path + ": cannot be read as PNG: " + png.message;
        png_image_free(&png);
        return false;
    }
    // Drops alpha without blending, so transparent pixels keep their stored colour.
    for (uint32_t& pixel : image.xrgb)
        pixel &= 0xFFFFFF;
    return true;
}
