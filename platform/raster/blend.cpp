/*
 * Weights source and destination colours by their blend factors and adds them with saturation.
 * blendspan works through the span in blocks of up to 64 pixels: factors fills one array of
 * factors for each side, choosing the loop for the mode once per block, and then the products are
 * summed four pixels at a time in SSE2, with combine for the rest. Colours and factors share one
 * layout, a byte per channel with 255 standing for 1.
 */
#include "platform/raster/blend.h"

#include "platform/raster/bytemath.h"

#include <algorithm>

namespace raster {

namespace {

constexpr uint32_t alphaof(uint32_t c) {
    return c >> 24;
}

// All four channels set to a.
constexpr uint32_t splat(uint32_t a) {
    // a must be at most 255, or bytes would carry into each other: 0x80 gives 0x80808080.
    return a * 0x01010101u;
}

// The factor, one byte per channel, of a blend mode for a source and destination colour.
inline uint32_t factor(Blend mode, uint32_t src, uint32_t dst) {
    switch (mode) {
    case Blend::Zero:
        return 0;
    case Blend::One:
        return 0xFFFFFFFFu;
    case Blend::SrcColor:
        return src;
    case Blend::InvSrcColor:
        // Inverting the bits gives 255 - c in each byte with no borrow between channels.
        return ~src;
    case Blend::SrcAlpha:
        return splat(alphaof(src));
    case Blend::InvSrcAlpha:
        return splat(255 - alphaof(src));
    case Blend::DestAlpha:
        return splat(alphaof(dst));
    case Blend::InvDestAlpha:
        return splat(255 - alphaof(dst));
    case Blend::DestColor:
        return dst;
    case Blend::InvDestColor:
        return ~dst;
    case Blend::SrcAlphaSat: {
        // With source alpha 192 and destination alpha 128, f is min(192, 127) = 127 and the factor
        // is 0xFF7F7F7F: alpha itself is weighted by 1.
        const uint32_t f = std::min(alphaof(src), 255 - alphaof(dst));
        return 0xFF000000u | (splat(f) & 0x00FFFFFFu);
    }
    default:
        return 0xFFFFFFFFu;
    }
}

// Scalar counterpart of the SSE2 step in blendspan. Both have to round and saturate alike, or the
// last pixels of a span would differ from the others.
inline uint32_t combine(uint32_t src, uint32_t fs, uint32_t dst, uint32_t fd) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = multiply8((src >> shift) & 0xFF, (fs >> shift) & 0xFF);
        const uint32_t d = multiply8((dst >> shift) & 0xFF, (fd >> shift) & 0xFF);
        // Clamped before shifting, so that 200 + 100 gives 255 and does not spill into the next
        // channel.
        out |= std::min(s + d, 255u) << shift;
    }
    return out;
}

// Fills f[] with one blend mode's factors; the mode is resolved once per span.
template <Blend Mode>
void factorspan(const uint32_t* src, const uint32_t* dst, int n, uint32_t* f) {
    // Mode is a compile-time constant, so the switch inside factor can be resolved outside the
    // loop.
    for (int i = 0; i < n; ++i)
        f[i] = factor(Mode, src[i], dst[i]);
}

void factors(Blend mode, const uint32_t* src, const uint32_t* dst, int n, uint32_t* f) {
    switch (mode) {
    case Blend::Zero:
        return factorspan<Blend::Zero>(src, dst, n, f);
    case Blend::SrcColor:
        return factorspan<Blend::SrcColor>(src, dst, n, f);
    case Blend::InvSrcColor:
        return factorspan<Blend::InvSrcColor>(src, dst, n, f);
    case Blend::SrcAlpha:
        return factorspan<Blend::SrcAlpha>(src, dst, n, f);
    case Blend::InvSrcAlpha:
        return factorspan<Blend::InvSrcAlpha>(src, dst, n, f);
    case Blend::DestAlpha:
        return factorspan<Blend::DestAlpha>(src, dst, n, f);
    case Blend::InvDestAlpha:
        return factorspan<Blend::InvDestAlpha>(src, dst, n, f);
    case Blend::DestColor:
        return factorspan<Blend::DestColor>(src, dst, n, f);
    case Blend::InvDestColor:
        return factorspan<Blend::InvDestColor>(src, dst, n, f);
    case Blend::SrcAlphaSat:
        return factorspan<Blend::SrcAlphaSat>(src, dst, n, f);
    // Modes without a case of their own end up here as well, with a factor of 1, matching the
    // default in factor.
    case Blend::One:
    default:
        return factorspan<Blend::One>(src, dst, n, f);
    }
}

} // namespace

void blendspan(Blend srcBlend, Blend dstBlend, const uint32_t* src, const uint32_t* dst, int n,
               uint32_t* out) {
    // The Both modes set the two factors together, so the dstBlend passed in is overridden.
    if (srcBlend == Blend::BothSrcAlpha) {
        srcBlend = Blend::SrcAlpha;
        dstBlend = Blend::InvSrcAlpha;
    } else if (srcBlend == Blend::BothInvSrcAlpha) {
        srcBlend = Blend::InvSrcAlpha;
        dstBlend = Blend::SrcAlpha;
    }
    // The Both modes as a destination factor have no meaning of their own: treat them as One.
    uint32_t fs[64], fd[64];
    // A span of 70 pixels takes two rounds, of 64 and 6; in the second, four pixels go through
    // SSE2 and two through combine.
    for (int start = 0; start < n; start += 64) {
        const int count = std::min(64, n - start);
        // Both factor arrays are complete before this block writes to out. When out is src or dst,
        // computing a factor later would read colours that are already blended.
        factors(srcBlend, src + start, dst + start, count, fs);
        factors(dstBlend, src + start, dst + start, count, fd);
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            auto load = [](const uint32_t* p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            };
            // Pixels are loaded unaligned, as spans may start anywhere; the add saturates each
            // byte at 255.
            const __m128i sum = _mm_adds_epu8(multiply8x4(load(src + start + i), load(fs + i)),
                                              multiply8x4(load(dst + start + i), load(fd + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + start + i), sum);
        }
        for (; i < count; ++i)
            out[start + i] = combine(src[start + i], fs[i], dst[start + i], fd[i]);
    }
}

} // namespace raster
