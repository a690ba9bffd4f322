// The scene queue: a queueing device keeps a scene's draws and clears, in order, and writes them
// all in one banded job (flushscene). Each primitive is binned by the rows it may touch when its
// draw is queued (binning.h). The job's first phase sets every triangle up once, shared out
// among the threads in chunks, into a record every band reads; then each band walks the bins of
// its own slices in scene order, and never sets a triangle up again.
#pragma once

#include "platform/direct3d/bandplan.h"
#include "platform/direct3d/binding.h"
#include "platform/direct3d/binning.h"
#include "platform/direct3d/pipeline.h"
#include "platform/raster/fragment.h"
#include "platform/raster/setup.h"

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
// the state points at and its raster pipeline, resolved once for its triangles (whose set-up
// records are in SceneQueue); or a clear (isClear) between the scene's draws.
struct QueuedDraw {
    PipelineState state; // its target.depth and raster.texture are set again from the copies
    raster::DepthBuffer depth;
    raster::Texture texture;
    bool hasDepth = false, hasTexture = false;
    raster::Pipeline pipeline; // over the whole clip rectangle; for triangles
    bool drawable = false;     // whether pipeline could be made
    Rows rows{0, 0};
    bool isClear = false;
    QueuedClear clear;
};

// A triangle of a queued draw, over vertices of SceneQueue; set up when the scene is drawn.
struct QueuedTriangle {
    uint32_t draw;
    uint32_t a, b, c;
};

// A line (or point) of a queued draw, over vertices of SceneQueue, drawn in each band from its
// draw's state.
struct QueuedLine {
    uint32_t a, b;
};

// The draws of a scene not yet rasterized, in order; their triangles and lines, and the bins
// saying which of them each slice of rows draws. Every vector keeps its memory from scene to
// scene.
struct SceneQueue {
    std::vector<QueuedDraw> draws;
    std::vector<raster::Vertex> vertices;
    std::vector<QueuedTriangle> triangles;
    // The triangles set up, one record each, made by the first phase of the scene's job.
    std::vector<raster::TriangleSetup> setups;
    std::vector<QueuedLine> lines;
    SceneBins bins;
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
// (ddraw::setqueueddrawwriter).
void flushscene(DrawContext& context);

// Queues the draw of context's current primitives (their vertices copied, the primitives binned,
// its texture's widened copy chosen and its raster pipeline resolved) for flushscene.
void queuedraw(const PipelineState& state, DrawContext& context);

} // namespace d3d
