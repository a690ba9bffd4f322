#include "platform/raster/spanroutine.h"

#include "platform/raster/bilinear.h"
#include "platform/raster/bytemath.h"
#include "platform/raster/setup.h"
#include "platform/raster/spanloop.h"

#include <emmintrin.h>
#if RASTER_AVX2_BUILD
#include <immintrin.h>
#endif

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The helpers below take and return eight-lane vectors; each is inlined into the builds of the
// routines, so no call ever passes one, and the baseline build's ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace raster {

namespace {

// Eight lanes, one pixel each: generic vectors, which the baseline build runs as pairs of SSE2
// registers, the AVX2 build in single registers and the page's build as WebAssembly SIMD. The
// arithmetic is the separate passes' own, lane for lane, in the same order (no fused
// multiply-adds: see spanloop.h), so every build gives their bits.
using Floats = float __attribute__((vector_size(32)));
using Ints = int32_t __attribute__((vector_size(32)));
using Ints4 = int32_t __attribute__((vector_size(16)));
using Floats4 = float __attribute__((vector_size(16)));
using Shorts = int16_t __attribute__((vector_size(16)));

constexpr int kGroup = 8;

// A vector's bits are taken as another vector type of its size with a cast, which both
// compilers allow between vectors: a function doing it would pass eight-lane vectors by value
// into the AVX2 routines, which clang refuses.

// v in every lane: one broadcast, from four lanes. (An initialiser list of eight becomes eight
// inserts; adding v to a zero vector keeps the add for floats, as -0 + 0 is +0, and builds the
// integers with inserts.)
RASTER_SPAN_STEP Floats splat(float v) {
    const Floats4 four = {v, v, v, v};
    return __builtin_shufflevector(four, four, 0, 1, 2, 3, 0, 1, 2, 3);
}

RASTER_SPAN_STEP Ints splat(int32_t v) {
    const Ints4 four = {v, v, v, v};
    return __builtin_shufflevector(four, four, 0, 1, 2, 3, 0, 1, 2, 3);
}

constexpr Floats kLaneFloats = {0, 1, 2, 3, 4, 5, 6, 7};

RASTER_SPAN_STEP Ints truncate(Floats t) {
    return __builtin_convertvector(t, Ints);
}

RASTER_SPAN_STEP Floats tofloat(Ints i) {
    return __builtin_convertvector(i, Floats);
}

// Lanes of a where mask (all ones or zero per lane) is set, else of b.
RASTER_SPAN_STEP Shorts choose(Shorts mask, Shorts a, Shorts b) {
#if defined(__clang__)
    return (mask & a) | (~mask & b); // clang makes this one select
#else
    return mask ? a : b; // GCC makes this one blend, the bit operations three
#endif
}

// The larger and the smaller lanes, as the samplers' t > a ? t : a and t < a ? t : a (NaN in t
// gives a): written as selects of the lanes themselves, which the compilers make single max and
// min instructions where the build has them.
RASTER_SPAN_STEP Floats atleast(Floats t, Floats a) {
    return t > a ? t : a;
}

RASTER_SPAN_STEP Floats atmost(Floats t, Floats a) {
    return t < a ? t : a;
}

RASTER_SPAN_STEP Ints atleast(Ints t, Ints a) {
    return t > a ? t : a;
}

RASTER_SPAN_STEP Ints atmost(Ints t, Ints a) {
    return t < a ? t : a;
}

// floor(t) for |t| < 2^31, as the samplers take it.
RASTER_SPAN_STEP Ints floorlanes(Floats t) {
    const Ints i = truncate(t);
    return i + (tofloat(i) > t);
}

RASTER_SPAN_STEP Ints4 half(Ints v, int which) {
    return which == 0 ? __builtin_shufflevector(v, v, 0, 1, 2, 3)
                      : __builtin_shufflevector(v, v, 4, 5, 6, 7);
}

RASTER_SPAN_STEP __m128i halfregister(Ints v, int which) {
    return (__m128i)(half(v, which));
}

RASTER_SPAN_STEP bool anylane(Ints mask) {
    return _mm_movemask_epi8(_mm_or_si128(halfregister(mask, 0), halfregister(mask, 1))) != 0;
}

RASTER_SPAN_STEP bool anylane(Shorts mask) {
    return _mm_movemask_epi8((__m128i)(mask)) != 0;
}

// Lanes 0-3 (which 0) or 4-7 of a mask of eight 16-bit lanes, widened to 32 bits.
RASTER_SPAN_STEP __m128i widenhalf(Shorts mask, int which) {
    const __m128i m = (__m128i)(mask);
    return which == 0 ? _mm_unpacklo_epi16(m, m) : _mm_unpackhi_epi16(m, m);
}

// One texture axis as the taps address it: wrapped onto a power-of-two size (mask size - 1) or
// clamped (mask all ones). Both limit the texel coordinate to [low, high] first, so the loops
// take one form: a clamp to the texture, or for a wrap to +-2^30, where the samplers take 0
// instead; both are multiples of the size there, so they give the same texels and weights (NaN
// gives low, as 0 would).
struct Axis {
    Floats size, low, high;
    Ints mask, last; // last: the last texel's index
};

RASTER_SPAN_STEP Axis makeaxis(int size, Address address) {
    const bool clamp = address == Address::Clamp;
    const float limit = float(1 << 30);
    return {splat(float(size)), splat(clamp ? 0.0f : -limit),
            splat(clamp ? float(size - 1) : limit), splat(clamp ? -1 : size - 1), splat(size - 1)};
}

RASTER_SPAN_STEP Floats limit(Floats t, const Axis& a) {
    return atmost(atleast(t, a.low), a.high);
}

struct Taps {
    Ints first, second, weight; // as the samplers' lineartaps give them
};

RASTER_SPAN_STEP Taps axistaps(Floats coordinate, const Axis& a) {
    const Floats t = limit(coordinate * a.size - 0.5f, a);
    const Ints k = floorlanes(t);
    const Ints next = (k + 1) & a.mask;
    return {k & a.mask, atmost(next, a.last), truncate((t - tofloat(k)) * 256.0f)};
}

// The diffuse colour interpolates to white at every pixel of the triangle, so that modulating
// leaves each texel as it is: each channel's plane is rhw's own (the channel is 1 at every
// vertex, weighted by rhw), or constant 1 without perspective. With perspective a channel is
// then x * (1 / x) in float for the pixel's x = rhw, which is 1 or 1 - 2^-24 wherever x and its
// reciprocal are normal: whiteonspan tells that for each span.
bool whitetriangle(const TriangleSetup& s) {
    if (!s.constantColor || s.packedColor != 0xFFFFFFFFu) return false;
    const Plane& rhw = s.planes[kRhw];
    for (int k = kR; k <= kA; ++k) {
        const Plane& c = s.planes[k];
        const bool white = s.perspectiveColor
                               ? c.value == rhw.value && c.dx == rhw.dx && c.dy == rhw.dy
                               : c.value == 1.0 && c.dx == 0.0 && c.dy == 0.0;
        if (!white) return false;
    }
    return true;
}

// For a white triangle: every pixel of the span has the colour white. rhw (q + dq * column) is
// monotonic along the span, so its ends tell.
bool whiteonspan(const TriangleSetup& s, float q, float dq, int offset, int n) {
    if (!s.perspectiveColor) return true;
    auto normal = [](float x) { return x > 0x1p-120f && x < 0x1p120f; };
    return normal(q + dq * float(offset)) && normal(q + dq * float(offset + n - 1));
}

// A 16-bit depth ramp in float: the stored value at lane k of the span's group is
// floor(z(k) * scale + 0.5) clamped to 0..scale (as depthfromz31 takes it), here whole + floor(r
// + step * k) with r the fraction at the group's first column. A lane whose fraction lies within
// margin of a whole number, where float and the passes' double could round apart, has its group
// taken in double as the passes take it, so the values are theirs exactly.
struct DepthRamp {
    Ints whole, top;                      // top: scale, the largest value
    Floats fraction, step, margin, upper; // upper: 1 - margin
    double z, dz, scale;                  // for the groups taken in double
};

RASTER_SPAN_STEP bool makeramp(const Pipeline& p, const TriangleSetup& s, double px, double py,
                               DepthRamp& d) {
    d.z = evaluate(s.planes[kZ], px, py);
    d.dz = s.planes[kZ].dx;
    d.scale = p.depthScale;
    const double at = d.z * d.scale + 0.5, step = d.dz * d.scale;
    // Beyond these the float steps lose the precision the margin allows for: take the passes.
    if (!(std::fabs(at) < 0x1p24 && std::fabs(step) < 0x1p16)) return false;
    d.top = splat(int32_t(d.scale));
    if (d.dz == 0.0) {
        // Every pixel of the row has z itself (z + 0 * i): its value, with a fraction of one
        // half, which no step moves near a whole number.
        d.whole = splat(int32_t(depthfromz31(d.z, d.scale)));
        d.fraction = splat(0.5f);
        d.step = splat(0.0f);
        d.margin = splat(0.25f);
        d.upper = splat(0.75f);
        return true;
    }
    const double whole = std::floor(at);
    d.whole = splat(int32_t(whole));
    d.fraction = splat(float(at - whole));
    d.step = splat(float(step));
    // The float steps' rounding (a few 2^-24 of 1 + 64 |step|) and the double evaluation's
    // (a few 2^-53 of at + 64 |step|), with room to spare.
    const double reach = 1.0 + kSpanMax * std::fabs(step);
    const float margin = float(0x1p-21 * reach + 0x1p-48 * (std::fabs(at) + reach));
    d.margin = splat(margin);
    d.upper = splat(1.0f - margin);
    return true;
}

// A group's depths as eight 16-bit lanes, each less 32768 (as signed lanes compare in the
// order of the stored values: SSE2 has no unsigned compare of words).
RASTER_SPAN_STEP Shorts rampdepths(const DepthRamp& d, Floats column, int firstColumn) {
    const Floats r = d.fraction + d.step * column;
    const Ints whole = floorlanes(r);
    const Floats fraction = r - tofloat(whole);
    Ints z;
    if (anylane((fraction < d.margin) | (fraction > d.upper))) {
        alignas(32) int32_t exact[kGroup];
        for (int i = 0; i < kGroup; ++i)
            exact[i] = int32_t(depthfromz31(d.z + d.dz * double(firstColumn + i), d.scale));
        std::memcpy(&z, exact, sizeof z);
    } else {
        z = atmost(atleast(d.whole + whole, splat(0)), d.top);
    }
    const Ints biased = z - 32768; // in the range of int16: the pack keeps each value
    return (Shorts)(_mm_packs_epi32(halfregister(biased, 0), halfregister(biased, 1)));
}

// The compare as three lanes masks: which of less, equal and greater pass.
struct DepthCompare {
    Shorts less, equal, greater;
};

RASTER_SPAN_STEP DepthCompare makecompare(Compare func) {
    auto masks = [](int16_t less, int16_t equal, int16_t greater) {
        return DepthCompare{Shorts{} + less, Shorts{} + equal, Shorts{} + greater};
    };
    switch (func) {
    case Compare::Never:
        return masks(0, 0, 0);
    case Compare::Less:
        return masks(-1, 0, 0);
    case Compare::Equal:
        return masks(0, -1, 0);
    case Compare::LessEqual:
        return masks(-1, -1, 0);
    case Compare::Greater:
        return masks(0, 0, -1);
    case Compare::NotEqual:
        return masks(-1, 0, -1);
    case Compare::GreaterEqual:
        return masks(0, -1, -1);
    case Compare::Always:
    default:
        return masks(-1, -1, -1);
    }
}

constexpr Shorts kLaneShorts = {0, 1, 2, 3, 4, 5, 6, 7};

// The depth test of a group's count (1..8) lanes (z as rampdepths gives them) against the
// stored depths at zrow, passing depths written with write; the lanes that pass. Roomy: the row
// holds eight depths from zrow inside the clip rectangle, whose rows this thread alone draws, so
// a short group too is read and written whole, its lanes past count written back as they were.
RASTER_SPAN_STEP Shorts testdepths(uint8_t* zrow, int count, bool roomy, Shorts z,
                                   const DepthCompare& c, bool write) {
    // A short group without room goes through a buffer; the others' values never go through
    // memory (a copy into the buffer then read whole would stall the load).
    const bool whole = count == kGroup || roomy;
    uint16_t tail[kGroup] = {};
    if (!whole) std::memcpy(tail, zrow, size_t(count) * 2);
    const Shorts raw = (Shorts)(_mm_loadu_si128(
        reinterpret_cast<const __m128i*>(whole ? zrow : reinterpret_cast<uint8_t*>(tail))));
    const Shorts sign = Shorts{} + int16_t(-32768);
    const Shorts old = raw ^ sign;
    const Shorts pass = ((z < old) & c.less) | ((z == old) & c.equal) | ((z > old) & c.greater);
    const Shorts live = pass & (kLaneShorts < int16_t(count));
    if (write) {
        const __m128i updated = (__m128i)(choose(live, z ^ sign, raw));
        if (whole) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(zrow), updated);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tail), updated);
            std::memcpy(zrow, tail, size_t(count) * 2);
        }
    }
    return live;
}

