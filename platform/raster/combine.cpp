#include "platform/raster/combine.h"

#include <algorithm>

namespace raster {

namespace {

// a * b / 255 for 8-bit a and b, rounded.
inline uint32_t multiply8(uint32_t a, uint32_t b) {
    const uint32_t p = a * b + 128;
    return (p + (p >> 8)) >> 8;
}

} // namespace

void combinetexture(bool modulate, const uint32_t* texel, uint32_t* color, int n) {
    if (!modulate) {
        std::copy(texel, texel + n, color);
        return;
    }
    for (int i = 0; i < n; ++i) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= multiply8((texel[i] >> shift) & 0xFF, (color[i] >> shift) & 0xFF) << shift;
        color[i] = out;
    }
}

void addspecular(const uint32_t* specular, uint32_t* color, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t out = color[i] & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t sum = ((color[i] >> shift) & 0xFF) + ((specular[i] >> shift) & 0xFF);
            out |= std::min(sum, 255u) << shift;
        }
        color[i] = out;
    }
}

} // namespace raster
