// Colour combine stage: texel with diffuse colour, then the specular highlight.
#pragma once

#include "platform/raster/raster.h"

#include <cstdint>

namespace raster {

// With modulate, color[i] = texel[i] * color[i] per channel (alpha too); without, the texel
// replaces colour and alpha. 0xAARRGGBB, 8-bit channels, products rounded.
void combinetexture(SpanCode spans, bool modulate, const uint32_t* texel, uint32_t* color, int n);

// Adds the rgb of specular[i] to color[i], saturating at 255; alpha unchanged.
void addspecular(const uint32_t* specular, uint32_t* color, int n);

} // namespace raster