// A texel and its right neighbour (the wrap column standing in at the row's end), one load.
RASTER_SPAN_STEP __m128i texelpair(const uint8_t* texels, int32_t offset) {
    // A plain 64-bit load (a copy into a vector would insert the pair into a zeroed register: a
    // shuffle per pair besides the load).
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + offset));
}

// A group's texel addresses and weights, kept from the pass that finds them to the one that
// reads the texels (see texturedspanbody): byte offsets of the top and bottom rows' pairs (or of
// the nearest texels, in top), and the weights across and down.
struct GroupTaps {
    alignas(32) int32_t top[kGroup], bottom[kGroup], wx[kGroup], wy[kGroup];
};

RASTER_SPAN_STEP void keep(Ints v, int32_t (&at)[kGroup]) {
    std::memcpy(at, &v, sizeof at);
}

RASTER_SPAN_STEP void keeptaps(const Taps& x, const Taps& y, int32_t pitch, GroupTaps& t) {
    const Ints column = x.first * 4;
    keep(y.first * pitch + column, t.top);
    keep(y.second * pitch + column, t.bottom);
    keep(x.weight, t.wx);
    keep(y.weight, t.wy);
}

#if RASTER_AVX2_BUILD
// One row's texel pairs for a group, one 64-bit load a pixel (gathers are slower on some
// processors than the loads they stand for), split into the left and right texels of pixels
// 0-3 in the low halves and 4-7 in the high ones, as bilinear8 takes them.
RASTER_AVX2 inline void loadpairs8(const uint8_t* texels, const int32_t* at, __m256i& left,
                                   __m256i& right) {
    __m128i pair[kGroup];
    for (int k = 0; k < kGroup; ++k)
        pair[k] = texelpair(texels, at[k]);
    auto join = [&pair](int k) __attribute__((always_inline)) { // pixels k, k + 1
        return _mm_castsi128_ps(_mm_unpacklo_epi64(pair[k], pair[k + 1]));
    };
    const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(join(0)), join(4), 1);
    const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(join(2)), join(6), 1);
    left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The bilinear colours of a group of eight in AVX2: pixels 0-3 and 4-7 of the texel pairs at
