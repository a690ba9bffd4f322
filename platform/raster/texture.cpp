#include "platform/raster/texture.h"

#include "platform/raster/bilinear.h"
#include "platform/raster/fragment.h"
#include "platform/raster/spanloop.h"

#include <emmintrin.h>
#if RASTER_AVX2_BUILD
#include <immintrin.h>
#endif

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
    s.spans = usablespancode(state.spans);
    s.wrapColumn = t->wrapColumn;
    s.opaque = t->format == Format::XRGB8888;
    return true;
}

namespace {

// Texel coordinates at or beyond this magnitude are out of range for the int conversions; a
// float that large is an integer anyway.
constexpr float kCoordinateLimit = float(1 << 30);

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
template <class Fn> RASTER_SPAN_STEP void withwrap(int size, Fn&& fn) {
    if (poweroftwo(size)) {
        const int mask = size - 1;
        fn([mask](int k) __attribute__((always_inline)) { return k & mask; });
        return;
    }
    fn([size](int k) __attribute__((always_inline)) {
        const int m = k % size;
        return m < 0 ? m + size : m;
    });
}

// The texels of an axis covering the n coordinates u[]: texel i covers [i / size, (i + 1) / size).
RASTER_SPAN_BODY void nearestindicesbody(const float* u, int n, int size, Address address,
                                         int* out) {
    const float fsize = float(size);
    if (address == Address::Clamp) {
        const float top = float(size - 1);
        for (int i = 0; i < n; ++i)
            out[i] = int(clampfloat(u[i] * fsize, top));
        return;
    }
    withwrap(
        size, [&](auto wrap) __attribute__((always_inline)) {
            for (int i = 0; i < n; ++i)
                out[i] = wrap(floorint(inrange(u[i] * fsize)));
        });
}

RASTER_SPAN_BUILDS(void, nearestindices,
                   (const float* u, int n, int size, Address address, int* out),
                   (u, n, size, address, out))

// The two texels of an axis that bilinear filtering blends at each of the n coordinates u[],
// and the weight of the second (0..255, of 256).
struct Taps {
    int first[kSpanMax], second[kSpanMax], weight[kSpanMax];
};

RASTER_SPAN_BODY void lineartapsbody(const float* u, int n, int size, Address address, Taps& taps) {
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
    withwrap(
        size, [&](auto wrap) __attribute__((always_inline)) {
            for (int i = 0; i < n; ++i) {
                const float t = inrange(u[i] * fsize - 0.5f);
                const int k = floorint(t);
                taps.first[i] = wrap(k);
                taps.second[i] = wrap(k + 1);
                taps.weight[i] = int((t - float(k)) * 256.0f);
            }
        });
}

RASTER_SPAN_BUILDS(void, lineartaps, (const float* u, int n, int size, Address address, Taps& taps),
                   (u, n, size, address, taps))

// The colours of a 16-bit format's raw values as two tables, one per byte. Every bit of a
// widened channel copies one raw bit (and a missing alpha is 0xFF in both), so a value's colour
// is the OR of its two bytes' entries.
struct WordColors {
    uint32_t low[256], high[256];
};

template <Format F> const WordColors& wordcolors() {
    using T = PixelTraits<F>;
    static const WordColors table = [] {
        WordColors t;
        for (uint32_t k = 0; k < 256; ++k) {
            t.low[k] = T::toargb(k, nullptr);
            t.high[k] = T::toargb(k << 8, nullptr);
        }
        return t;
    }();
    return table;
}

template <Format F> constexpr bool kWordFormat = F != Format::P8&& PixelTraits<F>::bytes == 2;

// Reads texels of one format as 0xAARRGGBB.
template <Format F> struct TexelReader {
    const Sampler& s;
    const WordColors* words = kWordFormat<F> ? &wordcolors<F>() : nullptr;

    uint32_t operator()(int x, int y) const {
        using T = PixelTraits<F>;
        const uint8_t* at = s.texels + ptrdiff_t(y) * s.pitch + ptrdiff_t(x) * T::bytes;
        if constexpr (kWordFormat<F>) return words->low[at[0]] | words->high[at[1]];
        return T::toargb(T::load(at), s.palette);
    }
};

template <Format F>
RASTER_SPAN_BODY void samplenearestbody(const Sampler& s, const float* u, const float* v, int n,
                                        uint32_t* out) {
    const TexelReader<F> texel{s};
    int x[kSpanMax], y[kSpanMax];
    for (int start = 0; start < n; start += kSpanMax) {
        const int count = n - start < kSpanMax ? n - start : kSpanMax;
        nearestindices(s.spans, u + start, count, s.width, s.addressU, x);
        nearestindices(s.spans, v + start, count, s.height, s.addressV, y);
        for (int i = 0; i < count; ++i)
            out[start + i] = texel(x[i], y[i]);
    }
}

template <Format F> constexpr bool kQuadFormat = PixelTraits<F>::bytes == 4;

// Four 32-bit texels' raw values as colours (0xAARRGGBB), as TexelReader gives them.
template <Format F> inline __m128i quadcolors(__m128i raw) {
    static_assert(F == Format::XRGB8888 || F == Format::ARGB8888);
    if constexpr (F == Format::XRGB8888) return _mm_or_si128(raw, _mm_set1_epi32(int(0xFF000000u)));
    return raw;
}

// The two texels (x0, y) and (x1, y) of a 32-bit texture as raw values in the low 64 bits, one
// load where they lie side by side.
inline __m128i rawpair(const Sampler& s, int x0, int x1, int y) {
    const uint8_t* row = s.texels + ptrdiff_t(y) * s.pitch;
    if (x1 == x0 + 1)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 4 * ptrdiff_t(x0)));
    uint32_t a, b;
    std::memcpy(&a, row + 4 * ptrdiff_t(x0), 4);
    std::memcpy(&b, row + 4 * ptrdiff_t(x1), 4);
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b)));
}

