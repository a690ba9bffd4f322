/*
 * Loads a .bmp file in two passes. The first reads only the leading 34 bytes, so that a wrong
 * signature, an unacceptable size or an unsupported compression is refused before the decoder is
 * called. On each failure the image is left empty and the error holds the path followed by the
 * reason.
 */
#include "platform/host/bmpfile.h"

#include "platform/host/bmpdecode.h"

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

// Little-endian: starting from the last byte, 0x36 0x01 gives 0x0136, or 310.
uint32_t readle(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Compressions read correctly: none, RLE8, RLE4, and bitfields (in an OS/2 2.x header the value
// 3 means Huffman 1D instead).
bool isreadablecompression(const BmpHeader& h) {
    // The 12-byte header has no compression field.
    if (h.infoSize == 12) return true;
    if (h.compression == 3) return h.infoSize != 64;
    return h.compression <= 2;
}

bool peekheader(const std::string& path, BmpHeader& h, std::string& reason) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        reason = "cannot open the file";
        return false;
    }
    uint8_t header[34] = {};
    const size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    // 18 bytes are the 14-byte file header and the info header's size field, which selects the
    // layout below.
    if (got < 18 || header[0] != 'B' || header[1] != 'M') {
        reason = "not a BMP file";
        return false;
    }
    h.infoSize = readle(header + 14, 4);
    if (h.infoSize == 12 && got >= 22) {
        h.width = readle(header + 18, 2);
        h.height = readle(header + 20, 2);
        h.bitCount = got >= 26 ? int(readle(header + 24, 2)) : 0;
    } else if (h.infoSize >= 16 && got >= 26) {
        // The cast keeps the sign: a height stored as 0xFFFFFF9C is -100, meaning rows stored
        // top-down.
        h.width = int32_t(readle(header + 18, 4));
        h.height = int32_t(readle(header + 22, 4));
        h.bitCount = got >= 30 ? int(readle(header + 28, 2)) : 0;
        if (h.infoSize >= 20 && got >= 34) h.compression = readle(header + 30, 4);
    } else {
        reason = "the file is too short for its header";
        return false;
    }
    return true;
}

} // namespace

bool loadbmpfile(const std::string& path, BmpImage& image, std::string& error) {
    image = BmpImage{};
    BmpHeader h;
    std::string reason;
    if (!peekheader(path, h, reason)) {
        error = path + ": " + reason;
        return false;
    }
    // Negative heights pass, zero does not. llabs makes the product 64 bits wide, enough for two
    // 32-bit sizes.
    if (h.width <= 0 || h.height == 0 || h.width * std::llabs(h.height) > kMaxBmpPixels) {
        error = path + ": the picture size " + std::to_string(h.width) + " x " +
                std::to_string(h.height) + " is not acceptable";
        return false;
    }
    if (!isreadablecompression(h)) {
        error = path + ": compression " + std::to_string(h.compression) + " is not supported";
        return false;
    }
    if (!decodebmp(path, h, image, reason)) {
        error = path + ": " + reason;
        // Drops whatever a failed decode had already filled in.
        image = BmpImage{};
        return false;
    }
    return true;
}

} // namespace host
