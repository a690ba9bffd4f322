#include "platform/direct3d/draw.h"

#include "platform/direct3d/clip.h"
#include "platform/direct3d/fetch.h"
#include "platform/direct3d/transform.h"

namespace d3d {

namespace {

void point(const PipelineState& s, const raster::Vertex& v) {
    raster::drawline(s.target, s.raster, v, v);
}

// One visible triangle in the device's fill mode.
void filltriangle(const PipelineState& s, const raster::Vertex& a, const raster::Vertex& b,
                  const raster::Vertex& c) {
    switch (s.fill) {
    case Fill::Solid:
        raster::drawtriangle(s.target, s.raster, a, b, c);
        break;
    case Fill::Wireframe:
        raster::drawline(s.target, s.raster, a, b);
        raster::drawline(s.target, s.raster, b, c);
        raster::drawline(s.target, s.raster, c, a);
        break;
    case Fill::Point:
        point(s, a), point(s, b), point(s, c);
        break;
    }
}

void screentriangle(const PipelineState& s, const raster::Vertex& a, const raster::Vertex& b,
                    const raster::Vertex& c) {
    const raster::Vertex v[3] = {a, b, c};
    if (survivesculling(s.cull, signedarea(v, 3))) filltriangle(s, a, b, c);
}

void cliptriangle(const PipelineState& s, Scratch& scratch, DWORD i0, DWORD i1, DWORD i2) {
    const uint8_t o0 = scratch.outside[i0], o1 = scratch.outside[i1], o2 = scratch.outside[i2];
    if (o0 & o1 & o2) return;
    if ((o0 | o1 | o2) == 0) {
        screentriangle(s, scratch.screen[i0], scratch.screen[i1], scratch.screen[i2]);
        return;
    }
    std::vector<ClipVertex>& polygon = scratch.polygon[0];
    polygon.assign({scratch.clip[i0], scratch.clip[i1], scratch.clip[i2]});
    clippolygon(polygon, scratch.polygon[1], o0 | o1 | o2, s.volume);
    if (polygon.empty()) return;
    scratch.projected.clear();
    for (const ClipVertex& v : polygon)
        scratch.projected.push_back(toscreen(v, s.viewport, s.depth));
    const raster::Vertex* p = scratch.projected.data();
    const size_t n = scratch.projected.size();
    if (!survivesculling(s.cull, signedarea(p, n))) return;
    for (size_t k = 1; k + 1 < n; ++k)
        filltriangle(s, p[0], p[k], p[k + 1]);
}

void clipline(const PipelineState& s, const Scratch& scratch, DWORD i0, DWORD i1) {
    const uint8_t o0 = scratch.outside[i0], o1 = scratch.outside[i1];
    if (o0 & o1) return;
    if ((o0 | o1) == 0) {
        raster::drawline(s.target, s.raster, scratch.screen[i0], scratch.screen[i1]);
        return;
    }
    ClipVertex a = scratch.clip[i0], b = scratch.clip[i1];
    if (!clipsegment(a, b, o0 | o1, s.volume)) return;
    raster::drawline(s.target, s.raster, toscreen(a, s.viewport, s.depth),
                     toscreen(b, s.viewport, s.depth));
}

} // namespace

bool survivesculling(Cull cull, float area) {
    switch (cull) {
    case Cull::None:
        return true;
    case Cull::Clockwise:
        return !(area > 0);
    case Cull::CounterClockwise:
        return !(area < 0);
    }
    return true;
}

float signedarea(const raster::Vertex* v, size_t n) {
    float sum = 0;
    for (size_t k = 1; k + 1 < n; ++k) {
        const float ax = v[k].x - v[0].x, ay = v[k].y - v[0].y;
        const float bx = v[k + 1].x - v[0].x, by = v[k + 1].y - v[0].y;
        sum += ax * by - bx * ay;
    }
    return sum;
}

void drawclipped(const PipelineState& s, Scratch& scratch, D3DPRIMITIVETYPE type,
                 const IndexSource& at, DWORD count) {
    if (istriangletype(type)) {
        eachtriangle(type, count, at,
                     [&](DWORD a, DWORD b, DWORD c) { cliptriangle(s, scratch, a, b, c); });
    } else if (islinetype(type)) {
        eachline(type, count, at, [&](DWORD a, DWORD b) { clipline(s, scratch, a, b); });
    } else if (type == D3DPT_POINTLIST) {
        for (DWORD k = 0; k < count; ++k)
            if (scratch.outside[at(k)] == 0) point(s, scratch.screen[at(k)]);
    }
}

void drawscreen(const PipelineState& s, Scratch& scratch, D3DPRIMITIVETYPE type,
                const IndexSource& at, DWORD count) {
    const raster::Vertex* v = scratch.screen.data();
    if (istriangletype(type)) {
        eachtriangle(type, count, at,
                     [&](DWORD a, DWORD b, DWORD c) { screentriangle(s, v[a], v[b], v[c]); });
    } else if (islinetype(type)) {
        eachline(type, count, at,
                 [&](DWORD a, DWORD b) { raster::drawline(s.target, s.raster, v[a], v[b]); });
    } else if (type == D3DPT_POINTLIST) {
        for (DWORD k = 0; k < count; ++k)
            point(s, v[at(k)]);
    }
}

void drawvertices(const PipelineState& state, Scratch& scratch, D3DPRIMITIVETYPE type, DWORD format,
                  const void* vertices, DWORD vertexCount, const WORD* indices, DWORD indexCount) {
    const IndexSource at{indices};
    const DWORD elements = indices ? indexCount : vertexCount;
    if (format == D3DFVF_TLVERTEX) {
        fetchtransformed(static_cast<const D3DTLVERTEX*>(vertices), vertexCount, state.depth,
                         scratch);
        drawscreen(state, scratch, type, at, elements);
        return;
    }
    const D3DMATRIX transform = composetransform(state.world, state.view, state.projection);
    fetchuntransformed(format, vertices, vertexCount, state, transform, scratch);
    drawclipped(state, scratch, type, at, elements);
}

} // namespace d3d
