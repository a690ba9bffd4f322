// The scene queue: a queueing device keeps a scene's draws and clears, in order, and writes them
// all in one banded job (flushscene). The job's first phase, shared out among the threads in
// chunks, bins every item by the bands its rows near its vertices fall in (binning.h); each band
// then walks its own bins in scene order, chunk after chunk. The first band that comes to a
// triangle sets it up, once, into a record that every other band reads.
#pragma once

#include "platform/direct3d/bandplan.h"
#include "platform/direct3d/binding.h"
#include "platform/direct3d/binning.h"
#include "platform/direct3d/pipeline.h"
#include "platform/raster/fragment.h"
#include "platform/raster/rowbands.h"
#include "platform/raster/setup.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// What an item of the scene is: a triangle or a line (or point) of a queued draw, over vertices
// of SceneQueue, or the clear that is that draw.
enum class ItemKind : uint8_t { Triangle, Line, Clear };

struct SceneItem {
    uint32_t draw;
    uint32_t a, b, c;
    ItemKind kind;
};

// Flags that several threads read and write at once, one per chunk of a scene; they keep their
// memory from scene to scene.
struct SharedFlags {
    std::unique_ptr<std::atomic<uint8_t>[]> at;
    size_t capacity = 0;
};

// Makes flags [0, count) of 0.
void resetflags(SharedFlags& flags, size_t count);

// A triangle's set-up record and whether it is made yet, on cache lines of its own: the bands
// that draw the triangle read its state and record, and no other triangle's.
struct alignas(64) TriangleRecord {
    std::atomic<uint8_t> state{0};
    raster::TriangleSetup setup;
};

// One record per item of a scene (used by its triangles), kept from scene to scene.
struct TriangleRecords {
    std::unique_ptr<TriangleRecord[]> at;
    size_t capacity = 0;
};

// The draws of a scene not yet rasterized, in order, and their items in order. The scene's job
// bins its items in chunks of kBinChunk, each chunk with bins of its own; a band waits for a
// chunk only when it comes to that chunk's bins. Every vector keeps its memory from scene to
// scene.
struct SceneQueue {
    std::vector<QueuedDraw> draws;
    std::vector<raster::Vertex> vertices;
    std::vector<SceneItem> items;
    TriangleRecords records;     // per item; their states made ready by the item's chunk
    std::vector<SceneBins> bins; // per chunk of items
    SharedFlags chunkDone;       // per chunk: binned
    std::vector<std::vector<uint32_t>> expandedTexels; // per draw, for an expanded texture
    double work = 0; // the estimated time of its draws and clears on one thread (bandplan.h)
};

// Items a chunk of the scene job's binning phase: enough to outweigh claiming the chunk, few
// enough that the phase spreads over the threads as they arrive.
constexpr size_t kBinChunk = 64;

// Rows [top, bottom) of the clear's rectangle.
void clearrows(const QueuedClear& clear, int top, int bottom);

// Whether the context queues its draws (and clears) for flushscene.
bool queuesdraws(const DrawContext& context);

// Decides at a scene's start whether its draws and clears are queued: while the pool runs its
// jobs on the caller alone (a program paced to the display), they are drawn at once, as on one
// thread, which spares copying and binning them. Whatever is queued is written first when the
// answer changes, so a scene is never part queued, part drawn at once; the result says whether
// it wrote any (the target then changed).
bool startscene(DrawContext& context);

// Queues a clear after the draws queued so far: the frame's clear, its draws and whatever
// clears come between them are then written by one banded job.
void queueclear(DrawContext& context, const QueuedClear& clear);

// Rasterizes the queued draws, in order, and returns when every pixel is written. The
// surfaces and textures they use must not have changed since they were queued: the device
// flushes before a clear, and DirectDraw before it touches a surface or palette
// (the device joins its target's driver: ddraw::joindriver). With finish, the same job then
// hands the target's rows [finish->top, finish->bottom) to finish->rows, each band the rows it
// has drawn, so that they are read while still in its cache (the present's copy of them).
void flushscene(DrawContext& context, const raster::RowWork* finish = nullptr);

// Queues the draw of context's current primitives (their vertices copied, its texture's widened
// copy chosen and its raster pipeline resolved) for flushscene.
void queuedraw(const PipelineState& state, DrawContext& context);

} // namespace d3d
