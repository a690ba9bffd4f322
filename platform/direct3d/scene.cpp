#include "platform/direct3d/scene.h"

#include "platform/direct3d/draw.h"
#include "platform/raster/triangle.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace d3d {

namespace {

// The queued draws' states pointing at their own copies (the queue no longer grows).
void pointatcopies(SceneQueue& q) {
    for (size_t k = 0; k < q.draws.size(); ++k) {
        QueuedDraw& d = q.draws[k];
        d.state.target.depth = d.hasDepth ? &d.depth : nullptr;
        d.state.raster.texture = d.hasTexture ? &d.texture : nullptr;
    }
}

// Sets up (a triangle) and bins item k into bins.
void setupitem(SceneQueue& q, uint32_t k, SceneBins& bins) {
    const SceneItem& item = q.items[k];
    const QueuedDraw& d = q.draws[item.draw];
    const raster::Vertex* v = q.vertices.data();
    switch (item.kind) {
    case ItemKind::Triangle: {
        raster::TriangleSetup& s = q.setups[k];
        if (d.drawable && raster::setuptriangle(d.pipeline, v[item.a], v[item.b], v[item.c], s))
            bin(bins, k, s.top, s.bottom + 1);
        break;
    }
    case ItemKind::Line: {
        // A line with a vertex that is not finite draws nothing, wherever it is binned.
        const Rows rows = rowsnear(std::min(v[item.a].y, v[item.b].y),
                                   std::max(v[item.a].y, v[item.b].y), d.state.raster);
        bin(bins, k, rows.top, rows.bottom);
        break;
    }
    case ItemKind::Clear:
        bin(bins, k, d.rows.top, d.rows.bottom);
        break;
    }
}

// Draws item k within rows [top, bottom).
void drawitem(const SceneQueue& q, uint32_t k, int top, int bottom) {
    const SceneItem& item = q.items[k];
    const QueuedDraw& d = q.draws[item.draw];
    switch (item.kind) {
    case ItemKind::Triangle:
        raster::drawtrianglerows(d.pipeline, q.setups[k], top, bottom);
        break;
    case ItemKind::Line: {
        raster::State r = d.state.raster;
        r.clipTop = std::max(top, r.clipTop);
        r.clipBottom = std::min(bottom, r.clipBottom);
        if (r.clipTop < r.clipBottom)
            raster::drawline(d.state.target, r, q.vertices[item.a], q.vertices[item.b]);
        break;
    }
    case ItemKind::Clear:
        clearrows(d.clear, std::max(top, d.rows.top), std::min(bottom, d.rows.bottom));
        break;
    }
}

// The scene's job: the first phase's chunks, claimed by whichever bands start first, then the
// bands, each over its share of the slices.
struct SceneJob {
    SceneQueue* queue;
    Rows slices;
    int count;
    size_t chunks;
    mutable std::atomic<size_t> nextChunk{0}, chunksDone{0};
};

// Sets up and bins the items of chunk k into the chunk's bins.
void setupchunk(SceneQueue& q, size_t k) {
    const size_t end = std::min(q.items.size(), (k + 1) * kSetupChunk);
    for (size_t item = k * kSetupChunk; item < end; ++item)
        setupitem(q, uint32_t(item), q.bins[k]);
}

// Takes chunks until none is left, then waits for those other threads took (a chunk's work is
// a few microseconds: the wait polls rather than sleeps).
void setupphase(const SceneJob& job) {
    for (size_t k; (k = job.nextChunk.fetch_add(1, std::memory_order_relaxed)) < job.chunks;) {
        setupchunk(*job.queue, k);
        job.chunksDone.fetch_add(1, std::memory_order_release);
    }
    for (int polls = 1; job.chunksDone.load(std::memory_order_acquire) < job.chunks; ++polls) {
        _mm_pause();
        if (polls % 4096 == 0) std::this_thread::yield(); // the chunk's thread may lack a core
    }
}

// Band k of the scene, once every item is set up and binned: for each of its slices, the
// chunks' bins for it in order, within the slice's rows.
void rasterizesceneband(const void* context, int k) {
    const SceneJob& job = *static_cast<const SceneJob*>(context);
    setupphase(job);
    const SceneQueue& q = *job.queue;
    const Rows slices = bandrows(job.slices, k, job.count);
    for (int slice = slices.top; slice < slices.bottom; ++slice) {
        const Rows rows = slicerows(slice);
        for (size_t chunk = 0; chunk < job.chunks; ++chunk) {
            const SceneBins& bins = q.bins[chunk];
            if (size_t(slice) >= bins.used) continue;
            for (uint32_t item : bins.slices[size_t(slice)])
                drawitem(q, item, rows.top, rows.bottom);
        }
    }
}

} // namespace