// the offsets top and bottom. Inlined into the AVX2 routines (flatten), which alone call it.
RASTER_AVX2 inline void bilinear8group(const uint8_t* texels, const GroupTaps& t,
                                       __m128i colors[2]) {
    __m256i c[4];
    loadpairs8(texels, t.top, c[0], c[1]);
    loadpairs8(texels, t.bottom, c[2], c[3]);
    const __m256i blended = bilinear8(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.wx)),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.wy)));
    colors[0] = _mm256_castsi256_si128(blended);
    colors[1] = _mm256_extracti128_si256(blended, 1);
}
#endif

// The bilinear colours of a group: pixels 0-3 and 4-7. Eight: in AVX2, eight at a time.
template <bool Eight>
RASTER_SPAN_STEP void bilineargroup(const uint8_t* texels, const GroupTaps& t, __m128i colors[2]) {
#if RASTER_AVX2_BUILD
    if constexpr (Eight) return bilinear8group(texels, t, colors);
#endif
    for (int h = 0; h < 2; ++h) {
        const int i = 4 * h;
        __m128i c00, c10, c01, c11;
        splitpairs(texelpair(texels, t.top[i]), texelpair(texels, t.top[i + 1]),
                   texelpair(texels, t.top[i + 2]), texelpair(texels, t.top[i + 3]), c00, c10);
        splitpairs(texelpair(texels, t.bottom[i]), texelpair(texels, t.bottom[i + 1]),
                   texelpair(texels, t.bottom[i + 2]), texelpair(texels, t.bottom[i + 3]), c01,
                   c11);
        auto four = [](const int32_t* w) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
        };
        colors[h] = bilinear4(c00, c10, c01, c11, four(t.wx + i), four(t.wy + i));
    }
}