// The four corner texels of pixels i..i+3 as colours: c[0] top left, c[1] top right, c[2]
// bottom left, c[3] bottom right, one pixel a lane.
template <Format F>
inline void cornertexels(const Sampler& s, const TexelReader<F>& texel, const Taps& x,
                         const Taps& y, int i, __m128i c[4]) {
    if constexpr (kQuadFormat<F>) {
        __m128i top[4], bottom[4];
        for (int k = 0; k < 4; ++k) {
            top[k] = rawpair(s, x.first[i + k], x.second[i + k], y.first[i + k]);
            bottom[k] = rawpair(s, x.first[i + k], x.second[i + k], y.second[i + k]);
        }
        splitpairs(top[0], top[1], top[2], top[3], c[0], c[1]);
        splitpairs(bottom[0], bottom[1], bottom[2], bottom[3], c[2], c[3]);
        for (int k = 0; k < 4; ++k)
            c[k] = quadcolors<F>(c[k]);
    } else {
        auto corner = [&](const int* xs, const int* ys) {
            return _mm_setr_epi32(int(texel(xs[i], ys[i])), int(texel(xs[i + 1], ys[i + 1])),
                                  int(texel(xs[i + 2], ys[i + 2])),
                                  int(texel(xs[i + 3], ys[i + 3])));
        };
        c[0] = corner(x.first, y.first);
        c[1] = corner(x.second, y.first);
        c[2] = corner(x.first, y.second);
        c[3] = corner(x.second, y.second);
    }
}

#if RASTER_AVX2_BUILD
// The AVX2 sampling of the 32-bit formats: eight pixels a step, blended by bilinear8.

// Whether every texel's byte offset from the first fits the 32-bit offsets of a gather.
inline bool gatherable(const Sampler& s) {
    const int64_t last = int64_t(s.height - 1) * s.pitch;
    return last >= INT32_MIN && last + int64_t(s.width) * 4 <= INT32_MAX;
}

