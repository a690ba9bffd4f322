// Drawing the assembled primitives: culling, clipping and the hand-over to the rasterizer.
// Each primitive is drawn independently of the others, in order; this is the place where the
// work could later be split across threads (by screen band, keeping per-band order).
#pragma once

#include "platform/direct3d/assembly.h"
#include "platform/direct3d/pipeline.h"

namespace d3d {

// True when a triangle of this signed screen area (positive: clockwise on the screen, y
// downward) survives culling.
bool survivesculling(Cull cull, float signedArea);

// Twice the signed area of the screen polygon (positive when clockwise on the screen).
float signedarea(const raster::Vertex* vertices, size_t count);

// Draws count elements of type over vertices fetched into scratch by fetchuntransformed:
// culled after projection, clipped where they leave the clip volume.
void drawclipped(const PipelineState& state, Scratch& scratch, D3DPRIMITIVETYPE type,
                 const IndexSource& at, DWORD count);

// Draws count elements of type over screen vertices fetched into scratch.screen: culled, not
// clipped (the rasterizer's clip rectangle trims them).
void drawscreen(const PipelineState& state, Scratch& scratch, D3DPRIMITIVETYPE type,
                const IndexSource& at, DWORD count);

// One draw call: vertices of a known format (D3DFVF_VERTEX, D3DFVF_LVERTEX, D3DFVF_TLVERTEX)
// and a known primitive type, indices (null: none) already checked against vertexCount. The
// untransformed formats are transformed by world * view * projection once for the batch.
void drawvertices(const PipelineState& state, Scratch& scratch, D3DPRIMITIVETYPE type,
                  DWORD vertexFormat, const void* vertices, DWORD vertexCount, const WORD* indices,
                  DWORD indexCount);

} // namespace d3d
