// Bilinear blends of 0xAARRGGBB texels in 8.8 fixed point, one pixel or four at a time in SSE2
// (which every x86-64 has, and which the page's build runs as WebAssembly SIMD); shared by the
// texture samplers and the fused span routines, which must give the same colours.
#pragma once

#include "platform/raster/spanloop.h"

#include <emmintrin.h>
#if RASTER_AVX2_BUILD
#include <immintrin.h>
#endif

#include <cstdint>

namespace raster {

// Two colours' channels as 16-bit lanes, paired per channel: (a.b, b.b, a.g, b.g, ...).
inline __m128i channelpairs(uint32_t a, uint32_t b) {
    const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b)));
    return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}

// The weights (256 - w, w) repeated for each channel pair.
inline __m128i weightpairs(int w) {
    return _mm_set1_epi32(w << 16 | (256 - w));
}

// Blends four colours with weights (256 - wx, wx) across and (256 - wy, wy) down, per channel,
// rounded. The rows are blended exactly; they are halved to fit the signed 16-bit multiply of the
// second step, which may move a result that lies within 1/128 of a rounding point by one.
inline uint32_t bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, int wx, int wy) {
    const __m128i across = weightpairs(wx);
    const __m128i top = _mm_madd_epi16(channelpairs(c00, c10), across);
    const __m128i bottom = _mm_madd_epi16(channelpairs(c01, c11), across);
    const __m128i rows =
        _mm_or_si128(_mm_srli_epi32(top, 1), _mm_slli_epi32(_mm_srli_epi32(bottom, 1), 16));
    const __m128i sum = _mm_madd_epi16(rows, weightpairs(wy));
    const __m128i value = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 14)), 15);
    const __m128i words = _mm_packs_epi32(value, value);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// Per 16-bit lane, a * wa + b * wb for 8-bit a and b and wa + wb = 256: at most 255 * 256, so
// the products and their sum are exact in unsigned 16 bits.
inline __m128i weighted(__m128i a, __m128i wa, __m128i b, __m128i wb) {
    return _mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb));
}

// Four 32-bit weights w as 16-bit lanes, each repeated for the four channels of its pixel:
// (w0 x4, w1 x4) in low, (w2 x4, w3 x4) in high.
inline void channelweights(__m128i w, __m128i& low, __m128i& high) {
    const __m128i words = _mm_packs_epi32(w, w);            // w0 w1 w2 w3 w0 w1 w2 w3
    const __m128i pairs = _mm_unpacklo_epi16(words, words); // w0 w0 w1 w1 w2 w2 w3 w3
    low = _mm_unpacklo_epi32(pairs, pairs);
    high = _mm_unpackhi_epi32(pairs, pairs);
}

// One pixel's rows blended down: (top, bottom) halves paired per channel times (256 - w, w),
// rounded, as bilinear's second step.
inline __m128i blenddown(__m128i topHalf, __m128i bottomHalf, __m128i weightPair) {
    const __m128i sum = _mm_madd_epi16(_mm_unpacklo_epi16(topHalf, bottomHalf), weightPair);
    return _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 14)), 15);
}

// Two pixels' (8 lanes: 4 channels each) across blends halved, blended down with the pixels'
// weight pairs; the two results as 4 x 32-bit channels each.
inline void blendtwo(__m128i topHalf, __m128i bottomHalf, __m128i weightPairs, int first,
                     __m128i& a, __m128i& b) {
    const __m128i wa =
        first == 0 ? _mm_shuffle_epi32(weightPairs, 0x00) : _mm_shuffle_epi32(weightPairs, 0xAA);
    const __m128i wb =
        first == 0 ? _mm_shuffle_epi32(weightPairs, 0x55) : _mm_shuffle_epi32(weightPairs, 0xFF);
    a = blenddown(topHalf, bottomHalf, wa);
    b = blenddown(_mm_unpackhi_epi64(topHalf, topHalf), _mm_unpackhi_epi64(bottomHalf, bottomHalf),
                  wb);
}

