/*
 * Keeps render states as a raw table of DWORDs and gives them meaning only when a draw resolves
 * them. setrenderstate checks the state number but not the value, so getrenderstate returns just
 * what was stored, even a value the renderer has no mode for. resolverenderstates then translates
 * the entries it needs, and the helpers' fallbacks turn unknown values into a usable mode.
 */
#include "platform/direct3d/renderstates.h"

namespace d3d {

namespace {

// The result carries no mipmap choice: the listed values become linear, and the rest, 0 included,
// become nearest.
raster::Filter filterof(DWORD value) {
    switch (value) {
    case D3DFILTER_LINEAR:
    case D3DFILTER_MIPLINEAR:
    case D3DFILTER_LINEARMIPNEAREST:
    case D3DFILTER_LINEARMIPLINEAR:
        return raster::Filter::Linear;
    default:
        return raster::Filter::Nearest;
    }
}

// Any mode other than clamp is drawn as wrap, including mirror and border.
raster::Address addressof(DWORD value) {
    return value == D3DTADDRESS_CLAMP ? raster::Address::Clamp : raster::Address::Wrap;
}

// The cast relies on raster::Blend using the same numbers as D3DBLEND_*. The range check keeps out
// values the enum may not define, and the caller names the fallback because source and destination
// need different ones.
raster::Blend blendof(DWORD value, raster::Blend fallback) {
    if (value < D3DBLEND_ZERO || value > D3DBLEND_BOTHINVSRCALPHA) return fallback;
    return raster::Blend(value);
}

// Also depends on matching numbers, here raster::Compare and D3DCMP_*. The fallback equals the
// table's default ZFUNC, so a stored 0 compares as less-or-equal.
raster::Compare compareof(DWORD value) {
    if (value < D3DCMP_NEVER || value > D3DCMP_ALWAYS) return raster::Compare::LessEqual;
    return raster::Compare(value);
}

// The value names the winding that is removed, not the one kept; unknown values act like the
// default, D3DCULL_CCW.
Cull cullof(DWORD value) {
    switch (value) {
    case D3DCULL_NONE:
        return Cull::None;
    case D3DCULL_CW:
        return Cull::Clockwise;
    default:
        return Cull::CounterClockwise;
    }
}

Fill fillof(DWORD value) {
    switch (value) {
    case D3DFILL_POINT:
        return Fill::Point;
    case D3DFILL_WIREFRAME:
        return Fill::Wireframe;
    default:
        return Fill::Solid;
    }
}

// DECAL and COPY (and DECALALPHA) show the texel alone; the others modulate it.
bool modulates(DWORD value) {
    return !(value == D3DTBLEND_DECAL || value == D3DTBLEND_COPY || value == D3DTBLEND_DECALALPHA);
}

} // namespace

// States not listed here start at 0 from the array's own initialiser.
RenderStates defaultrenderstates(bool hasZBuffer) {
    RenderStates s;
    auto& v = s.values;
    v[D3DRENDERSTATE_ZENABLE] = hasZBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    v[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    v[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    v[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    v[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    v[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    v[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
    v[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    v[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
    v[D3DRENDERSTATE_TEXTUREADDRESSU] = D3DTADDRESS_WRAP;
    v[D3DRENDERSTATE_TEXTUREADDRESSV] = D3DTADDRESS_WRAP;
    v[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
    v[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
    v[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    v[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    v[D3DRENDERSTATE_ALPHABLENDENABLE] = FALSE;
    v[D3DRENDERSTATE_SPECULARENABLE] = FALSE;
    v[D3DRENDERSTATE_LASTPIXEL] = TRUE;
    v[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    v[D3DRENDERSTATE_LIGHTING] = TRUE;
    return s;
}

HRESULT setrenderstate(RenderStates& s, DWORD state, DWORD value) {
    // The number is unsigned, so this one comparison covers every value that would index past the
    // table.
    if (state >= s.values.size()) return DDERR_INVALIDPARAMS;
    s.values[state] = value;
    // Resolving reads only the U and V entries, so without this copy TEXTUREADDRESS would have no
    // effect. The copy goes one way: setting U or V later leaves the TEXTUREADDRESS entry as it
    // was.
    if (state == D3DRENDERSTATE_TEXTUREADDRESS) {
        s.values[D3DRENDERSTATE_TEXTUREADDRESSU] = value;
        s.values[D3DRENDERSTATE_TEXTUREADDRESSV] = value;
    }
    return D3D_OK;
}

HRESULT getrenderstate(const RenderStates& s, DWORD state, DWORD* value) {
    if (!value || state >= s.values.size()) return DDERR_INVALIDPARAMS;
    *value = s.values[state];
    return D3D_OK;
}

ResolvedStates resolverenderstates(const RenderStates& s) {
    const auto& v = s.values;
    ResolvedStates r;
    raster::State& st = r.raster;
    // Only D3DSHADE_FLAT turns interpolation off; Phong is treated as Gouraud.
    st.gouraud = v[D3DRENDERSTATE_SHADEMODE] != D3DSHADE_FLAT;
    st.depthFunc = compareof(v[D3DRENDERSTATE_ZFUNC]);
    st.depthWrite = v[D3DRENDERSTATE_ZWRITEENABLE] != FALSE;
    st.magFilter = filterof(v[D3DRENDERSTATE_TEXTUREMAG]);
    st.minFilter = filterof(v[D3DRENDERSTATE_TEXTUREMIN]);
    st.addressU = addressof(v[D3DRENDERSTATE_TEXTUREADDRESSU]);
    st.addressV = addressof(v[D3DRENDERSTATE_TEXTUREADDRESSV]);
    st.perspective = v[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != FALSE;
    st.modulate = modulates(v[D3DRENDERSTATE_TEXTUREMAPBLEND]);
    st.blend = v[D3DRENDERSTATE_ALPHABLENDENABLE] != FALSE;
    // If both factors are out of range the pair becomes One and Zero, so the source simply
    // replaces the target pixel.
    st.srcBlend = blendof(v[D3DRENDERSTATE_SRCBLEND], raster::Blend::One);
    st.dstBlend = blendof(v[D3DRENDERSTATE_DESTBLEND], raster::Blend::Zero);
    st.specular = v[D3DRENDERSTATE_SPECULARENABLE] != FALSE;
    r.depthWanted = v[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE;
    // D3DZB_USEW sets both flags, while any other nonzero value asks for plain z. These are only
    // requests: whether a depth buffer is attached is not known here.
    r.wBufferWanted = v[D3DRENDERSTATE_ZENABLE] == D3DZB_USEW;
    r.cull = cullof(v[D3DRENDERSTATE_CULLMODE]);
    r.fill = fillof(v[D3DRENDERSTATE_FILLMODE]);
    r.lighting = v[D3DRENDERSTATE_LIGHTING] != FALSE;
    return r;
}

} // namespace d3d
