// The one place that decodes .bmp files (with SDL2's BMP reader).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A decoded .bmp file, rows top-down whatever the file's row order.
struct BmpImage {
    int width = 0, height = 0;
    int bitsPerPixel = 0; // the file's depth: 1, 4, 8 (indexed), 16, 24 or 32
    bool indexed = false;
    std::vector<uint8_t> indices;     // indexed: width * height colour table indices
    std::vector<uint32_t> pixels;     // direct colour: width * height 0x00RRGGBB values
    std::vector<uint32_t> colorTable; // indexed: the file's colour table as 0x00RRGGBB
};

// Largest picture accepted, in pixels; bigger files are refused before anything is allocated.
constexpr int64_t kMaxBmpPixels = int64_t(1) << 26;

// Decodes the .bmp file at path. On failure (missing, malformed, unsupported or absurdly large
// file) returns false with error = "PATH: reason" and leaves image empty.
bool loadbmpfile(const std::string& path, BmpImage& image, std::string& error);

} // namespace host
