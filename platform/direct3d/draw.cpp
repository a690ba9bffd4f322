/*
 * Turns a draw call into pixels in two stages. Vertices are first fetched into the scratch arrays
 * and assembled into a list of screen primitives that refer to scratch.screen by index; the list
 * is then queued for the scene or rasterized. Clipping appends its new vertices behind the fetched
 * ones, so indices handed out earlier stay valid. While primitives are added, the context gathers
 * their pixel estimate and y range, from which the split into bands and the use of a widened
 * texture are decided.
 */
#include "platform/direct3d/draw.h"

#include "platform/direct3d/clip.h"
#include "platform/direct3d/fetch.h"
#include "platform/direct3d/observer.h"
#include "platform/direct3d/transform.h"
#include "platform/raster/fragment.h"
#include "platform/raster/texture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace d3d {

namespace {

// Adds a primitive over vertices already in scratch.screen, with its rows and its share of the
// draw's pixel estimate (a triangle: half its bounding box, a line: its length in pixels, both
// within the clip rectangle).
void addprimitive(const PipelineState& s, DrawContext& c, bool triangle, uint32_t a, uint32_t b,
                  uint32_t cc) {
    const raster::Vertex* v = c.scratch.screen.data();
    const float top = std::min({v[a].y, v[b].y, v[cc].y});
    const float bottom = std::max({v[a].y, v[b].y, v[cc].y});
    const float left = std::min({v[a].x, v[b].x, v[cc].x});
    const float right = std::max({v[a].x, v[b].x, v[cc].x});
    c.primitives.push_back({a, b, cc, triangle, top, bottom});
    c.top = std::min(c.top, top);
    c.bottom = std::max(c.bottom, bottom);
    const raster::State& r = s.raster;
    // Clamping both edges makes an extent wholly outside the clip rectangle count as zero: with
    // clipLeft 0, x from -10 to 30 gives 30, and x from -10 to -5 gives 0.
    const double w = std::clamp(double(right), double(r.clipLeft), double(r.clipRight)) -
                     std::clamp(double(left), double(r.clipLeft), double(r.clipRight));
    const double h = std::clamp(double(bottom), double(r.clipTop), double(r.clipBottom)) -
                     std::clamp(double(top), double(r.clipTop), double(r.clipBottom));
    // A box of 30 by 20 adds 300 for a triangle. A line adds its longer side plus one, so x from
    // 10 to 14 adds 5 and a single point still adds 1.
    if (triangle)
        c.coverage += w * h / 2;
    else
        c.coverage += std::max(w, h) + 1;
}

void addline(const PipelineState& s, DrawContext& c, uint32_t a, uint32_t b) {
    // The second end is repeated as third corner, which leaves the extents taken in addprimitive
    // unchanged.
    addprimitive(s, c, false, a, b, b);
}

// One visible triangle in the device's fill mode.
void filltriangle(const PipelineState& s, DrawContext& c, uint32_t a, uint32_t b, uint32_t cc) {
    switch (s.fill) {
    case Fill::Solid:
        addprimitive(s, c, true, a, b, cc);
        break;
    case Fill::Wireframe:
        addline(s, c, a, b), addline(s, c, b, cc), addline(s, c, cc, a);
        break;
    case Fill::Point:
        // A point is a line from a vertex to itself.
        addline(s, c, a, a), addline(s, c, b, b), addline(s, c, cc, cc);
        break;
    }
}

void screentriangle(const PipelineState& s, DrawContext& c, uint32_t a, uint32_t b, uint32_t cc) {
    const raster::Vertex* screen = c.scratch.screen.data();
    const raster::Vertex v[3] = {screen[a], screen[b], screen[cc]};
    // Culling comes before the fill mode, so wireframe and point triangles are culled like solid
    // ones.
    if (survivesculling(s.cull, signedarea(v, 3))) filltriangle(s, c, a, b, cc);
}

// Appends the screen form of a clipped vertex; returns its number.
uint32_t addvertex(const PipelineState& s, Scratch& scratch, const ClipVertex& v) {
    // The append may move the array, so a pointer taken from scratch.screen.data() before this
    // call must not be used after it.
    scratch.screen.push_back(toscreen(v, s.viewport, s.depth));
    return uint32_t(scratch.screen.size() - 1);
}

void cliptriangle(const PipelineState& s, DrawContext& c, DWORD i0, DWORD i1, DWORD i2) {
    Scratch& scratch = c.scratch;
    const uint8_t o0 = scratch.outside[i0], o1 = scratch.outside[i1], o2 = scratch.outside[i2];
    // A bit common to all three corners means they lie beyond the same plane, so nothing can be
    // visible. Corners beyond different planes share no bit and go on to clipping.
    if (o0 & o1 & o2) return;
    // Only vertices inside the volume got a screen form when fetched, so this shortcut needs all
    // three codes to be zero.
    if ((o0 | o1 | o2) == 0) {
        screentriangle(s, c, i0, i1, i2);
        return;
    }
    std::vector<ClipVertex>& polygon = scratch.polygon[0];
    polygon.assign({scratch.clip[i0], scratch.clip[i1], scratch.clip[i2]});
    // Only the planes named in the combined code are passed on, since no corner lies beyond the
    // others.
    clippolygon(polygon, scratch.polygon[1], o0 | o1 | o2, s.volume);
    if (polygon.empty()) return;
    const size_t first = scratch.screen.size();
    for (const ClipVertex& v : polygon)
        addvertex(s, scratch, v);
    const size_t n = polygon.size();
    // The clipped polygon is culled once as a whole, so its fan is kept or dropped together. When
    // dropped, its vertices are taken off the end again, which is possible because no primitive
    // refers to them yet.
    if (!survivesculling(s.cull, signedarea(scratch.screen.data() + first, n))) {
        scratch.screen.resize(first);
        return;
    }
    const uint32_t f = uint32_t(first);
    // The polygon is split into a fan around its first vertex: five vertices give (0,1,2), (0,2,3)
    // and (0,3,4), counted from f. Fewer than three give nothing.
    for (uint32_t k = 1; k + 1 < n; ++k)
        filltriangle(s, c, f, f + k, f + k + 1);
}

void clipline(const PipelineState& s, DrawContext& c, DWORD i0, DWORD i1) {
    Scratch& scratch = c.scratch;
    const uint8_t o0 = scratch.outside[i0], o1 = scratch.outside[i1];
    if (o0 & o1) return;
    if ((o0 | o1) == 0) {
        addline(s, c, i0, i1);
        return;
    }
    // The ends are clipped as copies, because other primitives of the batch may share the vertices
    // in scratch.clip.
    ClipVertex a = scratch.clip[i0], b = scratch.clip[i1];
    if (!clipsegment(a, b, o0 | o1, s.volume)) return;
    const uint32_t first = addvertex(s, scratch, a);
    addline(s, c, first, addvertex(s, scratch, b));
}

// Assembles vertices fetched into scratch by fetchuntransformed.
void assembleclipped(const PipelineState& s, DrawContext& c, D3DPRIMITIVETYPE type,
                     const IndexSource& at, DWORD count) {
    if (istriangletype(type)) {
        eachtriangle(type, count, at,
                     [&](DWORD a, DWORD b, DWORD cc) { cliptriangle(s, c, a, b, cc); });
    } else if (islinetype(type)) {
        eachline(type, count, at, [&](DWORD a, DWORD b) { clipline(s, c, a, b); });
    } else if (type == D3DPT_POINTLIST) {
        // A point is drawn or dropped whole; a vertex with any outside bit has no screen form to
        // draw.
        for (DWORD k = 0; k < count; ++k)
            if (c.scratch.outside[at(k)] == 0) addline(s, c, at(k), at(k));
    }
}

// Assembles screen vertices fetched into scratch.screen.
void assemblescreen(const PipelineState& s, DrawContext& c, D3DPRIMITIVETYPE type,
                    const IndexSource& at, DWORD count) {
    if (istriangletype(type)) {
        eachtriangle(type, count, at,
                     [&](DWORD a, DWORD b, DWORD cc) { screentriangle(s, c, a, b, cc); });
    } else if (islinetype(type)) {
        eachline(type, count, at, [&](DWORD a, DWORD b) { addline(s, c, a, b); });
    } else if (type == D3DPT_POINTLIST) {
        for (DWORD k = 0; k < count; ++k)
            addline(s, c, at(k), at(k));
    }
}

} // namespace