// As the samplers' nearestindices for one axis: the texel covering each coordinate.
RASTER_SPAN_STEP Ints nearestindex(Floats coordinate, const Axis& a) {
    return floorlanes(limit(coordinate * a.size, a)) & a.mask;
}

// The nearest texels of a group, pixels 0-3 and 4-7, with alpha made opaque where the format
// has none (opaque: 0xFF000000, else 0).
RASTER_SPAN_STEP void nearestgroup(const uint8_t* texels, const int32_t* at, int32_t opaque,
                                   __m128i colors[2]) {
    for (int h = 0; h < 2; ++h) {
        uint32_t t[4];
        for (int k = 0; k < 4; ++k)
            std::memcpy(&t[k], texels + at[4 * h + k], 4);
        const __m128i texel = _mm_setr_epi32(int(t[0]), int(t[1]), int(t[2]), int(t[3]));
        colors[h] = _mm_or_si128(texel, _mm_set1_epi32(opaque));
    }
}

// Writes a group's colours to the count pixels from row on where live (whose lanes from count
// on are clear). Roomy as for testdepths: a short group of a 32-bit format too is then written
// whole, its other pixels with the values they hold.
template <Format F>
RASTER_SPAN_STEP void storegroup(uint8_t* row, int count, bool roomy, const __m128i colors[2],
                                 Shorts live) {
    using T = PixelTraits<F>;
    if constexpr (T::bytes == 4) {
        if (count == kGroup || roomy) {
            // fromargb of a 32-bit format keeps the colour, less the alpha it has no room for.
            const __m128i kept = _mm_set1_epi32(F == Format::ARGB8888 ? -1 : 0x00FFFFFF);
            if (_mm_movemask_epi8((__m128i)(live)) == 0xFFFF) { // every pixel: no need to read
                for (int h = 0; h < 2; ++h)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(row) + h,
                                     _mm_and_si128(colors[h], kept));
                return;
            }
            for (int h = 0; h < 2; ++h) {
                __m128i* at = reinterpret_cast<__m128i*>(row) + h;
                const __m128i mask = widenhalf(live, h);
                const __m128i color = _mm_and_si128(colors[h], kept);
                _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(mask, color),
                                                  _mm_andnot_si128(mask, _mm_loadu_si128(at))));
            }
            return;
        }
    }
    alignas(16) uint32_t argb[kGroup];
    std::memcpy(argb, colors, sizeof argb);
    for (int i = 0; i < count; ++i)
        if (live[i]) T::store(row + ptrdiff_t(i) * T::bytes, T::fromargb(argb[i]));
}

