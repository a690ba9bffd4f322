#pragma once
// Encoder for Windows bitmap files (BITMAPFILEHEADER + BITMAPINFOHEADER): uncompressed
// bottom-up rows padded to 4 bytes, or run-length data as given. Decoding is done elsewhere;
// this only writes.

#include <cstdint>
#include <string>
#include <vector>

struct Rgb8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// A true-colour picture; pixels holds width * height entries, top row first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb8> pixels;
};

// A palettised picture; indices holds width * height entries, top row first, each below
// palette.size(), which is 1 to 256.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb8> palette;
    std::vector<std::uint8_t> indices;
};

// Size in bytes of one stored row: bitsPerPixel * width bits rounded up to a multiple of 4 bytes.
int bmprowstride(int width, int bitsPerPixel);

// The file bytes of image as a 24-bit (B, G, R) or 32-bit BI_RGB (B, G, R, 0) bitmap.
// bitsPerPixel must be 24 or 32 and the image non-empty and consistent; otherwise the result is
// empty.
std::vector<std::uint8_t> encodergb(const RgbImage& image, int bitsPerPixel);

// The file bytes of image as an 8-bit bitmap whose colour table holds exactly the image's
// palette (biClrUsed = palette size). An empty or inconsistent image gives an empty result.
std::vector<std::uint8_t> encodeindexed(const IndexedImage& image);

// The file bytes of a run-length bitmap (compression 1: 8 bits a pixel, 2: 4 bits) declaring
// width x height pixels, with the given colour table and data written as they are: the data is
// not checked against the size, so a file may declare more than its data holds. A compression
// other than 1 or 2, or a colour table of no or more than 256 entries, gives an empty result.
std::vector<std::uint8_t> encoderunlength(int width, int height, int compression,
                                          const std::vector<Rgb8>& palette,
                                          const std::vector<std::uint8_t>& data);

// Writes bytes to path, replacing the file. Returns false and sets error to a message naming
// the path when the file cannot be written.
bool writebytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string& error);
