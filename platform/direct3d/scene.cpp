#include "platform/direct3d/scene.h"

#include "platform/direct3d/draw.h"
#include "platform/raster/triangle.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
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

// The rows of the clip rectangle a primitive may write: within a pixel of its least and greatest
// y. A triangle without finite ones writes none (its setup refuses it); a line gets the whole
// rectangle.
Rows primitiverows(const ScreenPrimitive& p, const raster::State& r) {
    const int clipTop = std::max(r.clipTop, 0), clipBottom = std::max(r.clipBottom, clipTop);
    if (!(std::isfinite(p.top) && std::isfinite(p.bottom)))
        return p.triangle ? Rows{0, 0} : Rows{clipTop, clipBottom};
    const double top = std::floor(double(p.top)) - 1, bottom = std::ceil(double(p.bottom)) + 2;
    const int first = int(std::clamp(top, double(clipTop), double(clipBottom)));
    const int end = int(std::clamp(bottom, double(clipTop), double(clipBottom)));
    return {first, std::max(first, end)};
}

// Draws a bin's entry within rows [top, bottom).
void drawentry(const SceneQueue& q, const BinEntry& e, int top, int bottom) {
    const QueuedDraw& d = q.draws[e.draw];
    switch (e.kind) {
    case BinKind::Triangle:
        raster::drawtrianglerows(d.pipeline, q.setups[e.item], top, bottom);
        break;
    case BinKind::Line: {
        raster::State r = d.state.raster;
        r.clipTop = std::max(top, r.clipTop);
        r.clipBottom = std::min(bottom, r.clipBottom);
        const QueuedLine& line = q.lines[e.item];
        if (r.clipTop < r.clipBottom)
            raster::drawline(d.state.target, r, q.vertices[line.a], q.vertices[line.b]);
        break;
    }
    case BinKind::Clear:
        clearrows(d.clear, std::max(top, d.rows.top), std::min(bottom, d.rows.bottom));
        break;
    }
}

// Triangles a chunk of the setup phase: enough to outweigh claiming it, few enough that the
// phase spreads over the threads.
constexpr size_t kSetupChunk = 128;

// The scene's job: the setup phase's chunks, claimed by whichever bands start first, then the
// bands, each over its share of the slices.
struct SceneJob {
    SceneQueue* queue;
    Rows slices;
    int count;
    size_t chunks;
    mutable std::atomic<size_t> nextChunk{0}, chunksDone{0};
};

// Sets up the triangles of chunk k, each into its record; one that covers nothing gets rows that
// no band draws.
void setupchunk(SceneQueue& q, size_t k) {
    const size_t end = std::min(q.triangles.size(), (k + 1) * kSetupChunk);
    const raster::Vertex* v = q.vertices.data();
    for (size_t t = k * kSetupChunk; t < end; ++t) {
        const QueuedTriangle& tri = q.triangles[t];
        const QueuedDraw& d = q.draws[tri.draw];
        raster::TriangleSetup& s = q.setups[t];
        if (d.drawable && raster::setuptriangle(d.pipeline, v[tri.a], v[tri.b], v[tri.c], s))
            continue;
        s.top = std::numeric_limits<int>::max();
        s.bottom = std::numeric_limits<int>::min();
    }
}

// Takes setup chunks until none is left, then waits for those other threads took.
void setupphase(const SceneJob& job) {
    for (size_t k; (k = job.nextChunk.fetch_add(1, std::memory_order_relaxed)) < job.chunks;) {
        setupchunk(*job.queue, k);
        job.chunksDone.fetch_add(1, std::memory_order_release);
    }
    while (job.chunksDone.load(std::memory_order_acquire) < job.chunks)
        std::this_thread::yield();
}

// Band k of the scene, once every triangle is set up: the bins of its slices, each in order,
// within the slice's rows.
void rasterizesceneband(const void* context, int k) {
    const SceneJob& job = *static_cast<const SceneJob*>(context);
    setupphase(job);
    const SceneQueue& q = *job.queue;
    const Rows slices = bandrows(job.slices, k, job.count);
    for (int slice = slices.top; slice < slices.bottom; ++slice) {
        const Rows rows = slicerows(slice);
        for (const BinEntry& e : q.bins.slices[size_t(slice)])
            drawentry(q, e, rows.top, rows.bottom);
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
    for (const ScreenPrimitive& p : c.primitives) {
        const Rows rows = primitiverows(p, s.raster);
        if (p.triangle) {
            bin(q.bins, {draw, uint32_t(q.triangles.size()), BinKind::Triangle}, rows.top,
                rows.bottom);
            q.triangles.push_back({draw, p.a + offset, p.b + offset, p.c + offset});
        } else {
            bin(q.bins, {draw, uint32_t(q.lines.size()), BinKind::Line}, rows.top, rows.bottom);
            q.lines.push_back({p.a + offset, p.b + offset});
        }
    }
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
    bin(q.bins, {uint32_t(q.draws.size() - 1), 0, BinKind::Clear}, rows.top, rows.bottom);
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
    // Only slices that have bins hold work.
    Rows slices = slicespan({std::max(rows.top, 0), rows.bottom});
    slices.bottom = std::min(slices.bottom, int(q.bins.used));
    const raster::BandPlan plan = planrows(c.bands, q.work, c.workPerThread, rows);
    const int count = std::clamp(plan.bands, 1, std::max(slices.bottom - slices.top, 1));
    if (slices.top < slices.bottom) {
        if (q.setups.size() < q.triangles.size()) q.setups.resize(q.triangles.size());
        const size_t chunks = (q.triangles.size() + kSetupChunk - 1) / kSetupChunk;
        const SceneJob job{&q, slices, count, chunks};
        if (count == 1)
            rasterizesceneband(&job, 0);
        else
            c.bands->run({rasterizesceneband, &job, count, plan.threads});
    }
    q.draws.clear();
    q.vertices.clear();
    q.triangles.clear();
    q.lines.clear();
    clearbins(q.bins);
    q.work = 0;
}

} // namespace d3d
