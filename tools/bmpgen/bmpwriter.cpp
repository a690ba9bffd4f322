/*
 * Builds bitmap files as byte vectors in memory and, as a separate step, puts such bytes on disk.
 * Each encoder checks its input, then appends headers, colour table if it has one, and pixel data
 * in that order, because putheaders works out the offset and sizes before the data exists.
 * Rejected input gives an empty vector, which writebytes would still write as an empty file, so a
 * caller has to test for it first.
 */
#include "tools/bmpgen/bmpwriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int fileHeaderSize = 14;
constexpr int infoHeaderSize = 40;
// 72 / 0.0254 is 2834.6, rounded up.
constexpr std::uint32_t pixelsPerMetre = 2835; // 72 dots per inch

// Low byte first whatever the host's byte order; bits above the lower 16 are dropped. 0x1234
// becomes 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The uncompressed size of a picture's rows.
std::uint32_t rowsbytes(int width, int height, int bitsPerPixel) {
    // Has to equal what the encoders append, padding included: 3 x 2 pixels at 24 bits give a
    // stride of 12 and 24 bytes.
    return static_cast<std::uint32_t>(bmprowstride(width, bitsPerPixel)) *
           static_cast<std::uint32_t>(height);
}

// Both headers; the pixel data (imageSize bytes) follows the colour table, which follows the
// headers. compression 0 is BI_RGB, 1 and 2 run-length data of 8 and 4 bits.
void putheaders(std::vector<std::uint8_t>& out, int width, int height, int bitsPerPixel,
                std::uint32_t paletteEntries, std::uint32_t compression, std::uint32_t imageSize) {
    // Where the pixel data starts: 54 without a colour table, 54 + 1024 = 1078 with 256 entries.
    const std::uint32_t offset = fileHeaderSize + infoHeaderSize + 4 * paletteEntries;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + imageSize);
    put16(out, 0);
    put16(out, 0);
    put32(out, offset);

    // The info header opens with its own size, by which readers tell it from other header kinds.
    put32(out, infoHeaderSize);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height)); // positive height: bottom-up rows
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bitsPerPixel));
    put32(out, compression);
    put32(out, imageSize);
    put32(out, pixelsPerMetre);
    put32(out, pixelsPerMetre);
    // The exact count matters for 8 and 4 bits, where 0 would mean a full table of 256 or 16
    // entries.
    put32(out, paletteEntries);
    put32(out, 0);
}

// Four bytes an entry, blue first, matching the 4 * paletteEntries counted into the offset.
void putpalette(std::vector<std::uint8_t>& out, const std::vector<Rgb8>& palette) {
    for (const Rgb8& entry : palette) {
        out.push_back(entry.b);
        out.push_back(entry.g);
        out.push_back(entry.r);
        out.push_back(0);
    }
}

// rowStart is the size of out before the row. Padding is counted from there and not from the start
// of the file, since the 54 header bytes are not a multiple of 4. A row of 9 bytes with stride 12
// gets 3 zeros.
void padrow(std::vector<std::uint8_t>& out, std::size_t rowStart, int stride) {
    while (out.size() - rowStart < static_cast<std::size_t>(stride))
        out.push_back(0);
}

bool validsize(int width, int height, std::size_t count) {
    // The signs are tested before the casts, which would turn a negative size into a huge one; the
    // product is then taken in size_t rather than int.
    return width > 0 && height > 0 &&
           count == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

} // namespace

int bmprowstride(int width, int bitsPerPixel) {
    // Adding 31 rounds up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, 151 / 32 = 4
    // words, 16 bytes.
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

std::vector<std::uint8_t> encodergb(const RgbImage& image, int bitsPerPixel) {
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) ||
        !validsize(image.width, image.height, image.pixels.size()))
        return {};
    std::vector<std::uint8_t> out;
    putheaders(out, image.width, image.height, bitsPerPixel, 0, 0,
               rowsbytes(image.width, image.height, bitsPerPixel));
    const int stride = bmprowstride(image.width, bitsPerPixel);
    // Pixels are held top row first while the file stores the bottom row first, so the rows are
    // walked backwards.
    for (int row = image.height - 1; row >= 0; --row) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < image.width; ++x) {
            const Rgb8& p =
                image.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x)];
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
            if (bitsPerPixel == 32) out.push_back(0);
        }
        padrow(out, rowStart, stride);
    }
    return out;
}

std::vector<std::uint8_t> encodeindexed(const IndexedImage& image) {
    if (image.palette.empty() || image.palette.size() > 256 ||
        !validsize(image.width, image.height, image.indices.size()))
        return {};
    // Checked before any output is built, so that no pixel points past the colour table: a palette
    // of 4 allows 0 to 3.
    for (std::uint8_t index : image.indices)
        if (index >= image.palette.size()) return {};
    std::vector<std::uint8_t> out;
    putheaders(out, image.width, image.height, 8, static_cast<std::uint32_t>(image.palette.size()),
               0, rowsbytes(image.width, image.height, 8));
    putpalette(out, image.palette);
    const int stride = bmprowstride(image.width, 8);
    for (int row = image.height - 1; row >= 0; --row) {
        const std::size_t rowStart = out.size();
        const auto first = image.indices.begin() + static_cast<std::ptrdiff_t>(row) * image.width;
        out.insert(out.end(), first, first + image.width);
        padrow(out, rowStart, stride);
    }
    return out;
}

std::vector<std::uint8_t> encoderunlength(int width, int height, int compression,
                                          const std::vector<Rgb8>& palette,
                                          const std::vector<std::uint8_t>& data) {
    if ((compression != 1 && compression != 2) || palette.empty() || palette.size() > 256)
        return {};
    std::vector<std::uint8_t> out;
    // The image size is that of the data itself, as run-length rows have no fixed stride.
    putheaders(out, width, height, compression == 1 ? 8 : 4,
               static_cast<std::uint32_t>(palette.size()), static_cast<std::uint32_t>(compression),
               static_cast<std::uint32_t>(data.size()));
    putpalette(out, palette);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool writebytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot open " + path + " for writing: " + std::strerror(errno);
        return false;
    }
    // An empty vector may have a null data pointer, so fwrite is skipped for it.
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a failed write. Buffered bytes may reach the disk only here,
    // so a full disk can first show up as a failing fclose.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
