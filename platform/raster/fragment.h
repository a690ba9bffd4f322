// The per-fragment pipeline shared by triangles and lines: depth test, texture, combine,
// specular, blend and store, run over a horizontal run of up to kSpanMax fragments at a time.
#pragma once

#include "platform/raster/blend.h"
#include "platform/raster/combine.h"
#include "platform/raster/depth.h"
#include "platform/raster/raster.h"
#include "platform/raster/texture.h"

#include <cstddef>
#include <cstdint>

namespace raster {

constexpr int kSpanMax = 64;

// A run of fragments on one row, filled by a primitive's interpolation and consumed by
// shadefragments. Only the fields the pipeline uses need be filled.
struct Fragments {
    int n = 0;
    uint32_t color[kSpanMax];       // diffuse, 0xAARRGGBB
    uint32_t specular[kSpanMax];    // 0x00RRGGBB (used with Pipeline::specular)
    float u[kSpanMax], v[kSpanMax]; // texture coordinates (used when textured)
    uint32_t depth[kSpanMax];       // stored-depth values (used with depthTest)
    uint8_t live[kSpanMax];         // set by the depth test
    bool white = false;             // every color[i] is 0xFFFFFFFF: modulating changes nothing
};

struct Pipeline;
struct TriangleSetup;

// Draws the n pixels of a triangle from (x, y) on, which lie inside the clip rectangle and in one
// aligned group of kSpanMax columns, in one pass (see spanroutine.h). False, with nothing drawn,
// for a span it is not built for: the caller then runs the separate passes.
using SpanFn = bool (*)(const Pipeline&, const TriangleSetup&, int x, int y, int n);

// Everything a primitive needs from Target and State, resolved once per primitive.
struct Pipeline {
    PixelBuffer color;
    DepthBuffer depth;
    // The clip rectangle intersected with the colour (and used depth) buffer; right/bottom
    // exclusive, never empty.
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    SpanCode spans = SpanCode::Baseline; // usable: Avx2 only where the CPU has it
    bool gouraud = true;
    bool perspective = true;
    bool depthTest = false;
    bool depthWrite = false;
    bool depth16 = true;
    Compare depthFunc = Compare::LessEqual;
    double depthScale = 65535.0;
    bool textured = false;
    Sampler sampler;
    SampleFn magSample = nullptr, minSample = nullptr;
    // The fused routines for triangles sampled with magSample and minSample (null: none), and
    // those for triangles whose constant colour, modulating the texels, is not white.
    SpanFn magSpan = nullptr, minSpan = nullptr;
    SpanFn magTintedSpan = nullptr, minTintedSpan = nullptr;
    bool modulate = true;
    bool specular = false;
    bool blend = false;
    Blend srcBlend = Blend::One, dstBlend = Blend::Zero;
};

// Resolves target and state. False when nothing can be drawn: a P8 or Unknown target, no
// pixels, or an empty clip rectangle. A depth test without a depth buffer is turned off.
bool makepipeline(const Target&, const State&, Pipeline&);

// Draws a triangle as drawtriangle does, with the target and state resolved once into p for
// all the triangles of a draw.
void drawtriangle(const Pipeline& p, const Vertex& v0, const Vertex& v1, const Vertex& v2);

// As storeargbspan, but with a mask (or null for all), only the pixels whose mask byte is
// non-zero change. Selects take the place of conditional stores so that the loop stays free of
// branches: the others are rewritten with the value they hold.
template <Format F>
void storelivespan(uint8_t* row, int n, const uint32_t* argb, const uint8_t* mask) {
    if (!mask) return storeargbspan<F>(row, n, argb);
    using T = PixelTraits<F>;
    for (int i = 0; i < n; ++i) {
        uint8_t* pixel = row + i * T::bytes;
        const uint32_t old = T::load(pixel);
        T::store(pixel, mask[i] ? T::fromargb(argb[i]) : old);
    }
}

// Shades f.n fragments at pixels (x .. x + f.n - 1, y), which must lie inside the clip
// rectangle, and writes the survivors to the target. sample is the texture routine chosen for
// the primitive (used when p.textured).
template <Format F>
void shadefragments(const Pipeline& p, SampleFn sample, int x, int y, Fragments& f) {
    const int n = f.n;
    const uint8_t* mask = nullptr;
    if (p.depthTest) {
        uint8_t* zrow =
            p.depth.data + ptrdiff_t(y) * p.depth.pitch + ptrdiff_t(x) * (p.depth16 ? 2 : 4);
        const int passed =
            depthtestspan(p.spans, zrow, p.depth16, p.depthFunc, p.depthWrite, f.depth, f.live, n);
        if (passed == 0) return;
        if (passed < n) mask = f.live;
    }
    if (p.textured) {
        if (p.modulate && f.white) {
            sample(p.sampler, f.u, f.v, n, f.color);
        } else {
            uint32_t texel[kSpanMax];
            sample(p.sampler, f.u, f.v, n, texel);
            combinetexture(p.spans, p.modulate, texel, f.color, n);
        }
    }
    if (p.specular) addspecular(f.specular, f.color, n);
    uint8_t* row =
        p.color.pixels + ptrdiff_t(y) * p.color.pitch + ptrdiff_t(x) * PixelTraits<F>::bytes;
    if (p.blend) {
        uint32_t dst[kSpanMax];
        loadargbspan<F>(row, n, dst, p.color.palette);
        blendspan(p.srcBlend, p.dstBlend, f.color, dst, n, f.color);
    }
    storelivespan<F>(row, n, f.color, mask);
}

// A colour channel in 0..1 (clamped; NaN as 0) as a byte, rounded. The conversion goes through
// int32 so that span loops of it vectorise (SSE2 has no float to uint32 conversion); c is not
// negative there, so adding a half and truncating rounds it.
inline uint32_t channelbyte(float c) {
    c = c > 0.0f ? c : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    return uint32_t(int32_t(c * 255.0f + 0.5f)); // NOLINT(bugprone-incorrect-roundings)
}

inline uint32_t packcolor(float r, float g, float b, float a) {
    return channelbyte(a) << 24 | channelbyte(r) << 16 | channelbyte(g) << 8 | channelbyte(b);
}

} // namespace raster