void rasterizerows(const PipelineState& s, const ScreenPrimitive* primitives, size_t count,
                   const raster::Vertex* v, int top, int bottom) {
    raster::State r = s.raster;
    r.clipTop = std::max(top, r.clipTop);
    r.clipBottom = std::min(bottom, r.clipBottom);
    if (r.clipTop >= r.clipBottom) return;
    // One pixel of margin is kept on the upper side: for rows 10 to 20, a primitive ending at y
    // 8.5 is skipped and one ending at 9 is kept. Comparisons with NaN are false, so such an
    // extent does not cause a skip.
    const float above = float(r.clipTop) - 1, below = float(r.clipBottom);
    raster::Pipeline pipeline;
    // The pipeline is made once for the whole list. If that fails only triangles are left out, as
    // lines are drawn from the target and state directly.
    const bool drawable = raster::makepipeline(s.target, r, pipeline);
    for (const ScreenPrimitive& p : std::span(primitives, count)) {
        if (p.bottom < above || p.top > below) continue;
        if (p.triangle) {
            if (drawable) raster::drawtriangle(pipeline, v[p.a], v[p.b], v[p.c]);
        } else {
            raster::drawline(s.target, r, v[p.a], v[p.b]);
        }
    }
}

const raster::Texture* widenedfordraw(const PipelineState& s, DrawContext& c) {
    const raster::Texture* t = s.raster.texture;
    if (!t || !raster::expandable(t->format)) return nullptr;
    raster::WidenedCopy* kept = s.widened;
    if (kept && kept->stamp == s.textureStamp) return &kept->texture;
    const double texels = double(t->width) * double(t->height);
    // Without a copy kept by the surface, the expansion serves this draw alone, so this draw by
    // itself must cover as many pixels as the texture has texels.
    if (!kept) {
        if (!(c.coverage >= texels)) return nullptr;
        const bool made = raster::expandtexture(*t, c.expandedTexels, c.expandedTexture);
        return made ? &c.expandedTexture : nullptr;
    }
    // A changed surface starts the count anew, since pixels drawn from its earlier contents do not
    // pay for a new copy.
    if (kept->drawnStamp != s.textureStamp) {
        kept->drawnStamp = s.textureStamp;
        kept->drawn = 0;
    }
    // Coverage adds up over draws: for a 64 by 64 texture (4096 texels), a first draw of 3000
    // pixels uses the texture itself and a second one reaches 6000 and makes the copy.
    kept->drawn += c.coverage;
    if (!(kept->drawn >= texels)) return nullptr;
    // The stamp is cleared before the texels are overwritten, so a failed expansion is not left
    // marked with the old stamp.
    kept->stamp = 0;
    if (!raster::expandtexture(*t, kept->texels, kept->texture)) return nullptr;
    kept->stamp = s.textureStamp;
    return &kept->texture;
}

