#include "platform/raster/texture.h"

#include "platform/raster/fragment.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>

namespace raster {

bool makesampler(const State& state, Sampler& s) {
    const Texture* t = state.texture;
    if (!t || !t->texels || t->width < 1 || t->height < 1) return false;
    if (t->format == Format::Unknown || (t->format == Format::P8 && !t->palette)) return false;
    s.texels = t->texels;
    s.width = t->width;
    s.height = t->height;
    s.pitch = t->pitch;
    s.palette = t->palette;
    s.addressU = state.addressU;
    s.addressV = state.addressV;
    return true;
}

namespace {

// Texel coordinates at or beyond this magnitude are out of range for the int conversions; a
// float that large is an integer anyway.
constexpr float kCoordinateLimit = 1 << 30;

// floor(t) for |t| < kCoordinateLimit, without a library call (the loops using it vectorise).
inline int floorint(float t) {
    const int i = int(t);
    return i - int(float(i) > t);
}

// t when |t| < kCoordinateLimit, else 0 (NaN and infinities included).
inline float inrange(float t) {
    return std::fabs(t) < kCoordinateLimit ? t : 0.0f;
}

// t limited to [0, top]; NaN gives 0.
inline float clampfloat(float t, float top) {
    t = t > 0.0f ? t : 0.0f;
    return t < top ? t : top;
}

inline bool poweroftwo(int size) {
    return (size & (size - 1)) == 0;
}

// Calls fn(wrap) with the wrap of an integer texel index onto [0, size): a mask for a power of
// two, a remainder otherwise; chosen once per call so that each loop has a single form.
template <class Fn> void withwrap(int size, Fn&& fn) {
    if (poweroftwo(size)) {
        const int mask = size - 1;
        fn([mask](int k) { return k & mask; });
        return;
    }
    fn([size](int k) {
        const int m = k % size;
        return m < 0 ? m + size : m;
    });
}

// The texels of an axis covering the n coordinates u[]: texel i covers [i / size, (i + 1) / size).
void nearestindices(const float* u, int n, int size, Address address, int* out) {
    const float fsize = float(size);
    if (address == Address::Clamp) {
        const float top = float(size - 1);
        for (int i = 0; i < n; ++i)
            out[i] = int(clampfloat(u[i] * fsize, top));
        return;
    }
    withwrap(size, [&](auto wrap) {
        for (int i = 0; i < n; ++i)
            out[i] = wrap(floorint(inrange(u[i] * fsize)));
    });
}

// The two texels of an axis that bilinear filtering blends at each of the n coordinates u[],
// and the weight of the second (0..255, of 256).
struct Taps {
    int first[kSpanMax], second[kSpanMax], weight[kSpanMax];
};

void lineartaps(const float* u, int n, int size, Address address, Taps& taps) {
    const float fsize = float(size);
    if (address == Address::Clamp) {
        const float top = float(size - 1);
        for (int i = 0; i < n; ++i) {
            const float t = clampfloat(u[i] * fsize - 0.5f, top);
            const int k = int(t);
            taps.first[i] = k;
            taps.second[i] = k + 1 < size ? k + 1 : size - 1;
            taps.weight[i] = int((t - float(k)) * 256.0f);
        }
        return;
    }
    withwrap(size, [&](auto wrap) {
        for (int i = 0; i < n; ++i) {
            const float t = inrange(u[i] * fsize - 0.5f);
            const int k = floorint(t);
            taps.first[i] = wrap(k);
            taps.second[i] = wrap(k + 1);
            taps.weight[i] = int((t - float(k)) * 256.0f);
        }
    });
}

template <Format F> inline uint32_t texel(const Sampler& s, int x, int y) {
    using T = PixelTraits<F>;
    return T::toargb(T::load(s.texels + ptrdiff_t(y) * s.pitch + ptrdiff_t(x) * T::bytes),
                     s.palette);
}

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

template <Format F>
void samplenearest(const Sampler& s, const float* u, const float* v, int n, uint32_t* out) {
    int x[kSpanMax], y[kSpanMax];
    for (int start = 0; start < n; start += kSpanMax) {
        const int count = n - start < kSpanMax ? n - start : kSpanMax;
        nearestindices(u + start, count, s.width, s.addressU, x);
        nearestindices(v + start, count, s.height, s.addressV, y);
        for (int i = 0; i < count; ++i)
            out[start + i] = texel<F>(s, x[i], y[i]);
    }
}

template <Format F>
void samplelinear(const Sampler& s, const float* u, const float* v, int n, uint32_t* out) {
    Taps x, y;
    for (int start = 0; start < n; start += kSpanMax) {
        const int count = n - start < kSpanMax ? n - start : kSpanMax;
        lineartaps(u + start, count, s.width, s.addressU, x);
        lineartaps(v + start, count, s.height, s.addressV, y);
        for (int i = 0; i < count; ++i) {
            const int x0 = x.first[i], x1 = x.second[i], y0 = y.first[i], y1 = y.second[i];
            out[start + i] = bilinear(texel<F>(s, x0, y0), texel<F>(s, x1, y0), texel<F>(s, x0, y1),
                                      texel<F>(s, x1, y1), x.weight[i], y.weight[i]);
        }
    }
}

} // namespace

SampleFn selectsampler(Format format, Filter filter) {
    SampleFn fn = nullptr;
    withformat(format, [&](auto tag) {
        fn = filter == Filter::Linear ? samplelinear<tag.value> : samplenearest<tag.value>;
    });
    return fn;
}

} // namespace raster