// Eight of a run's taps.
RASTER_AVX2 inline __m256i load8(const int* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The raw corner texels of pixels i..i+7 (order as cornertexels), gathered one by one.
RASTER_AVX2 inline void gathercorners8(const Sampler& s, const Taps& x, const Taps& y, int i,
                                       __m256i c[4]) {
    const __m256i pitch = _mm256_set1_epi32(s.pitch);
    const __m256i top = _mm256_mullo_epi32(load8(y.first + i), pitch);
    const __m256i bottom = _mm256_mullo_epi32(load8(y.second + i), pitch);
    const __m256i left = _mm256_slli_epi32(load8(x.first + i), 2);
    const __m256i right = _mm256_slli_epi32(load8(x.second + i), 2);
    const __m256i offsets[4] = {_mm256_add_epi32(top, left), _mm256_add_epi32(top, right),
                                _mm256_add_epi32(bottom, left), _mm256_add_epi32(bottom, right)};
    for (int k = 0; k < 4; ++k)
        c[k] = _mm256_i32gather_epi32(reinterpret_cast<const int*>(s.texels), offsets[k], 1);
}

// The same where each pixel's right texels lie just after its left ones: one 64-bit load per
// row and pixel (cheaper than gathers), the pairs then split into left and right texels.
RASTER_AVX2 inline void paircorners8(const Sampler& s, const Taps& x, const Taps& y, int i,
                                     __m256i c[4]) {
    for (size_t row = 0; row < 2; ++row) {
        const int* ys = row == 0 ? y.first : y.second;
        __m128i pair[8];
        for (int k = 0; k < 8; ++k)
            pair[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                s.texels + ptrdiff_t(ys[i + k]) * s.pitch + 4 * ptrdiff_t(x.first[i + k])));
        auto join = [&pair](int k) __attribute__((always_inline)) { // pixels k, k+1, k+4, k+5
            return _mm_castsi128_ps(_mm_unpacklo_epi64(pair[k], pair[k + 1]));
        };
        const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(join(0)), join(4), 1);
        const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(join(2)), join(6), 1);
        c[2 * row] = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        c[2 * row + 1] = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
}

// The four corner texels of pixels i..i+7 as colours (order as cornertexels).
template <Format F>
RASTER_AVX2 inline void cornertexels8(const Sampler& s, const Taps& x, const Taps& y, int i,
                                      __m256i c[4]) {
    const __m256i next = _mm256_add_epi32(load8(x.first + i), _mm256_set1_epi32(1));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(next, load8(x.second + i))) == -1)
        paircorners8(s, x, y, i, c);
    else
        gathercorners8(s, x, y, i, c);
    const __m256i alpha = _mm256_set1_epi32(F == Format::XRGB8888 ? int(0xFF000000u) : 0);
    for (int k = 0; k < 4; ++k)
        c[k] = _mm256_or_si256(c[k], alpha);
}

// Blends the pixels of a run with taps x and y eight at a time; the count blended (a multiple
// of eight, none for a texture too large for 32-bit offsets).
template <Format F>
RASTER_AVX2 int bilinearrun8(const Sampler& s, const Taps& x, const Taps& y, int count,
                             uint32_t* out) {
    static_assert(kQuadFormat<F>);
    if (!gatherable(s)) return 0;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i c[4];
        cornertexels8<F>(s, x, y, i, c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            bilinear8(c, load8(x.weight + i), load8(y.weight + i)));
    }
    return i;
}
#endif

