// Drawing a batch of vertices: culling, clipping and projection on the calling thread into a list
// of screen-space primitives, then their rasterization. A context with a band pool rasterizes a
// large enough draw in horizontal bands of the rows it covers, one thread per band at a time,
// each band drawing every primitive in order against its own rows; a queueing context keeps a
// scene's draws and rasterizes them together that way (flushscene). The rasterizer writes the
// same pixels (and values) within a smaller clip rectangle as it would unclipped, so the bands
// together give the picture one thread gives, depth and blending order included.
#pragma once

#include "platform/direct3d/assembly.h"
#include "platform/direct3d/bandplan.h"
#include "platform/direct3d/bands.h"
#include "platform/direct3d/binding.h"
#include "platform/direct3d/pipeline.h"

#include <cstdint>
#include <vector>

namespace d3d {

// A primitive ready for the rasterizer, over vertices of Scratch::screen.
struct ScreenPrimitive {
    uint32_t a, b, c;  // vertex numbers; a line uses a and b (a point is the line from a to a)
    bool triangle;     // false: a line
    float top, bottom; // the least and greatest y of its vertices
};

// A clear kept in the scene queue: its rectangle (inside the target) and what it writes.
struct QueuedClear {
    TargetBinding target;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool color = false, depth = false;
    uint32_t raw = 0; // the colour in the target's format
    float z = 0;
};

// A draw kept for rasterizing later with the rest of its scene: its state with copies of what
// the state points at, and its primitives' place in SceneQueue; or a clear (isClear) between
// the scene's draws.
struct QueuedDraw {
    PipelineState state; // its target.depth and raster.texture are set again from the copies
    raster::DepthBuffer depth;
    raster::Texture texture;
    bool hasDepth = false, hasTexture = false;
    size_t firstPrimitive = 0, primitiveCount = 0;
    Rows rows{0, 0};
    bool isClear = false;
    QueuedClear clear;
};

// The draws of a scene not yet rasterized, in order, with their primitives and vertices.
struct SceneQueue {
    std::vector<QueuedDraw> draws;
    std::vector<ScreenPrimitive> primitives; // vertex numbers index vertices
    std::vector<raster::Vertex> vertices;
    std::vector<std::vector<uint32_t>> expandedTexels; // per draw, for an expanded texture
    double work = 0; // the estimated time of its draws and clears on one thread (bandplan.h)
};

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
    SceneQueue scene;
};

// True when a triangle of this signed screen area (positive: clockwise on the screen, y
// downward) survives culling.
bool survivesculling(Cull cull, float signedArea);

// Twice the signed area of the screen polygon (positive when clockwise on the screen).
float signedarea(const raster::Vertex* vertices, size_t count);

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

// Rows [top, bottom) of the clear's rectangle.
void clearrows(const QueuedClear& clear, int top, int bottom);

// Whether the context queues its draws (and clears) for flushscene.
bool queuesdraws(const DrawContext& context);

// Queues a clear after the draws queued so far: the frame's clear, its draws and whatever
// clears come between them are then written by one banded job.
void queueclear(DrawContext& context, const QueuedClear& clear);

// Rasterizes the queued draws, in order, and returns when every pixel is written. The
// surfaces and textures they use must not have changed since they were queued: the device
// flushes before a clear, and DirectDraw before it touches a surface or palette
// (ddraw::setqueueddrawwriter).
void flushscene(DrawContext& context);

} // namespace d3d
