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

// The rows item k may write: near its vertices (a triangle's setup narrows them), or the clear's.
Rows itemrows(const SceneQueue& q, uint32_t k) {
    const SceneItem& item = q.items[k];
    const QueuedDraw& d = q.draws[item.draw];
    const raster::Vertex* v = q.vertices.data();
    switch (item.kind) {
    case ItemKind::Triangle: {
        if (!d.drawable) return {0, 0};
        // A triangle with a vertex that is not finite covers nothing: its setup refuses it.
        const float ya = v[item.a].y, yb = v[item.b].y, yc = v[item.c].y;
        return rowsnear(std::min({ya, yb, yc}), std::max({ya, yb, yc}), d.state.raster);
    }
    case ItemKind::Line:
        // Likewise a line.
        return rowsnear(std::min(v[item.a].y, v[item.b].y), std::max(v[item.a].y, v[item.b].y),
                        d.state.raster);
    case ItemKind::Clear:
        return d.rows;
    }
    return {0, 0};
}

// Polls (with a pause between polls) while busy() holds: for work on another thread that takes
// some microseconds at most, unless that thread lacks a core.
template <class Busy> void pollwhile(Busy&& busy) {
    for (int polls = 1; busy(); ++polls) {
        _mm_pause();
        if (polls % 4096 == 0) std::this_thread::yield();
    }
}

// What a triangle's record state holds.
enum SetupState : uint8_t { kNotSetUp, kSettingUp, kSetUp, kCoversNothing };

// The record of triangle k, set up by the first band that comes to it (the others that come to
// it meanwhile wait the fraction of a microsecond it takes); null when it covers nothing.
const raster::TriangleSetup* setupfor(SceneQueue& q, uint32_t k) {
    TriangleRecord& record = q.records.at[k];
    std::atomic<uint8_t>& state = record.state;
    uint8_t now = state.load(std::memory_order_acquire);
    if (now == kNotSetUp &&
        state.compare_exchange_strong(now, kSettingUp, std::memory_order_acquire)) {
        const SceneItem& item = q.items[k];
        const raster::Vertex* v = q.vertices.data();
        const bool covers = raster::setuptriangle(q.draws[item.draw].pipeline, v[item.a], v[item.b],
                                                  v[item.c], record.setup);
        now = covers ? kSetUp : kCoversNothing;
        state.store(now, std::memory_order_release);
    }
    pollwhile([&] {
        if (now == kSetUp || now == kCoversNothing) return false;
        now = state.load(std::memory_order_acquire);
        return true;
    });
    return now == kSetUp ? &record.setup : nullptr;
}