// Tinted: the texels are modulated by the triangle's constant colour, which is not white.
template <Format F, bool Depth, bool Linear, bool Eight, bool Tinted>
RASTER_SPAN_BODY bool texturedspanbody(const Pipeline& p, const TriangleSetup& s, int x, int y,
                                       int n) {
    // As interpolatespan: values stepped from the aligned column group holding x.
    const int origin = x & ~(kSpanMax - 1), offset = x - origin;
    const double px = origin - s.x0, py = y - s.y0;
    auto base = [&](int k) { return float(evaluate(s.planes[k], px, py)); };
    auto step = [&](int k) { return float(s.planes[k].dx); };
    const float q = base(kRhw), dq = step(kRhw);
    // The colour modulating the texels, as the passes take it: a white one leaves them as they
    // are (spanfortriangle lets through only the white triangles whitetriangle confirms), any
    // other constant one multiplies them where it is what interpolation gives every pixel.
    if constexpr (Tinted) {
        if (!constantonspan(s, px, py, offset, n)) return false;
    } else {
        if (p.modulate && !whiteonspan(s, q, dq, offset, n)) return false;
    }
    const __m128i tint = _mm_set1_epi32(int32_t(s.packedColor));
    DepthRamp ramp{};
    uint8_t* zrow = nullptr;
    DepthCompare compare{};
    if constexpr (Depth) {
        if (!makeramp(p, s, px, py, ramp)) return false;
        zrow = p.depth.data + ptrdiff_t(y) * p.depth.pitch + ptrdiff_t(x) * 2;
        compare = makecompare(p.depthFunc);
    }
    // Copies of what the loop reads: its stores could otherwise alias them.
    const uint8_t* const texels = p.sampler.texels;
    const int32_t pitch = p.sampler.pitch;
    const bool perspective = s.perspectiveTexture, write = p.depthWrite;
    const int clipRight = p.clipRight;
    const int32_t opaque = p.sampler.opaque ? int32_t(0xFF000000u) : 0;
    const Axis across = makeaxis(p.sampler.width, p.sampler.addressU);
    const Axis down = makeaxis(p.sampler.height, p.sampler.addressV);
    // Each lane's value is the passes': base + step * column, times 1 / rhw with perspective.
    const Floats bu = splat(base(kU)), su = splat(step(kU)), bv = splat(base(kV)),
                 sv = splat(step(kV)), bq = splat(q), sq = splat(dq);
    uint8_t* row =
        p.color.pixels + ptrdiff_t(y) * p.color.pitch + ptrdiff_t(x) * PixelTraits<F>::bytes;
    // Two loops over the span's groups: the first tests depth and finds each group's texels,
    // the second reads and blends them and stores. Each group's steps form one long chain of
    // dependent latencies; taken in one loop, too few groups fit in the processor's window to
    // hide it, and the fused loop ran slower than the separate passes.
    GroupTaps taps[kSpanMax / kGroup];
    Shorts lives[kSpanMax / kGroup];
    bool drawn[kSpanMax / kGroup];
    Floats column = float(offset) + kLaneFloats;
    for (int g = 0, k = 0; g < n; g += kGroup, ++k, column += float(kGroup)) {
        const int count = n - g < kGroup ? n - g : kGroup;
        Shorts live = kLaneShorts < int16_t(count);
        if constexpr (Depth) {
            const Shorts z = rampdepths(ramp, column, offset + g);
            const bool roomy = x + g + kGroup <= clipRight;
            live = testdepths(zrow + ptrdiff_t(g) * 2, count, roomy, z, compare, write);
        }
        lives[k] = live;
        drawn[k] = !Depth || anylane(live);
        if (!drawn[k]) continue;
        Floats u = bu + su * column, v = bv + sv * column;
        if (perspective) {
            const Floats w = 1.0f / (bq + sq * column);
            u *= w;
            v *= w;
        }
        if constexpr (Linear)
            keeptaps(axistaps(u, across), axistaps(v, down), pitch, taps[k]);
        else
            keep(nearestindex(v, down) * pitch + nearestindex(u, across) * 4, taps[k].top);
    }
    for (int g = 0, k = 0; g < n; g += kGroup, ++k) {
        if (!drawn[k]) continue;
        __m128i colors[2];
        if constexpr (Linear)
            bilineargroup<Eight>(texels, taps[k], colors);
        else
            nearestgroup(texels, taps[k].top, opaque, colors);
        if constexpr (Tinted)
            for (__m128i& c : colors)
                c = multiply8x4(c, tint);
        const int count = n - g < kGroup ? n - g : kGroup;
        const bool roomy = x + g + kGroup <= clipRight;
        storegroup<F>(row + ptrdiff_t(g) * PixelTraits<F>::bytes, count, roomy, colors, lives[k]);
    }
    return true;
}

