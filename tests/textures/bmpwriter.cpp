/*
 * Builds small test pictures from a function of x and y and writes them as BMP files. rgbpicture
 * and indexedpicture both fill their texels through makepicture, and writebmp sends the result
 * through encode, which picks the indexed or the RGB encoder by bit depth.
 */
#include "tests/textures/bmpwriter.h"

#include "tools/bmpgen/bmpwriter.h"

#include <gtest/gtest.h>

namespace {

// The casts keep the low byte of each shift: 0x112233 gives 0x11, 0x22, 0x33.
Rgb8 rgb8(uint32_t colour) {
    return {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
}

BmpPicture makepicture(int width, int height, int bits,
                       const std::function<uint32_t(int, int)>& texel) {
    BmpPicture p;
    p.width = width;
    p.height = height;
    p.bitsPerPixel = bits;
    // Texels go row by row from y = 0, so (x, y) lands at index y * width + x.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.texels.push_back(texel(x, y));
    return p;
}

// The file bytes through the data files' encoder; empty when the picture does not fit it.
std::vector<uint8_t> encode(const BmpPicture& p) {
    if (p.bitsPerPixel == 8) {
        IndexedImage image{p.width, p.height, {}, {}};
        for (uint32_t c : p.colorTable)
            image.palette.push_back(rgb8(c));
        // Indices are cut to 8 bits, so 256 would become 0.
        for (uint32_t t : p.texels)
            image.indices.push_back(uint8_t(t));
        return encodeindexed(image);
    }
    RgbImage image{p.width, p.height, {}};
    for (uint32_t t : p.texels)
        image.pixels.push_back(rgb8(t));
    return encodergb(image, p.bitsPerPixel);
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
    const std::vector<uint8_t> bytes = encode(p);
    // A failed ASSERT returns from writebmp alone; the calling test goes on unless it checks for
    // the failure.
    ASSERT_FALSE(bytes.empty()) << "cannot encode " << path << ": " << p.width << " x " << p.height
                                << " at " << p.bitsPerPixel << " bits, " << p.colorTable.size()
                                << " colours";
    std::string error;
    ASSERT_TRUE(writebytes(path, bytes, error)) << error;
}
