#include "platform/raster/combine.h"

#include <emmintrin.h>

#include <algorithm>

namespace raster {

namespace {

// a * b / 255 for 8-bit a and b, rounded.
inline uint32_t multiply8(uint32_t a, uint32_t b) {
    const uint32_t p = a * b + 128;
    return (p + (p >> 8)) >> 8;
}

} // namespace

// multiply8 on eight 16-bit lanes; every intermediate fits 16 bits.
inline __m128i multiply8x8(__m128i a, __m128i b) {
    const __m128i p = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_epi16(p, 8)), 8);
}

// Four colours multiplied channel by channel with multiply8.
inline __m128i modulate4(__m128i a, __m128i b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = multiply8x8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i high = multiply8x8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    return _mm_packus_epi16(low, high);
}

void combinetexture(bool modulate, const uint32_t* texel, uint32_t* color, int n) {
    if (!modulate) {
        std::copy(texel, texel + n, color);
        return;
    }
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texel + i));
        __m128i* c = reinterpret_cast<__m128i*>(color + i);
        _mm_storeu_si128(c, modulate4(t, _mm_loadu_si128(c)));
    }
    for (; i < n; ++i) {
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
