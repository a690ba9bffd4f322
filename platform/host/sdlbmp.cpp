// .bmp files decoded with SDL2's BMP reader.
#include "platform/host/bmpdecode.h"

#include <SDL.h>

#include <memory>

namespace host {

namespace {

// Loads a BMP through SDL and copies it into a BmpImage, either as one palette index per pixel
// with a colour table or as 0xRRGGBB values. decodebmp owns the loaded surface, lets its pixel
// format choose between readindexed and readdirect, and turns an SDL failure into false with a
// reason. SurfacePtr frees the surfaces on each return path.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// One index of a palettised SDL surface, whatever its bits per pixel (1, 2, 4 or 8, MSB first).
uint8_t readindex(const SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
    const int bits = s->format->BitsPerPixel;
    if (bits >= 8) return row[x];
    const int perByte = 8 / bits;
    // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0; at
    // 1 bit, x = 10 reads byte 1 shifted by 5.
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

bool decodebmp(const std::string& path, const BmpHeader& h, BmpImage& image, std::string& reason) {
    // The 1 hands the opened stream to SDL to close. A file that cannot be opened gives a null
    // stream, which fails the load too, so one check covers both.
    SurfacePtr surface(SDL_LoadBMP_RW(SDL_RWFromFile(path.c_str(), "rb"), 1));
    if (!surface) {
        reason = SDL_GetError();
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
        // The conversion blits from s, and a surface should not be locked during a blit; it is
        // locked again for the shared unlock below.
        SDL_UnlockSurface(s);
        ok = readdirect(s, image);
        SDL_LockSurface(s);
    }
    SDL_UnlockSurface(s);
    if (!ok) reason = SDL_GetError();
    return ok;
}

} // namespace host
