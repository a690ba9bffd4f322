// Writes small .bmp files for the tests through the data files' encoder (tools/bmpgen): an
// uncompressed bottom-up DIB with a 40-byte info header, 8 bits a pixel with a colour table of
// 1 to 256 entries, or 24 bits a pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct BmpPicture {
    int width = 0, height = 0;
    int bitsPerPixel = 24;            // 8 or 24
    std::vector<uint32_t> colorTable; // 8 bits: 0x00RRGGBB entries, as many as the file holds
    std::vector<uint32_t> texels;     // row-major from the top: an index (8 bits) or 0x00RRGGBB
    uint32_t at(int x, int y) const { return texels[size_t(y) * width + x]; }
};

// A 24-bit picture whose pixel (x, y), y from the top, is colour(x, y) as 0x00RRGGBB.
BmpPicture rgbpicture(int width, int height, const std::function<uint32_t(int, int)>& colour);
// An 8-bit picture over colorTable whose pixel (x, y) has the index index(x, y).
BmpPicture indexedpicture(int width, int height, std::vector<uint32_t> colorTable,
                          const std::function<uint32_t(int, int)>& index);

// Writes the picture to path; fails the test when it cannot be encoded or written.
void writebmp(const std::string& path, const BmpPicture& picture);
