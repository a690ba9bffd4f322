/*
 * Reads application vertex arrays into the records the later stages use. Untransformed vertices
 * pass through two forms, clip space with attributes and then, for those inside the clip volume,
 * screen space; vertices already in screen space go straight to the screen array. Both paths write
 * into the caller's Scratch, so one fetch's results last only until the next.
 */
#include "platform/direct3d/fetch.h"

#include "platform/direct3d/clip.h"
#include "platform/direct3d/lighting.h"
#include "platform/direct3d/transform.h"

#include <algorithm>

namespace d3d {

namespace {

void setcolours(D3DCOLOR diffuse, D3DCOLOR specular, float& r, float& g, float& b, float& a,
                float& sr, float& sg, float& sb) {
    const Colour d = colourofargb(diffuse);
    const Colour s = colourofargb(specular);
    r = d.r, g = d.g, b = d.b, a = d.a;
    sr = s.r, sg = s.g, sb = s.b;
}

void litattributes(const D3DVERTEX* in, size_t count, const Lighting& lighting, ClipVertex* out) {
    const Colour c = litcolour(lighting);
    for (size_t i = 0; i < count; ++i) {
        ClipVertex& v = out[i];
        v.r = c.r, v.g = c.g, v.b = c.b, v.a = c.a;
        // Resizing the scratch arrays does not clear old elements, so specular from an earlier
        // draw would otherwise show through.
        v.sr = v.sg = v.sb = 0;
        v.u = in[i].tu, v.v = in[i].tv;
    }
}

void colouredattributes(const D3DLVERTEX* in, size_t count, ClipVertex* out) {
    for (size_t i = 0; i < count; ++i) {
        ClipVertex& v = out[i];
        setcolours(in[i].color, in[i].specular, v.r, v.g, v.b, v.a, v.sr, v.sg, v.sb);
        v.u = in[i].tu, v.v = in[i].tv;
    }
}

} // namespace

bool isknownformat(DWORD f) {
    return f == D3DFVF_VERTEX || f == D3DFVF_LVERTEX || f == D3DFVF_TLVERTEX;
}

void fetchuntransformed(DWORD format, const void* vertices, size_t count,
                        const PipelineState& state, const D3DMATRIX& transform, Scratch& scratch) {
    scratch.clip.resize(count);
    scratch.outside.resize(count);
    scratch.screen.resize(count);
    ClipVertex* clip = scratch.clip.data();
    // D3DVERTEX and D3DLVERTEX are both 32 bytes and begin with the position, so one stride serves
    // both.
    transformpositions(transform, vertices, 32, count, clip);
    // Every format but D3DFVF_VERTEX is read as D3DLVERTEX here, so callers must keep other
    // formats out.
    if (format == D3DFVF_VERTEX)
        litattributes(static_cast<const D3DVERTEX*>(vertices), count, state.lighting, clip);
    else
        colouredattributes(static_cast<const D3DLVERTEX*>(vertices), count, clip);
    for (size_t i = 0; i < count; ++i) {
        scratch.outside[i] = outsidebits(clip[i], state.volume);
        // Outside the volume w may be zero or negative, and toscreen divides by it. The screen
        // element of such a vertex keeps stale data and must not be read.
        if (scratch.outside[i] == 0)
            scratch.screen[i] = toscreen(clip[i], state.viewport, state.depth);
    }
}

void fetchtransformed(const D3DTLVERTEX* in, size_t count, const DepthMapping& depth,
                      Scratch& scratch) {
    scratch.screen.resize(count);
    for (size_t i = 0; i < count; ++i) {
        raster::Vertex& v = scratch.screen[i];
        v.x = in[i].sx, v.y = in[i].sy;
        // 1 / rhw is w, so this is w / far: rhw 0.01 with far 200 gives 0.005 / 0.01 = 0.5.
        // Without useW, sz passes through unclamped.
        v.z = depth.useW ? std::clamp(depth.inverseFar / in[i].rhw, 0.0f, 1.0f) : in[i].sz;
        v.rhw = in[i].rhw;
        setcolours(in[i].color, in[i].specular, v.r, v.g, v.b, v.a, v.sr, v.sg, v.sb);
        v.u = in[i].tu, v.v = in[i].tv;
    }
}

} // namespace d3d