// Bilinear sampling; Eight: the 32-bit formats blend eight pixels a step (the AVX2 build).
template <Format F, bool Eight>
RASTER_SPAN_BODY void samplelinearbody(const Sampler& s, const float* u, const float* v, int n,
                                       uint32_t* out) {
    const TexelReader<F> texel{s};
    Taps x, y;
    for (int start = 0; start < n; start += kSpanMax) {
        const int count = n - start < kSpanMax ? n - start : kSpanMax;
        lineartaps(s.spans, u + start, count, s.width, s.addressU, x);
        lineartaps(s.spans, v + start, count, s.height, s.addressV, y);
        int i = 0;
#if RASTER_AVX2_BUILD
        if constexpr (Eight && kQuadFormat<F>) i = bilinearrun8<F>(s, x, y, count, out + start);
#endif
        for (; i + 4 <= count; i += 4) {
            __m128i c[4];
            cornertexels<F>(s, texel, x, y, i, c);
            auto load = [](const void* p) {
                return _mm_loadu_si128(static_cast<const __m128i*>(p));
            };
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + start + i),
                bilinear4(c[0], c[1], c[2], c[3], load(x.weight + i), load(y.weight + i)));
        }
        for (; i < count; ++i) {
            const int x0 = x.first[i], x1 = x.second[i], y0 = y.first[i], y1 = y.second[i];
            out[start + i] = bilinear(texel(x0, y0), texel(x1, y0), texel(x0, y1), texel(x1, y1),
                                      x.weight[i], y.weight[i]);
        }
    }
}

// Each sampler built for the baseline and, where the build has it, for AVX2.
template <Format F>
void samplelinear(const Sampler& s, const float* u, const float* v, int n, uint32_t* out) {
    samplelinearbody<F, false>(s, u, v, n, out);
}

template <Format F>
void samplenearest(const Sampler& s, const float* u, const float* v, int n, uint32_t* out) {
    samplenearestbody<F>(s, u, v, n, out);
}

#if RASTER_AVX2_BUILD
template <Format F>
RASTER_AVX2 void samplelinearavx2(const Sampler& s, const float* u, const float* v, int n,
                                  uint32_t* out) {
    samplelinearbody<F, true>(s, u, v, n, out);
}

template <Format F>
RASTER_AVX2 void samplenearestavx2(const Sampler& s, const float* u, const float* v, int n,
                                   uint32_t* out) {
    samplenearestbody<F>(s, u, v, n, out);
}
#endif

// The format's sampler for the filter, in the build the span code chosen runs.
template <Format F> SampleFn samplerfor(Filter filter, [[maybe_unused]] SpanCode spans) {
    const bool linear = filter == Filter::Linear;
#if RASTER_AVX2_BUILD
    if (spans == SpanCode::Avx2) return linear ? samplelinearavx2<F> : samplenearestavx2<F>;
#endif
    return linear ? samplelinear<F> : samplenearest<F>;
}

} // namespace

SampleFn selectsampler(Format format, Filter filter, SpanCode spans) {
    SampleFn fn = nullptr;
    withformat(format,
               [&](auto tag) { fn = samplerfor<tag.value>(filter, usablespancode(spans)); });
    return fn;
}

bool expandable(Format format) {
    return bytesperpixel(format) != 4 && format != Format::Unknown;
}

bool expandtexture(const Texture& texture, std::vector<uint32_t>& texels, Texture& expanded) {
    State state;
    state.texture = &texture;
    Sampler s;
    if (!makesampler(state, s)) return false;
    const size_t stride = size_t(s.width) + 1;
    texels.resize(stride * size_t(s.height));
    withformat(texture.format, [&](auto tag) {
        const TexelReader<tag.value> texel{s};
        for (int y = 0; y < s.height; ++y) {
            uint32_t* row = texels.data() + size_t(y) * stride;
            for (int x = 0; x < s.width; ++x)
                row[x] = texel(x, y);
            row[s.width] = row[0];
        }
    });
    expanded = {reinterpret_cast<const uint8_t*>(texels.data()),
                s.width,
                s.height,
                int(stride * 4),
                Format::ARGB8888,
                nullptr,
                true};
    return true;
}

} // namespace raster