namespace {

// A draw worth several bands goes through the scene queue as a scene of its own (its triangles
// set up once and binned); a smaller one is drawn here, on the calling thread.
void rasterize(const PipelineState& given, DrawContext& c) {
    if (drawplan(given, c).bands > 1) {
        queuedraw(given, c);
        flushscene(c);
        return;
    }
    // The caller's state is const and is copied only when the texture must be replaced; the copy
    // is declared here so that it outlives the reference s.
    PipelineState expanded;
    const raster::Texture* widened = widenedfordraw(given, c);
    if (widened) {
        expanded = given;
        expanded.raster.texture = widened;
    }
    const PipelineState& s = widened ? expanded : given;
    rasterizerows(s, c.primitives.data(), c.primitives.size(), c.scratch.screen.data(),
                  s.raster.clipTop, s.raster.clipBottom);
}

} // namespace

bool survivesculling(Cull cull, float area) {
    switch (cull) {
    case Cull::None:
        return true;
    case Cull::Clockwise:
        // The negated test lets a zero or NaN area survive in both culling modes.
        return !(area > 0);
    case Cull::CounterClockwise:
        return !(area < 0);
    }
    return true;
}

float signedarea(const raster::Vertex* v, size_t n) {
    float sum = 0;
    // Sums the cross products of a fan around v[0]: (0,0), (4,0), (4,3) gives 4*3 - 4*0 = 12,
    // twice the area of 6. Fewer than three vertices give 0.
    for (size_t k = 1; k + 1 < n; ++k) {
        const float ax = v[k].x - v[0].x, ay = v[k].y - v[0].y;
        const float bx = v[k + 1].x - v[0].x, by = v[k + 1].y - v[0].y;
        sum += ax * by - bx * ay;
    }
    return sum;
}