void clearrows(const QueuedClear& c, int top, int bottom) {
    if (top >= bottom) return;
    if (c.color) raster::fillrect(c.target.color, c.left, top, c.right, bottom, c.raw);
    if (c.depth && c.target.hasDepth)
        raster::filldepth(c.target.depth, c.left, top, c.right, bottom, c.z);
}

void queuedraw(const PipelineState& s, DrawContext& c) {
    SceneQueue& q = c.scene;
    if (c.primitives.empty()) return;
    const size_t k = q.draws.size();
    QueuedDraw& d = q.draws.emplace_back();
    d.state = s;
    d.hasDepth = s.target.depth != nullptr;
    if (d.hasDepth) d.depth = *s.target.depth;
    d.hasTexture = s.raster.texture != nullptr;
    if (d.hasTexture) d.texture = *s.raster.texture;
    if (q.expandedTexels.size() <= k) q.expandedTexels.resize(k + 1);
    // A copy the surface keeps stays where it is until the surface changes, which writes the
    // queued draws first.
    raster::State r = s.raster;
    if (const raster::Texture* widened = widenedfordraw(s, c)) {
        if (widened == &c.expandedTexture) std::swap(q.expandedTexels[k], c.expandedTexels);
        d.texture = *widened;
        r.texture = widened;
    }
    d.drawable = raster::makepipeline(s.target, r, d.pipeline);
    d.rows = drawrows(s, c);
    const uint32_t draw = uint32_t(k), offset = uint32_t(q.vertices.size());
    q.vertices.insert(q.vertices.end(), c.scratch.screen.begin(), c.scratch.screen.end());
    for (const ScreenPrimitive& p : c.primitives)
        q.items.push_back({draw, p.a + offset, p.b + offset, p.c + offset,
                           p.triangle ? ItemKind::Triangle : ItemKind::Line});
    q.work += c.coverage * pixelcost(s);
}

bool queuesdraws(const DrawContext& c) {
    return c.queue && c.bands && c.bands->threads() > 1;
}

void queueclear(DrawContext& c, const QueuedClear& clear) {
    // Rows beyond the target's would only make empty bands.
    const int height =
        std::max(clear.target.color.height, clear.target.hasDepth ? clear.target.depth.height : 0);
    const Rows rows{std::max(clear.top, 0), std::min(clear.bottom, height)};
    if (clear.left >= clear.right || rows.top >= rows.bottom) return;
    SceneQueue& q = c.scene;
    QueuedDraw& d = q.draws.emplace_back();
    d.isClear = true;
    d.clear = clear;
    d.rows = rows;
    q.items.push_back({uint32_t(q.draws.size() - 1), 0, 0, 0, ItemKind::Clear});
    const double pixels = double(clear.right - clear.left) * double(rows.bottom - rows.top);
    q.work += pixels * clearpixelcost(clear.color, clear.depth && clear.target.hasDepth);
}

void flushscene(DrawContext& c) {
    SceneQueue& q = c.scene;
    if (q.draws.empty()) return;
    pointatcopies(q);
    Rows rows{q.draws[0].rows.top, q.draws[0].rows.bottom};
    for (const QueuedDraw& d : q.draws) {
        rows.top = std::min(rows.top, d.rows.top);
        rows.bottom = std::max(rows.bottom, d.rows.bottom);
    }
    const Rows slices = slicespan({std::max(rows.top, 0), rows.bottom});
    const raster::BandPlan plan = planrows(c.bands, q.work, c.workPerThread, rows);
    const int count = std::clamp(plan.bands, 1, std::max(slices.bottom - slices.top, 1));
    const size_t chunks = (q.items.size() + kSetupChunk - 1) / kSetupChunk;
    if (slices.top < slices.bottom && chunks > 0) {
        if (q.setups.size() < q.items.size()) q.setups.resize(q.items.size());
        if (q.bins.size() < chunks) q.bins.resize(chunks);
        const SceneJob job{&q, slices, count, chunks};
        if (count == 1)
            rasterizesceneband(&job, 0);
        else
            c.bands->run({rasterizesceneband, &job, count, plan.threads});
        for (size_t k = 0; k < chunks; ++k)
            clearbins(q.bins[k]);
    }
    q.draws.clear();
    q.vertices.clear();
    q.items.clear();
    q.work = 0;
}

} // namespace d3d
