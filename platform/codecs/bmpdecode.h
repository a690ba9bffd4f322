// The decoder behind loadbmpfile: SDL2's BMP reader on Linux, the page's image decoder in the
// browser. loadbmpfile has checked the headers first.
#pragma once

#include "platform/codecs/bmpfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// What the file's headers say before decoding: the picture size, so that absurd sizes are refused
// before the decoder allocates anything, and the compression, so that kinds the decoder would
// misread (Huffman 1D, alpha bitfields) are refused instead of shown wrong.
struct BmpHeader {
    uint32_t dataOffset = 0; // where the pixel data starts in the file
    uint32_t infoSize = 0;
    int64_t width = 0, height = 0;
    uint32_t compression = 0;
    int bitCount = 0;
};

// Decodes the bytes of a whole file into image (rows top-down, the file's depth in
// bitsPerPixel). On failure returns false with reason.
bool decodebmp(const std::vector<uint8_t>& file, const BmpHeader& header, BmpImage& image,
               std::string& reason);

} // namespace host
