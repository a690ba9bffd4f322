// Products of 8-bit colour channels, a * b / 255 rounded, four 0xAARRGGBB colours at a time in
// SSE2 (which every x86-64 has); shared by the combine and blend stages.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace raster {

// a * b / 255 for 8-bit a and b, rounded: the product's division by 255 as two shifts by 8 (Blinn,
// "Three Wrongs Make a Right", IEEE Computer Graphics and Applications, November 1995).
inline uint32_t multiply8(uint32_t a, uint32_t b) {
    const uint32_t p = a * b + 128;
    return (p + (p >> 8)) >> 8;
}

// multiply8 on eight 16-bit lanes of 8-bit values; every intermediate fits 16 bits.
inline __m128i multiply8x8(__m128i a, __m128i b) {
    const __m128i p = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_epi16(p, 8)), 8);
}

// Four colours multiplied channel by channel: each byte of the result is a * b / 255 rounded.
inline __m128i multiply8x4(__m128i a, __m128i b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = multiply8x8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i high = multiply8x8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    return _mm_packus_epi16(low, high);
}

} // namespace raster