// bilinear for four pixels at once, to the same values: the across blends are exact in 16-bit
// lanes, halved, and blended down in 32 bits.
inline __m128i bilinear4(__m128i c00, __m128i c10, __m128i c01, __m128i c11, __m128i wx,
                         __m128i wy) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    __m128i wxLow, wxHigh;
    channelweights(wx, wxLow, wxHigh);
    const __m128i invLow = _mm_sub_epi16(full, wxLow), invHigh = _mm_sub_epi16(full, wxHigh);
    auto across = [&](__m128i left, __m128i right, bool high) {
        const __m128i l = high ? _mm_unpackhi_epi8(left, zero) : _mm_unpacklo_epi8(left, zero);
        const __m128i r = high ? _mm_unpackhi_epi8(right, zero) : _mm_unpacklo_epi8(right, zero);
        return _mm_srli_epi16(weighted(l, high ? invHigh : invLow, r, high ? wxHigh : wxLow), 1);
    };
    // (256 - wy) in the low 16 bits of each pixel's 32-bit lane, wy in the high ones.
    const __m128i weightPairs =
        _mm_or_si128(_mm_slli_epi32(wy, 16), _mm_sub_epi32(_mm_set1_epi32(256), wy));
    __m128i p0, p1, p2, p3;
    blendtwo(across(c00, c10, false), across(c01, c11, false), weightPairs, 0, p0, p1);
    blendtwo(across(c00, c10, true), across(c01, c11, true), weightPairs, 2, p2, p3);
    return _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
}

// The left and right texels of one row for four pixels, from their pairs p0..p3 (left in the
// low 32 bits of each).
inline void splitpairs(__m128i p0, __m128i p1, __m128i p2, __m128i p3, __m128i& left,
                       __m128i& right) {
    const __m128 a = _mm_castsi128_ps(_mm_unpacklo_epi64(p0, p1));
    const __m128 b = _mm_castsi128_ps(_mm_unpacklo_epi64(p2, p3));
    left = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

#if RASTER_AVX2_BUILD
// The AVX2 twin of bilinear4 for eight pixels a step, each 128-bit half of a register holding
// four of them (pixels 0-3 low, 4-7 high) and going through the steps bilinear4 takes, so every
// pixel gets the value bilinear gives it.

// Per 16-bit lane, the weight (0..255, the low byte of each 32-bit lane of w) of the pixel that
// lane's channel belongs to, for the pixels that unpacking bytes to words puts in low (0, 1) or
// high (2, 3), in each half.
RASTER_AVX2 inline __m256i channelweights8(__m256i w, bool high) {
    const char a = high ? 8 : 0, b = high ? 12 : 4, z = -1; // the weights' bytes; z: a zero
    return _mm256_shuffle_epi8(w, _mm256_setr_epi8(a, z, a, z, a, z, a, z, b, z, b, z, b, z, b, z,
                                                   a, z, a, z, a, z, a, z, b, z, b, z, b, z, b, z));
}

// One row's across blend, halved, for the pixels unpacking puts in low or high (as above).
RASTER_AVX2 inline __m256i acrosshalf8(__m256i left, __m256i right, __m256i wx, bool high) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i l = high ? _mm256_unpackhi_epi8(left, zero) : _mm256_unpacklo_epi8(left, zero);
    const __m256i r = high ? _mm256_unpackhi_epi8(right, zero) : _mm256_unpacklo_epi8(right, zero);
    const __m256i w = channelweights8(wx, high);
    const __m256i sum =
        _mm256_add_epi16(_mm256_mullo_epi16(l, _mm256_sub_epi16(_mm256_set1_epi16(256), w)),
                         _mm256_mullo_epi16(r, w));
    return _mm256_srli_epi16(sum, 1);
}

// The down blend of the pixel whose channels lie in the low or high four words of top and
// bottom, with its (256 - wy, wy) pair in every 32-bit lane of pair: 4 x 32-bit channels.
RASTER_AVX2 inline __m256i down8(__m256i top, __m256i bottom, __m256i pair, bool high) {
    const __m256i pairs =
        high ? _mm256_unpackhi_epi16(top, bottom) : _mm256_unpacklo_epi16(top, bottom);
    const __m256i sum = _mm256_madd_epi16(pairs, pair);
    return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(1 << 14)), 15);
}

RASTER_AVX2 inline __m256i bilinear8(const __m256i c[4], __m256i wx, __m256i wy) {
    const __m256i topLow = acrosshalf8(c[0], c[1], wx, false);
    const __m256i bottomLow = acrosshalf8(c[2], c[3], wx, false);
    const __m256i topHigh = acrosshalf8(c[0], c[1], wx, true);
    const __m256i bottomHigh = acrosshalf8(c[2], c[3], wx, true);
    const __m256i pairs =
        _mm256_or_si256(_mm256_slli_epi32(wy, 16), _mm256_sub_epi32(_mm256_set1_epi32(256), wy));
    const __m256i p0 = down8(topLow, bottomLow, _mm256_shuffle_epi32(pairs, 0x00), false);
    const __m256i p1 = down8(topLow, bottomLow, _mm256_shuffle_epi32(pairs, 0x55), true);
    const __m256i p2 = down8(topHigh, bottomHigh, _mm256_shuffle_epi32(pairs, 0xAA), false);
    const __m256i p3 = down8(topHigh, bottomHigh, _mm256_shuffle_epi32(pairs, 0xFF), true);
    return _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3));
}
#endif

} // namespace raster