// Each routine in the baseline build and, where the build has it, the AVX2 one.
template <Format F, bool Depth, bool Linear, bool Tinted>
bool texturedspan(const Pipeline& p, const TriangleSetup& s, int x, int y, int n) {
    return texturedspanbody<F, Depth, Linear, false, Tinted>(p, s, x, y, n);
}

#if RASTER_AVX2_BUILD
template <Format F, bool Depth, bool Linear, bool Tinted>
RASTER_AVX2 __attribute__((flatten)) bool
texturedspanavx2(const Pipeline& p, const TriangleSetup& s, int x, int y, int n) {
    return texturedspanbody<F, Depth, Linear, true, Tinted>(p, s, x, y, n);
}
#endif

template <Format F, bool Depth, bool Linear, bool Tinted>
SpanFn texturedfor([[maybe_unused]] SpanCode spans) {
#if RASTER_AVX2_BUILD
    if (spans == SpanCode::Avx2) return texturedspanavx2<F, Depth, Linear, Tinted>;
#endif
    return texturedspan<F, Depth, Linear, Tinted>;
}

template <Format F, bool Tinted> SpanFn texturedfor(SpanCode spans, bool depth, bool linear) {
    if (depth)
        return linear ? texturedfor<F, true, true, Tinted>(spans)
                      : texturedfor<F, true, false, Tinted>(spans);
    return linear ? texturedfor<F, false, true, Tinted>(spans)
                  : texturedfor<F, false, false, Tinted>(spans);
}

