#include "tests/textures/bmpwriter.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

BmpPicture makepicture(int width, int height, int bits,
                       const std::function<uint32_t(int, int)>& texel) {
    BmpPicture p;
    p.width = width;
    p.height = height;
    p.bitsPerPixel = bits;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.texels.push_back(texel(x, y));
    return p;
}

} // namespace

BmpPicture rgbpicture(int width, int height, const std::function<uint32_t(int, int)>& colour) {
    return makepicture(width, height, 24, colour);
}

BmpPicture indexedpicture(int width, int height, std::vector<uint32_t> colorTable,
                          const std::function<uint32_t(int, int)>& index) {
    BmpPicture p = makepicture(width, height, 8, index);
    p.colorTable = std::move(colorTable);
    return p;
}

void writebmp(const std::string& path, const BmpPicture& p) {
    const uint32_t bytesPerPixel = uint32_t(p.bitsPerPixel / 8);
    const uint32_t rowBytes = (uint32_t(p.width) * bytesPerPixel + 3) & ~3u;
    const uint32_t tableBytes = uint32_t(p.colorTable.size()) * 4;
    const uint32_t offset = 14 + 40 + tableBytes;
    const uint32_t imageBytes = rowBytes * uint32_t(p.height);

    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + imageBytes);
    put32(out, 0); // reserved
    put32(out, offset);
    put32(out, 40);
    put32(out, uint32_t(p.width));
    put32(out, uint32_t(p.height)); // positive: rows bottom-up
    put16(out, 1);                  // planes
    put16(out, uint32_t(p.bitsPerPixel));
    put32(out, 0); // BI_RGB
    put32(out, imageBytes);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, uint32_t(p.colorTable.size())); // colours used
    put32(out, 0);
    for (uint32_t c : p.colorTable)
        put32(out, c & 0xFFFFFF); // blue, green, red, 0
    for (int y = p.height - 1; y >= 0; --y) {
        const size_t rowStart = out.size();
        for (int x = 0; x < p.width; ++x) {
            const uint32_t t = p.at(x, y);
            if (p.bitsPerPixel == 8) {
                out.push_back(uint8_t(t));
            } else {
                out.push_back(uint8_t(t));       // blue
                out.push_back(uint8_t(t >> 8));  // green
                out.push_back(uint8_t(t >> 16)); // red
            }
        }
        out.resize(rowStart + rowBytes, 0);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}
