#include "platform/host/bmpfile.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace host {

namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

uint32_t readle(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// What the file's headers say before decoding: the picture size, so that absurd sizes are refused
// before the decoder allocates anything, and the compression, so that kinds the decoder would
// misread (Huffman 1D, alpha bitfields) are refused instead of shown wrong.
struct BmpHeader {
    uint32_t infoSize = 0;
    int64_t width = 0, height = 0;
    uint32_t compression = 0;
    int bitCount = 0;
};

// Compressions read correctly: none, RLE8, RLE4, and bitfields (in an OS/2 2.x header the value
// 3 means Huffman 1D instead).
bool isreadablecompression(const BmpHeader& h) {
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

// One index of a palettised SDL surface, whatever its bits per pixel (1, 2, 4 or 8, MSB first).
uint8_t readindex(const SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
    const int bits = s->format->BitsPerPixel;
    if (bits >= 8) return row[x];
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (1 + x % perByte);
    return uint8_t((row[x / perByte] >> shift) & ((1 << bits) - 1));
}

void readindexed(const SDL_Surface* s, BmpImage& image) {
    image.indexed = true;
    image.indices.resize(size_t(s->w) * size_t(s->h));
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            image.indices[size_t(y) * size_t(s->w) + size_t(x)] = readindex(s, x, y);
    const SDL_Palette* p = s->format->palette;
    for (int i = 0; p && i < p->ncolors; ++i) {
        const SDL_Color c = p->colors[i];
        image.colorTable.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    }
}

bool readdirect(SDL_Surface* s, BmpImage& image) {
    SurfacePtr xrgb(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0));
    if (!xrgb) return false;
    image.pixels.resize(size_t(s->w) * size_t(s->h));
    SDL_LockSurface(xrgb.get());
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(xrgb->pixels) + size_t(y) * size_t(xrgb->pitch));
        for (int x = 0; x < s->w; ++x)
            image.pixels[size_t(y) * size_t(s->w) + size_t(x)] = row[x] & 0xFFFFFFu;
    }
    SDL_UnlockSurface(xrgb.get());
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
    if (h.width <= 0 || h.height == 0 || h.width * std::llabs(h.height) > kMaxBmpPixels) {
        error = path + ": the picture size " + std::to_string(h.width) + " x " +
                std::to_string(h.height) + " is not acceptable";
        return false;
    }
    if (!isreadablecompression(h)) {
        error = path + ": compression " + std::to_string(h.compression) + " is not supported";
        return false;
    }
    SurfacePtr surface(SDL_LoadBMP_RW(SDL_RWFromFile(path.c_str(), "rb"), 1));
    if (!surface) {
        error = path + ": " + SDL_GetError();
        return false;
    }
    SDL_Surface* s = surface.get();
    const bool indexed = SDL_ISPIXELFORMAT_INDEXED(s->format->format);
    image.width = s->w;
    image.height = s->h;
    // The decoder widens 1- and 4-bit pictures to 8 bits and calls 16-bit 555 pictures 15-bit;
    // what a caller sees is the file's own depth.
    image.bitsPerPixel = h.bitCount;
    SDL_LockSurface(s);
    bool ok = true;
    if (indexed) {
        readindexed(s, image);
    } else {
        SDL_UnlockSurface(s);
        ok = readdirect(s, image);
        SDL_LockSurface(s);
    }
    SDL_UnlockSurface(s);
    if (!ok) {
        error = path + ": " + SDL_GetError();
        image = BmpImage{};
        return false;
    }
    return true;
}

} // namespace host
