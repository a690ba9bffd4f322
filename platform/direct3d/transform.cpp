/*
 * Carries vertices from model space to the screen. Once per draw the three matrices are folded
 * into one, and the clip volume and depth mapping are derived from the viewport and projection.
 * Per vertex, transformpositions gives clip coordinates and toscreen divides by w, so a vertex
 * must be clipped or found inside the volume between those two steps.
 */
#include "platform/direct3d/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d {

namespace {

// Treats each matrix as 16 floats in row order from _11, so _43 is element 3 * 4 + 2 = 14. The
// result is a separate matrix, so the inputs stay intact while it is built.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    const float* x = &a._11;
    const float* y = &b._11;
    D3DMATRIX out;
    float* o = &out._11;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            o[r * 4 + c] = x[r * 4 + 0] * y[0 * 4 + c] + x[r * 4 + 1] * y[1 * 4 + c] +
                           x[r * 4 + 2] * y[2 * 4 + c] + x[r * 4 + 3] * y[3 * 4 + c];
    return out;
}

} // namespace

D3DMATRIX composetransform(const D3DMATRIX& world, const D3DMATRIX& view,
                           const D3DMATRIX& projection) {
    // With row vectors the leftmost matrix acts first, so swapping the operands would change the
    // result.
    return multiply(multiply(world, view), projection);
}

D3DMATRIX identitymatrix() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

void transformpositions(const D3DMATRIX& m, const void* records, size_t stride, size_t count,
                        ClipVertex* out) {
    const auto* bytes = static_cast<const uint8_t*>(records);
    for (size_t i = 0; i < count; ++i) {
        float p[3];
        // Only the first 12 bytes of a record are read, so the position must lead it. Copying them
        // avoids any demand on the alignment of the caller's memory.
        std::memcpy(p, bytes + i * stride, sizeof p);
        ClipVertex& v = out[i];
        // The input point has an implied w of 1, which is why the fourth row is added unscaled.
        v.x = p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41;
        v.y = p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42;
        v.z = p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43;
        v.w = p[0] * m._14 + p[1] * m._24 + p[2] * m._34 + m._44;
    }
}

ViewportMapping viewportmapping(const D3DVIEWPORT2& vp) {
    ViewportMapping m;
    m.x = float(vp.dwX);
    m.y = float(vp.dwY);
    m.width = float(vp.dwWidth);
    m.height = float(vp.dwHeight);
    m.clipX = vp.dvClipX;
    m.clipY = vp.dvClipY;
    m.clipWidth = vp.dvClipWidth;
    m.clipHeight = vp.dvClipHeight;
    m.minZ = vp.dvMinZ;
    m.maxZ = vp.dvMaxZ;
    return m;
}

ClipVolume clipvolume(const ViewportMapping& vp) {
    const float gx = kGuardBand * std::fabs(vp.clipWidth);
    const float gy = kGuardBand * std::fabs(vp.clipHeight);
    ClipVolume c;
    // Taking min and max keeps left below right even for a negative clip width. Vertically clipY
    // is the starting edge and the height runs down: clipY 1 with height 2 spans 1 to -1 before
    // the guard band.
    c.left = std::min(vp.clipX, vp.clipX + vp.clipWidth) - gx;
    c.right = std::max(vp.clipX, vp.clipX + vp.clipWidth) + gx;
    c.bottom = std::min(vp.clipY, vp.clipY - vp.clipHeight) - gy;
    c.top = std::max(vp.clipY, vp.clipY - vp.clipHeight) + gy;
    return c;
}

DepthMapping depthmapping(const D3DMATRIX& projection, bool useW) {
    DepthMapping d;
    // Either value of _33 would make one of the divisions below divide by zero.
    if (!useW || projection._33 == 0 || projection._33 == 1) return d;
    // Solves z = 0 for the near plane and z = w for the far plane, taking w as eye-space z. With
    // _33 = 1.25 and _43 = -1.25, near is 1 and far is -1.25 / -0.25 = 5, so inverseFar is 0.2.
    const float znear = -projection._43 / projection._33;
    const float zfar = projection._43 / (1 - projection._33);
    // Written as a negation so that NaN fails too; the mapping then falls back to plain z.
    if (!(znear > 0 && zfar > znear && std::isfinite(zfar))) return d;
    d.useW = true;
    d.inverseFar = 1 / zfar;
    return d;
}

raster::Vertex toscreen(const ClipVertex& v, const ViewportMapping& vp, const DepthMapping& depth) {
    const float rhw = 1 / v.w;
    raster::Vertex s;
    // With clipX -1, clipWidth 2 and a 640-pixel width, x/w = 0 lands 320 pixels from the
    // viewport's left edge. The y line subtracts the other way round because screen y grows
    // downward.
    s.x = vp.x + (v.x * rhw - vp.clipX) * vp.width / vp.clipWidth;
    s.y = vp.y + (vp.clipY - v.y * rhw) * vp.height / vp.clipHeight;
    const float z =
        depth.useW ? v.w * depth.inverseFar : (v.z * rhw - vp.minZ) / (vp.maxZ - vp.minZ);
    // Clipping bounds z/w to 0..1, not to minZ..maxZ, so a narrower viewport range can give values
    // beyond 0..1.
    s.z = std::clamp(z, 0.0f, 1.0f);
    s.rhw = rhw;
    s.r = v.r, s.g = v.g, s.b = v.b, s.a = v.a;
    s.sr = v.sr, s.sg = v.sg, s.sb = v.sb;
    s.u = v.u, s.v = v.v;
    return s;
}

} // namespace d3d