bool poweroftwo(int size) {
    return (size & (size - 1)) == 0;
}

bool addressable(int size, Address address) {
    return address == Address::Clamp || poweroftwo(size);
}

} // namespace

SpanFn spanfortriangle(const Pipeline& p, const TriangleSetup& s) {
    const bool mag = s.sample == p.magSample;
    if (!p.modulate) return mag ? p.magSpan : p.minSpan;
    if (!s.constantColor) return nullptr;
    if (s.packedColor != 0xFFFFFFFFu) return mag ? p.magTintedSpan : p.minTintedSpan;
    return whitetriangle(s) ? (mag ? p.magSpan : p.minSpan) : nullptr;
}

SpanFn selectspan(const Pipeline& p, Format textureFormat, Filter filter, bool tinted) {
    const Sampler& t = p.sampler;
    const bool linear = filter == Filter::Linear;
    const bool wide = textureFormat == Format::ARGB8888 || textureFormat == Format::XRGB8888;
    // Bilinear pairs are read through the wrap column, which only the widened copies have.
    if (!p.textured || !wide || (linear && !t.wrapColumn)) return nullptr;
    if (!addressable(t.width, t.addressU) || !addressable(t.height, t.addressV)) return nullptr;
    // Texel offsets are taken in 32 bits.
    if (int64_t(t.height) * t.pitch > INT32_MAX) return nullptr;
    if (p.specular || p.blend || (p.depthTest && !p.depth16)) return nullptr;
    if (tinted && !p.modulate) return nullptr;
    SpanFn fn = nullptr;
    withdirectformat(p.color.format, [&](auto tag) {
        fn = tinted ? texturedfor<tag.value, true>(p.spans, p.depthTest, linear)
                    : texturedfor<tag.value, false>(p.spans, p.depthTest, linear);
    });
    return fn;
}

} // namespace raster
