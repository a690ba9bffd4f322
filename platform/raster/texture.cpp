#include "platform/raster/texture.h"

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

// floor(x), without a library call: beyond 2^23 every float is an integer already.
inline float floorfast(float x) {
    if (!(std::fabs(x) < 8388608.0f)) return x;
    const float t = float(int(x));
    return t > x ? t - 1.0f : t;
}

// The fraction of u in [0, 1); non-finite u gives 0.
inline float wrapunit(float u) {
    const float f = u - floorfast(u);
    return f >= 0.0f && f < 1.0f ? f : 0.0f;
}

// t limited to [0, top]; NaN gives 0.
inline float clampfloat(float t, float top) {
    if (!(t >= 0.0f)) return 0.0f;
    return t < top ? t : top;
}

// The texel of an axis of the given size that covers coordinate u.
inline int nearestindex(float u, int size, Address address) {
    const float top = float(size - 1);
    if (address == Address::Wrap) return int(clampfloat(wrapunit(u) * float(size), top));
    return int(clampfloat(u * float(size), top));
}

// The two texels of an axis that bilinear filtering blends, and the weight of the second (0..256).
struct Taps {
    int i0, i1;
    int weight1;
};

inline Taps lineartaps(float u, int size, Address address) {
    Taps taps;
    if (!std::isfinite(u)) return {0, 0, 0};
    if (address == Address::Wrap) {
        const float t = wrapunit(u) * float(size) - 0.5f; // in [-0.5, size - 0.5)
        const float f = floorfast(t);
        taps.i0 = int(f);
        taps.weight1 = int((t - f) * 256.0f);
        taps.i1 = taps.i0 + 1;
        if (taps.i0 < 0) taps.i0 += size;
        if (taps.i0 >= size) taps.i0 = size - 1;
        if (taps.i1 >= size) taps.i1 -= size;
        return taps;
    }
    const float t = clampfloat(u * float(size) - 0.5f, float(size - 1));
    const float f = floorfast(t);
    taps.i0 = int(f);
    taps.weight1 = int((t - f) * 256.0f);
    taps.i1 = taps.i0 + 1 < size ? taps.i0 + 1 : size - 1;
    return taps;
}

template <Format F> inline uint32_t texel(const Sampler& s, int x, int y) {
    using T = PixelTraits<F>;
    return T::toargb(T::load(s.texels + ptrdiff_t(y) * s.pitch + ptrdiff_t(x) * T::bytes),
                     s.palette);
}

// Blends four colours with weights (256 - wx, wx) across and (256 - wy, wy) down, per channel.
inline uint32_t bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, int wx, int wy) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int top = int((c00 >> shift) & 0xFF) * (256 - wx) + int((c10 >> shift) & 0xFF) * wx;
        const int bottom =
            int((c01 >> shift) & 0xFF) * (256 - wx) + int((c11 >> shift) & 0xFF) * wx;
        const int value = (top * (256 - wy) + bottom * wy + 32768) >> 16;
        out |= uint32_t(value) << shift;
    }
    return out;
}

template <Format F>
void samplenearest(const Sampler& s, const float* u, const float* v, int n, uint32_t* out) {
    for (int i = 0; i < n; ++i)
        out[i] = texel<F>(s, nearestindex(u[i], s.width, s.addressU),
                          nearestindex(v[i], s.height, s.addressV));
}

template <Format F>
void samplelinear(const Sampler& s, const float* u, const float* v, int n, uint32_t* out) {
    for (int i = 0; i < n; ++i) {
        const Taps x = lineartaps(u[i], s.width, s.addressU);
        const Taps y = lineartaps(v[i], s.height, s.addressV);
        out[i] = bilinear(texel<F>(s, x.i0, y.i0), texel<F>(s, x.i1, y.i0), texel<F>(s, x.i0, y.i1),
                          texel<F>(s, x.i1, y.i1), x.weight1, y.weight1);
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
