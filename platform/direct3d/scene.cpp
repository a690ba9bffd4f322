#include "platform/direct3d/scene.h"

#include "platform/direct3d/draw.h"
#include "platform/raster/triangle.h"

#include <algorithm>
#include <cmath>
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

// The rows of the clip rectangle a line may write: within a pixel of its least and greatest y
// (the whole rectangle when those are not finite).
Rows linerows(const ScreenPrimitive& line, const raster::State& r) {
    if (!(line.top <= line.bottom)) return {r.clipTop, r.clipBottom};
    const double top = std::floor(double(line.top)) - 1,
                 bottom = std::ceil(double(line.bottom)) + 2;
    const int first = int(std::clamp(top, double(r.clipTop), double(r.clipBottom)));
    const int end = int(std::clamp(bottom, double(r.clipTop), double(r.clipBottom)));
    return {std::max(first, 0), std::max(first, end)};
}

// Sets up a triangle of draw k into the scene's next record and bins it; one that covers
// nothing takes no record.
void queuetriangle(SceneQueue& q, uint32_t k, const raster::Vertex& a, const raster::Vertex& b,
                   const raster::Vertex& c) {
    const QueuedDraw& d = q.draws[k];
    if (!d.drawable) return;
    if (q.triangles.size() == q.triangleCount) q.triangles.emplace_back();
    raster::TriangleSetup& s = q.triangles[q.triangleCount];
    if (!raster::setuptriangle(d.pipeline, a, b, c, s)) return;
    bin(q.bins, {k, uint32_t(q.triangleCount), BinKind::Triangle}, s.top, s.bottom + 1);
    ++q.triangleCount;
}

void queueline(SceneQueue& q, uint32_t k, const ScreenPrimitive& p, const raster::Vertex* v) {
    const Rows rows = linerows(p, q.draws[k].state.raster);
    bin(q.bins, {k, uint32_t(q.lines.size()), BinKind::Line}, rows.top, rows.bottom);
    q.lines.push_back({v[p.a], v[p.b]});
}

// Draws a bin's entry within rows [top, bottom).
void drawentry(const SceneQueue& q, const BinEntry& e, int top, int bottom) {
    const QueuedDraw& d = q.draws[e.draw];
    switch (e.kind) {
    case BinKind::Triangle:
        raster::drawtrianglerows(d.pipeline, q.triangles[e.item], top, bottom);
        break;
    case BinKind::Line: {
        raster::State r = d.state.raster;
        r.clipTop = std::max(top, r.clipTop);
        r.clipBottom = std::min(bottom, r.clipBottom);
        const QueuedLine& line = q.lines[e.item];
        if (r.clipTop < r.clipBottom) raster::drawline(d.state.target, r, line.a, line.b);
        break;
    }
    case BinKind::Clear:
        clearrows(d.clear, std::max(top, d.rows.top), std::min(bottom, d.rows.bottom));
        break;
    }
}

struct SceneBands {
    const SceneQueue* queue;
    Rows slices; // the slices the bands share out
    int count;
};

// Band k of the scene: the bins of its slices, each in order, within the slice's rows.
void rasterizesceneband(const void* job, int k) {
    const SceneBands& b = *static_cast<const SceneBands*>(job);
    const SceneQueue& q = *b.queue;
    const Rows slices = bandrows(b.slices, k, b.count);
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
    const raster::Vertex* v = c.scratch.screen.data();
    const uint32_t draw = uint32_t(k);
    for (const ScreenPrimitive& p : c.primitives) {
        if (p.triangle)
            queuetriangle(q, draw, v[p.a], v[p.b], v[p.c]);
        else
            queueline(q, draw, p, v);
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
        const SceneBands bands{&q, slices, count};
        if (count == 1)
            rasterizesceneband(&bands, 0);
        else
            c.bands->run({rasterizesceneband, &bands, count, plan.threads});
    }
    q.draws.clear();
    q.triangleCount = 0;
    q.lines.clear();
    clearbins(q.bins);
    q.work = 0;
}

} // namespace d3d
