/*
 * Resolves a target and state into the Pipeline that the drawing loops read, so that checks and
 * routine choices happen once per primitive or draw. Order matters: the clip rectangle is settled
 * first, then the sampler, and the fused span routines come last because selectspan is handed the
 * pipeline itself. After a false return p may be partly filled and must not be drawn with.
 */
#include "platform/raster/fragment.h"

#include "platform/raster/spanroutine.h"

#include <algorithm>

namespace raster {

bool makepipeline(const Target& target, const State& state, Pipeline& p) {
    const PixelBuffer& color = target.color;
    if (!color.pixels || color.format == Format::P8 || bytesperpixel(color.format) == 0)
        return false;
    p.color = color;
    p.clipLeft = std::max(state.clipLeft, 0);
    p.clipTop = std::max(state.clipTop, 0);
    p.clipRight = std::min(state.clipRight, color.width);
    p.clipBottom = std::min(state.clipBottom, color.height);

    const DepthBuffer* depth = target.depth;
    p.depthTest = state.depthTest && depth && depth->data;
    if (p.depthTest) {
        p.depth = *depth;
        p.depthWrite = state.depthWrite;
        p.depthFunc = state.depthFunc;
        p.depth16 = depthis16(depth->bits);
        p.depthScale = depthscale(depth->bits);
        // Tested pixels must exist in both buffers: a 640-wide colour buffer with a 512-wide depth
        // buffer clips at 512. Without the test, the depth buffer's size has no effect.
        p.clipRight = std::min(p.clipRight, depth->width);
        p.clipBottom = std::min(p.clipBottom, depth->height);
    }
    if (p.clipLeft >= p.clipRight || p.clipTop >= p.clipBottom) return false;

    p.spans = usablespancode(state.spans);
    p.gouraud = state.gouraud;
    p.perspective = state.perspective;
    p.textured = makesampler(state, p.sampler);
    // state.texture is dereferenced only once makesampler has returned true.
    if (p.textured) {
        p.magSample = selectsampler(state.texture->format, state.magFilter, p.spans);
        p.minSample = selectsampler(state.texture->format, state.minFilter, p.spans);
    }
    p.modulate = state.modulate;
    p.specular = state.specular;
    p.blend = state.blend;
    p.srcBlend = state.srcBlend;
    p.dstBlend = state.dstBlend;
    if (p.textured) {
        p.magSpan = selectspan(p, state.texture->format, state.magFilter, false);
        p.minSpan = selectspan(p, state.texture->format, state.minFilter, false);
        p.magTintedSpan = selectspan(p, state.texture->format, state.magFilter, true);
        p.minTintedSpan = selectspan(p, state.texture->format, state.minFilter, true);
    }
    return true;
}

} // namespace raster
