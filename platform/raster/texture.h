// Texture sampling stage: nearest and bilinear lookups with wrap or clamp addressing, one routine
// per texel format and filter, chosen once per primitive.
#pragma once

#include "platform/raster/raster.h"

#include <cstdint>
#include <vector>

namespace raster {

// What the samplers read: a texture's memory and its addressing modes.
struct Sampler {
    const uint8_t* texels = nullptr;
    int width = 0, height = 0, pitch = 0;
    const uint32_t* palette = nullptr;
    Address addressU = Address::Wrap, addressV = Address::Wrap;
    SpanCode spans = SpanCode::Baseline; // the build of the span loops the samplers call
    bool wrapColumn = false;             // as Texture's
    bool opaque = false; // XRGB8888 texels: their top byte is no alpha, read as 0xFF
};

// Writes the 0xAARRGGBB texel colours at the n coordinates (u[i], v[i]) to out. Texel centres
// lie at (i + 0.5) / size; coordinates that are not finite read texel 0.
using SampleFn = void (*)(const Sampler&, const float* u, const float* v, int n, uint32_t* out);

// Fills sampler from the state's texture. False when there is no usable texture (none, no
// texels, a size below 1, an unknown format, or P8 without a palette).
bool makesampler(const State&, Sampler&);

// The sampling routine for a texel format and filter, in the build asked for where the CPU has
// it; null for Unknown.
SampleFn selectsampler(Format, Filter, SpanCode = SpanCode::Avx2);

// Whether a texture of the format reads faster once expanded (its texels are widened or looked
// up in a palette on every read).
bool expandable(Format);

// Writes texture's texels into texels (resized to (width + 1) * height) as ARGB8888 with a wrap
// column, each the colour the samplers read for it, and describes that copy in expanded:
// sampling the copy gives the same colours as sampling texture. False, with nothing written, for a
// texture that makesampler would refuse.
bool expandtexture(const Texture& texture, std::vector<uint32_t>& texels, Texture& expanded);

// A texture's widened copy (expandtexture's), kept with its surface so that it is made once and
// again only after the surface's texels or palette have changed. stamp names the state of the
// surface it was made from (0: not made yet). drawn counts the pixels drawn from the surface
// since it took state drawnStamp: a copy is worth making once they reach its texels, whether
// one draw covers them or many small ones do.
struct WidenedCopy {
    std::vector<uint32_t> texels;
    Texture texture;
    uint64_t stamp = 0;
    double drawn = 0;
    uint64_t drawnStamp = 0;
};

} // namespace raster
