// Drawing a batch of vertices: culling, clipping and projection on the calling thread into a list
// of screen-space primitives, then their rasterization. A context with a band pool rasterizes a
// large enough draw in horizontal bands of the rows it covers, one thread per band at a time,
// each band drawing the primitives binned to its rows in order (scene.h: a draw alone is a scene
// of one draw); a queueing context keeps a scene's draws and rasterizes them together that way
// (flushscene). The rasterizer writes the same pixels (and values) within a smaller clip
// rectangle as it would unclipped, so the bands together give the picture one thread gives,
// depth and blending order included.
#pragma once

#include "platform/direct3d/assembly.h"
#include "platform/direct3d/bandplan.h"
#include "platform/direct3d/bands.h"
#include "platform/direct3d/binding.h"
#include "platform/direct3d/pipeline.h"
#include "platform/direct3d/scene.h"

#include <cstdint>
#include <vector>

namespace d3d {

// What draws keep between calls, so that steady-state drawing allocates nothing, and how they
// rasterize.
struct DrawContext {
    Scratch scratch; // clipped polygons' screen vertices are appended to scratch.screen
    std::vector<ScreenPrimitive> primitives; // the current draw's, in order
    double coverage = 0;                     // the current draw's estimate of pixels
    float top = 0, bottom = 0; // the least and greatest y of the current draw's primitives
    BandPool* bands = nullptr; // null: rasterize on the calling thread
    // The estimated work a thread must get to be used (raster::planbands; 0: every thread).
    double workPerThread = raster::kWorkPerThread;
    // The current draw's texture expanded to 32-bit texels, when that pays (see rasterize).
    std::vector<uint32_t> expandedTexels;
    raster::Texture expandedTexture;
    // With a pool: draws are queued and rasterized together, in bands over the rows of all of
    // them, when flushscene is called (one wait for the threads a scene instead of one a draw).
    bool queue = false;
    // Whether the current scene's draws are drawn at once all the same, the pool running its
    // jobs on the caller alone (decided at the scene's start: startscene).
    bool drawAtOnce = false;
    SceneQueue scene;
};

// True when a triangle of this signed screen area (positive: clockwise on the screen, y
// downward) survives culling.
bool survivesculling(Cull cull, float signedArea);

// Twice the signed area of the screen polygon (positive when clockwise on the screen).
float signedarea(const raster::Vertex* vertices, size_t count);

// The rows of the clip rectangle that primitives whose vertices' y lie in [least, greatest] may
// write (the whole rectangle when !(least <= greatest)).
Rows rowsnear(float least, float greatest, const raster::State& clip);

// The rows the current draw's primitives may write.
Rows drawrows(const PipelineState& state, const DrawContext& context);

// The threads and bands a draw of the current context.primitives is split into (over its
// drawrows): its pixel estimate at pixelcost(state) each, planned by planrows.
raster::BandPlan drawplan(const PipelineState& state, const DrawContext& context);

// One draw call: vertices of a known format (D3DFVF_VERTEX, D3DFVF_LVERTEX, D3DFVF_TLVERTEX)
// and a known primitive type, indices (null: none) already checked against vertexCount. The
// untransformed formats are transformed by world * view * projection once for the batch, culled
// after projection and clipped where they leave the clip volume; pre-transformed vertices are
// culled, not clipped (the rasterizer's clip rectangle trims them). Returns when every pixel is
// written, or, with context.queue and a pool, when the draw is queued for flushscene.
void drawvertices(const PipelineState& state, DrawContext& context, D3DPRIMITIVETYPE type,
                  DWORD vertexFormat, const void* vertices, DWORD vertexCount, const WORD* indices,
                  DWORD indexCount);

// Rasterizes primitives (over vertices v), in order, within rows [top, bottom) of the state's
// clip rectangle. Primitives whose vertices lie more than a pixel away from those rows are
// skipped without setting them up (the rasterizer would write none of their pixels there).
void rasterizerows(const PipelineState& state, const ScreenPrimitive* primitives, size_t count,
                   const raster::Vertex* v, int top, int bottom);

// The widened copy a draw samples instead of a texture whose texels are widened or looked up on
// every read (the samplers give the same colours on the copy), or null for the texture itself.
// The copy its surface keeps serves while the surface has not changed; otherwise a copy is
// made when the draw reads the texture more often than it has texels, kept with the surface
// when it keeps one (else in context.expandedTexels).
const raster::Texture* widenedfordraw(const PipelineState& state, DrawContext& context);

} // namespace d3d
