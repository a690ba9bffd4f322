// Fused span routines: a triangle's run of pixels on one row drawn in one pass, eight pixels at
// a time from interpolation to store, each routine built for one draw state and chosen once per
// draw (makepipeline), never per pixel. They give the bits the separate passes give
// (interpolatespan, then shadefragments), which remain for every state without a routine.
#pragma once

#include "platform/raster/fragment.h"

namespace raster {

// The fused routine for a pipeline's state with the texture filter of a triangle (its mag or
// min filter), or null where none is built; tinted: the one for triangles whose constant colour,
// modulating the texels, is not white. Built for: a bilinear or nearest-filtered texture of
// 32-bit texels (bilinear: widened with a wrap column), each address mode a clamp or a wrap of a
// power-of-two size, its texel replacing the colour or modulated by a diffuse colour the same at
// every vertex (see spanfortriangle); no depth test or a 16-bit one of any compare, written or
// not; no blend and no specular; every direct colour format.
SpanFn selectspan(const Pipeline&, Format textureFormat, Filter, bool tinted);

// The fused routine for the triangle's spans (the pipeline's, for the triangle's filter), or null
// where the triangle needs the separate passes: its colour, modulating the texels, differs
// between its vertices (or is one that packs to white without being white).
SpanFn spanfortriangle(const Pipeline&, const TriangleSetup&);

} // namespace raster
