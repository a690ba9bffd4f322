/*
 * Applies texture and then specular light to a span of colours, in place. combinetexture either
 * copies the texels over the colours or multiplies the two, and addspecular adds the highlight on
 * top with a clamp.
 */
#include "platform/raster/combine.h"

#include "platform/raster/bytemath.h"
#include "platform/raster/spanloop.h"

#include <algorithm>

namespace raster {

namespace {

RASTER_SPAN_BODY void combinetexturebody(bool modulate, const uint32_t* texel, uint32_t* color,
                                         int n) {
    if (!modulate) {
        std::copy(texel, texel + n, color);
        return;
    }
    int i = 0;
    // color is both input and output, and each group of four is loaded before it is overwritten.
    for (; i + 4 <= n; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texel + i));
        __m128i* c = reinterpret_cast<__m128i*>(color + i);
        _mm_storeu_si128(c, multiply8x4(t, _mm_loadu_si128(c)));
    }
    // The up to three pixels left over use the scalar multiply8, which rounds as the SSE2 version
    // does.
    for (; i < n; ++i) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= multiply8((texel[i] >> shift) & 0xFF, (color[i] >> shift) & 0xFF) << shift;
        color[i] = out;
    }
}

} // namespace

RASTER_SPAN_BUILDS(void, combinetexture,
                   (bool modulate, const uint32_t* texel, uint32_t* color, int n),
                   (modulate, texel, color, n))

void addspecular(const uint32_t* specular, uint32_t* color, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t out = color[i] & 0xFF000000u;
        // Stops before bit 24, so the alpha copied above stays as it is. A channel of 240 plus 32
        // makes 272 and is stored as 255.
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t sum = ((color[i] >> shift) & 0xFF) + ((specular[i] >> shift) & 0xFF);
            out |= std::min(sum, 255u) << shift;
        }
        color[i] = out;
    }
}

} // namespace raster