Rows rowsnear(float least, float greatest, const raster::State& r) {
    // A row beyond the least and greatest y by a pixel or more gets none of the pixels (as
    // rasterizerows skips such primitives); extents not in order leave the whole rectangle.
    if (!(least <= greatest)) return {r.clipTop, r.clipBottom};
    // For y from 10.4 to 12.2 this gives rows 9 up to but not including 15. The clamp is done in
    // double before the conversion, so a huge or infinite y cannot overflow int.
    const double top = std::floor(double(least)) - 1, bottom = std::ceil(double(greatest)) + 2;
    const int first = int(std::clamp(top, double(r.clipTop), double(r.clipBottom)));
    const int last = int(std::clamp(bottom, double(r.clipTop), double(r.clipBottom)));
    return {first, std::max(first, last)};
}

Rows drawrows(const PipelineState& s, const DrawContext& c) {
    return rowsnear(c.top, c.bottom, s.raster);
}

raster::BandPlan drawplan(const PipelineState& s, const DrawContext& c) {
    // pixelcost turns the pixel estimate into the unit of work that workPerThread is measured in.
    return planrows(c.bands, c.coverage * pixelcost(s), c.workPerThread, drawrows(s, c));
}

void drawvertices(const PipelineState& state, DrawContext& context, D3DPRIMITIVETYPE type,
                  DWORD format, const void* vertices, DWORD vertexCount, const WORD* indices,
                  DWORD indexCount) {
    // The observer runs before the reset below, so the context it sees still holds the previous
    // draw's primitives and totals.
    if (const DeviceObserver& observer = deviceobserver(); observer.draw)
        observer.draw({&state, type, format, vertices, vertexCount, indices, indexCount, &context});
    const IndexSource at{indices};
    const DWORD elements = indices ? indexCount : vertexCount;
    context.primitives.clear();
    context.coverage = 0;
    // These start values give way to the first primitive's extents. A draw that adds none keeps
    // them out of order, and rowsnear then answers with the whole clip rectangle.
    context.top = std::numeric_limits<float>::infinity();
    context.bottom = -std::numeric_limits<float>::infinity();
    if (format == D3DFVF_TLVERTEX) {
        // The whole vertex array is fetched once, whatever the indices use, and must be in scratch
        // before assembly reads it by index.
        fetchtransformed(static_cast<const D3DTLVERTEX*>(vertices), vertexCount, state.depth,
                         context.scratch);
        assemblescreen(state, context, type, at, elements);
    } else {
        const D3DMATRIX transform = composetransform(state.world, state.view, state.projection);
        fetchuntransformed(format, vertices, vertexCount, state, transform, context.scratch);
        assembleclipped(state, context, type, at, elements);
    }
    if (queuesdraws(context))
        queuedraw(state, context);
    else
        rasterize(state, context);
}

} // namespace d3d