// Draws item k within rows [top, bottom).
void drawitem(SceneQueue& q, uint32_t k, int top, int bottom) {
    const SceneItem& item = q.items[k];
    const QueuedDraw& d = q.draws[item.draw];
    switch (item.kind) {
    case ItemKind::Triangle:
        if (!d.drawable) break;
        if (const raster::TriangleSetup* s = setupfor(q, k))
            raster::drawtrianglerows(d.pipeline, *s, top, bottom);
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

// The scene's job: the binning phase's chunks, claimed by whichever bands start first, then the
// bands over the scene's rows.
struct SceneJob {
    SceneQueue* queue;
    Rows rows;
    int count;
    size_t chunks;
    const raster::RowWork* finish; // null: none
    mutable std::atomic<size_t> nextChunk{0};
};

// The finishing work of rows [top, bottom), those of it that lie there.
void finishrows(const raster::RowWork& finish, int top, int bottom) {
    top = std::max(top, finish.top);
    bottom = std::min(bottom, finish.bottom);
    if (top < bottom) finish.rows(finish.context, top, bottom);
}

// Bins the items of chunk k into the chunk's bins, and marks it done.
void binchunk(const SceneJob& job, size_t k) {
    SceneQueue& q = *job.queue;
    const size_t end = std::min(q.items.size(), (k + 1) * kBinChunk);
    for (size_t item = k * kBinChunk; item < end; ++item) {
        // Bands come to the item only once the chunk is done.
        q.records.at[item].state.store(kNotSetUp, std::memory_order_relaxed);
        const Rows near = itemrows(q, uint32_t(item));
        const int top = std::max(near.top, job.rows.top);
        const int bottom = std::min(near.bottom, job.rows.bottom);
        if (top < bottom)
            bin(q.bins[k], uint32_t(item), bandofrow(job.rows, job.count, top),
                bandofrow(job.rows, job.count, bottom - 1));
    }
    q.chunkDone.at[k].store(1, std::memory_order_release);
}

// Waits for chunk k, which another thread may still be binning.
void awaitchunk(const SceneQueue& q, size_t k) {
    const std::atomic<uint8_t>& done = q.chunkDone.at[k];
    pollwhile([&] { return done.load(std::memory_order_acquire) == 0; });
}

// Band k of the scene: first whatever chunks no thread has taken yet; then the chunks' bins for
// the band in order (each chunk waited for if another thread is still on it), within the band's
// rows, setting up each triangle no other band has.
void rasterizesceneband(const void* context, int k) {
    const SceneJob& job = *static_cast<const SceneJob*>(context);
    for (size_t c; (c = job.nextChunk.fetch_add(1, std::memory_order_relaxed)) < job.chunks;)
        binchunk(job, c);
    SceneQueue& q = *job.queue;
    const Rows rows = bandrows(job.rows, k, job.count);
    for (size_t chunk = 0; chunk < job.chunks; ++chunk) {
        awaitchunk(q, chunk);
        const SceneBins& bins = q.bins[chunk];
        if (size_t(k) >= bins.used) continue;
        for (uint32_t item : bins.bands[size_t(k)])
            drawitem(q, item, rows.top, rows.bottom);
    }
    if (job.finish) finishrows(*job.finish, rows.top, rows.bottom);
}

} // namespace

void resetflags(SharedFlags& flags, size_t count) {
    if (flags.capacity < count) {
        flags.at = std::make_unique<std::atomic<uint8_t>[]>(count);
        flags.capacity = count;
    }
    for (size_t k = 0; k < count; ++k)
        flags.at[k].store(0, std::memory_order_relaxed);
}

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
    return c.queue && !c.drawAtOnce && c.bands && c.bands->threads() > 1;
}

bool startscene(DrawContext& c) {
    const bool atOnce = c.bands && c.bands->gathered();
    const bool writes = atOnce != c.drawAtOnce && !c.scene.draws.empty();
    if (writes) flushscene(c);
    c.drawAtOnce = atOnce;
    return writes;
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

void flushscene(DrawContext& c, const raster::RowWork* finish) {
    SceneQueue& q = c.scene;
    if (q.draws.empty()) return;
    pointatcopies(q);
    Rows rows{q.draws[0].rows.top, q.draws[0].rows.bottom};
    for (const QueuedDraw& d : q.draws) {
        rows.top = std::min(rows.top, d.rows.top);
        rows.bottom = std::max(rows.bottom, d.rows.bottom);
    }
    if (finish) {
        // Rows no draw writes are finished by the bands that take them.
        rows.top = std::min(rows.top, finish->top);
        rows.bottom = std::max(rows.bottom, finish->bottom);
    }
    const raster::BandPlan plan = planrows(c.bands, q.work, c.workPerThread, rows);
    if (q.records.capacity < q.items.size()) {
        q.records.at = std::make_unique<TriangleRecord[]>(q.items.size());
        q.records.capacity = q.items.size();
    }
    if (plan.bands == 1) {
        // One band: the items in order, nothing to bin.
        for (size_t k = 0; k < q.items.size(); ++k) {
            q.records.at[k].state.store(kNotSetUp, std::memory_order_relaxed);
            drawitem(q, uint32_t(k), rows.top, rows.bottom);
        }
        if (finish) raster::runrows(rowbands(c.bands), *finish);
    } else {
        const size_t chunks = (q.items.size() + kBinChunk - 1) / kBinChunk;
        if (q.bins.size() < chunks) q.bins.resize(chunks);
        resetflags(q.chunkDone, chunks);
        const SceneJob job{&q, rows, plan.bands, chunks, finish};
        c.bands->run({rasterizesceneband, &job, plan.bands, plan.threads});
        for (size_t k = 0; k < chunks; ++k)
            clearbins(q.bins[k]);
    }
    q.draws.clear();
    q.vertices.clear();
    q.items.clear();
    q.work = 0;
}

} // namespace d3d
