// .bmp files decoded with SDL2's BMP reader.
#include "platform/codecs/bmpdecode.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

namespace host {

namespace {

// Lets SurfacePtr release its surface on every return path, including the failing ones.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// One row of a palettised SDL surface's indices, whatever its bits per pixel (1, 2, 4 or 8, MSB
// first).
void readindexrow(const uint8_t* row, int bits, int width, uint8_t* out) {
    if (bits >= 8) {
        std::copy_n(row, width, out);
        return;
    }
    // Pixels fill a byte from its high bits down. At 4 bits a byte holds two, so x = 0 shifts by 4
    // and x = 1 by 0, and 0xA5 gives 10, then 5.
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (int x = 0; x < width; ++x) {
        const int shift = 8 - bits * (1 + x % perByte);
        out[x] = uint8_t((row[x / perByte] >> shift) & mask);
    }
}

void readindexed(const SDL_Surface* s, BmpImage& image) {
    image.indexed = true;
    image.indices.resize(size_t(s->w) * size_t(s->h));
    const auto* pixels = static_cast<const uint8_t*>(s->pixels);
    // SDL rows may end in padding, so the source steps by pitch while the indices are packed at
    // exactly w per row.
    for (int y = 0; y < s->h; ++y)
        readindexrow(pixels + size_t(y) * size_t(s->pitch), s->format->BitsPerPixel, s->w,
                     image.indices.data() + size_t(y) * size_t(s->w));
    const SDL_Palette* p = s->format->palette;
    for (int i = 0; p && i < p->ncolors; ++i) {
        const SDL_Color c = p->colors[i];
        image.colorTable.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    }
}

// Lets SDL convert whatever layout the file had to 32-bit XRGB. When that fails the pixels are
// left alone and SDL's error text stays for decodebmp to fetch.
bool readdirect(SDL_Surface* s, BmpImage& image) {
    SurfacePtr xrgb(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0));
    if (!xrgb) return false;
    image.pixels.resize(size_t(s->w) * size_t(s->h));
    SDL_LockSurface(xrgb.get());
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(xrgb->pixels) + size_t(y) * size_t(xrgb->pitch));
        // The top byte of this format is unused, so it is masked to give plain 0x00RRGGBB.
        for (int x = 0; x < s->w; ++x)
            image.pixels[size_t(y) * size_t(s->w) + size_t(x)] = row[x] & 0xFFFFFFu;
    }
    SDL_UnlockSurface(xrgb.get());
    return true;
}

} // namespace

bool decodebmp(const std::vector<uint8_t>& file, const BmpHeader& h, BmpImage& image,
               std::string& reason) {
    // The final 1 makes SDL close the memory stream, even when loading fails. The stream reads
    // file's bytes in place.
    SurfacePtr surface(
        SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1));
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
        // The conversion blits from this surface, which SDL does not want locked meanwhile.
        // Locking again afterwards balances the shared unlock below.
        SDL_UnlockSurface(s);
        ok = readdirect(s, image);
        SDL_LockSurface(s);
    }
    SDL_UnlockSurface(s);
    if (!ok) reason = SDL_GetError();
    return ok;
}

} // namespace host
