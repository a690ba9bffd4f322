// Blending stage: source and destination colours weighted by the blend factors, saturating.
#pragma once

#include "platform/raster/raster.h"

#include <cstdint>

namespace raster {

// out[i] = min(1, src[i] * srcFactor + dst[i] * dstFactor) per channel, alpha included, over
// 0xAARRGGBB colours with 8-bit channels (products rounded). out may be src or dst.
void blendspan(Blend srcBlend, Blend dstBlend, const uint32_t* src, const uint32_t* dst, int n,
               uint32_t* out);

} // namespace raster
