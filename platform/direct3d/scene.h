// The scene queue: a queueing device keeps a scene's draws and clears, in order, and writes them
// all in one banded job (flushscene), every band drawing each entry against its own rows.
#pragma once

#include "platform/direct3d/bandplan.h"
#include "platform/direct3d/binding.h"
#include "platform/direct3d/pipeline.h"

#include <cstdint>
#include <vector>

namespace d3d {

struct DrawContext;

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
// (the device joins its target's driver: ddraw::joindriver).
void flushscene(DrawContext& context);

// Queues the draw of context's current primitives (their vertices copied, its texture's widened
// copy chosen) for flushscene.
void queuedraw(const PipelineState& state, DrawContext& context);

} // namespace d3d
