#include "platform/direct3d/scene.h"

#include "platform/direct3d/draw.h"

#include <algorithm>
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

struct SceneBands {
    const SceneQueue* queue;
    Rows rows;
    int count;
};

// Band k of the scene: every queued draw and clear, in order, within the band's rows.
void rasterizesceneband(const void* job, int k) {
    const SceneBands& b = *static_cast<const SceneBands*>(job);
    const SceneQueue& q = *b.queue;
    const Rows rows = bandrows(b.rows, k, b.count);
    for (const QueuedDraw& d : q.draws) {
        const int top = std::max(rows.top, d.rows.top),
                  bottom = std::min(rows.bottom, d.rows.bottom);
        if (d.isClear)
            clearrows(d.clear, top, bottom);
        else
            rasterizerows(d.state, q.primitives.data() + d.firstPrimitive, d.primitiveCount,
                          q.vertices.data(), top, bottom);
    }
}

} // namespace

void clearrows(const QueuedClear& c, int top, int bottom) {
    if (top >= bottom) return;
    if (c.color) raster::fillrect(c.target.color, c.left, top, c.right, bottom, c.raw);
    if (c.depth && c.target.hasDepth)
        raster::filldepth(c.target.depth, c.left, top, c.right, bottom, c.z);
}

// Queues the current draw (its primitives and vertices copied, its texture's widened copy
// chosen) for flushscene.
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
    if (const raster::Texture* widened = widenedfordraw(s, c)) {
        if (widened == &c.expandedTexture) std::swap(q.expandedTexels[k], c.expandedTexels);
        d.texture = *widened;
    }
    d.rows = drawrows(s, c);
    d.firstPrimitive = q.primitives.size();
    d.primitiveCount = c.primitives.size();
    const uint32_t offset = uint32_t(q.vertices.size());
    q.vertices.insert(q.vertices.end(), c.scratch.screen.begin(), c.scratch.screen.end());
    for (ScreenPrimitive p : c.primitives) {
        p.a += offset, p.b += offset, p.c += offset;
        q.primitives.push_back(p);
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
    const raster::BandPlan plan = planrows(c.bands, q.work, c.workPerThread, rows);
    const SceneBands bands{&q, rows, plan.bands};
    if (plan.bands == 1)
        rasterizesceneband(&bands, 0);
    else
        c.bands->run({rasterizesceneband, &bands, plan.bands, plan.threads});
    q.draws.clear();
    q.primitives.clear();
    q.vertices.clear();
    q.work = 0;
}

} // namespace d3d
