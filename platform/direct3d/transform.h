// Transformation of positions into clip space and the mapping of clip space onto the screen.
#pragma once

#include "platform/direct3d/pipeline.h"

#include <cstddef>

namespace d3d {

// world * view * projection: the transform by world first, then view, then projection.
D3DMATRIX composetransform(const D3DMATRIX& world, const D3DMATRIX& view,
                           const D3DMATRIX& projection);

// The identity matrix.
D3DMATRIX identitymatrix();

// Transforms count positions (three floats at the start of each record, records stride bytes
// apart) by m into the x, y, z, w of out[0..count).
void transformpositions(const D3DMATRIX& m, const void* records, size_t stride, size_t count,
                        ClipVertex* out);

// The mapping a viewport's parameters describe.
ViewportMapping viewportmapping(const D3DVIEWPORT2& viewport);

// The clip volume of a viewport: its window on x/w, y/w widened by a guard band of
// kGuardBand window sizes on every side.
constexpr float kGuardBand = 4.0f;
ClipVolume clipvolume(const ViewportMapping& viewport);

// Depth by z/w, or by w / far when useW is asked and the projection has a usable far plane
// (far = _43 / (1 - _33), near = -_43 / _33, 0 < near < far); otherwise z/w.
DepthMapping depthmapping(const D3DMATRIX& projection, bool useW);

// A clip-space vertex (w > 0) on the screen: position by the viewport, depth 0..1 by the depth
// mapping, rhw = 1/w, attributes as they are.
raster::Vertex toscreen(const ClipVertex& v, const ViewportMapping& viewport,
                        const DepthMapping& depth);

} // namespace d3d
