#include "platform/codecs/bmpfile.h"

#include "platform/codecs/bmpdecode.h"
#include "platform/win32/regularfile.h"

#include <algorithm>
#include <cstdlib>

namespace host {

namespace {

uint32_t readle(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Compressions read correctly: none, RLE8, RLE4, and bitfields (in an OS/2 2.x header the value
// 3 means Huffman 1D instead).
bool isreadablecompression(const BmpHeader& h) {
    if (h.infoSize == 12) return true;
    if (h.compression == 3) return h.infoSize != 64;
    return h.compression <= 2;
}

// Run-length data expands at most 255 pixels from two bytes (127.5 a byte), and only deltas or an
// early end reach further. A picture declaring more than this many pixels per byte of its data
// (plus a small picture's worth) is refused before the decoder allocates it.
constexpr int64_t maxRlePixelsPerByte = 256;
constexpr int64_t rlePixelAllowance = 65536;

bool isrunlength(const BmpHeader& h) {
    return h.infoSize != 12 && (h.compression == 1 || h.compression == 2);
}

bool fitsrunlengthdata(const BmpHeader& h, size_t fileBytes) {
    const int64_t dataBytes =
        fileBytes > h.dataOffset ? static_cast<int64_t>(fileBytes - h.dataOffset) : 0;
    return h.width * std::llabs(h.height) <= dataBytes * maxRlePixelsPerByte + rlePixelAllowance;
}

// The largest file read: the largest picture at 32 bits a pixel, and room for headers, colour
// table and gaps.
constexpr size_t maxBmpFileBytes = static_cast<size_t>(kMaxBmpPixels) * 4 + (size_t{1} << 20);

bool peekheader(const std::vector<uint8_t>& file, BmpHeader& h, std::string& reason) {
    uint8_t header[34] = {};
    const size_t got = std::min(file.size(), sizeof header);
    std::copy_n(file.begin(), got, header);
    if (got < 18 || header[0] != 'B' || header[1] != 'M') {
        reason = "not a BMP file";
        return false;
    }
    h.dataOffset = readle(header + 10, 4);
    h.infoSize = readle(header + 14, 4);
    // The decoder would read a header cut short as zeros and could make a large picture of it.
    if (file.size() < 14 + uint64_t{h.infoSize}) {
        reason = "the file is too short for its header";
        return false;
    }
    if (h.infoSize == 12 && got >= 22) {
        h.width = readle(header + 18, 2);
        h.height = readle(header + 20, 2);
        h.bitCount = got >= 26 ? int(readle(header + 24, 2)) : 0;
    } else if (h.infoSize >= 16 && got >= 26) {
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
    std::vector<uint8_t> file;
    if (!readregularfile(path, maxBmpFileBytes, file, reason)) {
        error = path + ": cannot be read: " + reason;
        return false;
    }
    if (!peekheader(file, h, reason)) {
        error = path + ": " + reason;
        return false;
    }
    if (h.width <= 0 || h.height == 0 || h.width * std::llabs(h.height) > kMaxBmpPixels) {
        error = path + ": the picture size " + std::to_string(h.width) + " x " +
                std::to_string(h.height) + " is not acceptable";
        return false;
    }
    if (!isreadablecompression(h)) {
        error = path + ": compression " + std::to_string(h.compression) + " is not supported";
        return false;
    }
    if (isrunlength(h) && !fitsrunlengthdata(h, file.size())) {
        error = path + ": its run-length data (" + std::to_string(file.size()) +
                " bytes in all) cannot hold a " + std::to_string(h.width) + " x " +
                std::to_string(std::llabs(h.height)) + " picture";
        return false;
    }
    if (!decodebmp(file, h, image, reason)) {
        error = path + ": " + reason;
        image = BmpImage{};
        return false;
    }
    return true;
}

} // namespace host
