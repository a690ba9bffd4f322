#include "platform/direct3d/clip.h"

namespace d3d {

namespace {

// Smallest w kept: keeps 1/w finite for geometry through the eye when near clipping alone
// would not (a projection without a near plane).
constexpr float kMinimumW = 1e-6f;

// Signed distance of v from plane p, non-negative inside.
float distance(const ClipVertex& v, int plane, const ClipVolume& c) {
    // The window sides are tested as x - left * w rather than x / w - left, which needs no
    // division and still works when w is zero or negative.
    switch (plane) {
    case 0:
        return v.z;
    case 1:
        return v.w - v.z;
    case 2:
        return v.x - c.left * v.w;
    case 3:
        return c.right * v.w - v.x;
    case 4:
        return v.y - c.bottom * v.w;
    case 5:
        return c.top * v.w - v.y;
    default:
        return v.w - kMinimumW;
    }
}

ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, float t) {
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    return {mix(a.x, b.x),   mix(a.y, b.y), mix(a.z, b.z), mix(a.w, b.w),   mix(a.r, b.r),
            mix(a.g, b.g),   mix(a.b, b.b), mix(a.a, b.a), mix(a.sr, b.sr), mix(a.sg, b.sg),
            mix(a.sb, b.sb), mix(a.u, b.u), mix(a.v, b.v)};
}

// Where the edge a-b crosses a plane, from the end inside it towards the one outside. Two
// polygons that share the edge walk it in opposite directions; interpolating from the same end
// gives both the same point to the last bit, so no crack opens along the cut edge.
ClipVertex crossing(const ClipVertex& a, float da, const ClipVertex& b, float db) {
    if (da >= 0) return lerp(a, b, da / (da - db));
    return lerp(b, a, db / (db - da));
}

} // namespace

uint8_t outsidebits(const ClipVertex& v, const ClipVolume& volume) {
    uint8_t bits = 0;
    for (int p = 0; p < kClipPlanes; ++p)
        if (!(distance(v, p, volume) >= 0)) bits |= uint8_t(1u << p);
    return bits;
}

// One plane at a time, as in Sutherland and Hodgman, "Reentrant Polygon Clipping" (CACM 1974),
// against the planes of the clip volume in homogeneous coordinates, before the divide by w
// (Blinn and Newell, "Clipping Using Homogeneous Coordinates", SIGGRAPH 1978).
void clippolygon(std::vector<ClipVertex>& polygon, std::vector<ClipVertex>& spare, uint8_t planes,
                 const ClipVolume& volume) {
    for (int p = 0; p < kClipPlanes && polygon.size() >= 3; ++p) {
        if (!(planes & (1u << p))) continue;
        spare.clear();
        const size_t n = polygon.size();
        for (size_t i = 0; i < n; ++i) {
            const ClipVertex& a = polygon[i];
            const ClipVertex& b = polygon[(i + 1) % n];
            const float da = distance(a, p, volume);
            const float db = distance(b, p, volume);
            if (da >= 0) spare.push_back(a);
            if ((da >= 0) != (db >= 0)) spare.push_back(crossing(a, da, b, db));
        }
        polygon.swap(spare);
    }
    if (polygon.size() < 3) polygon.clear();
}

// The segment's parameter range narrowed plane by plane, after Liang and Barsky, "A New Concept
// and Method for Line Clipping" (ACM Transactions on Graphics, 1984).
bool clipsegment(ClipVertex& a, ClipVertex& b, uint8_t planes, const ClipVolume& volume) {
    float t0 = 0, t1 = 1;
    for (int p = 0; p < kClipPlanes; ++p) {
        if (!(planes & (1u << p))) continue;
        const float da = distance(a, p, volume);
        const float db = distance(b, p, volume);
        if (da < 0 && db < 0) return false;
        if (da >= 0 && db >= 0) continue;
        const float t = da / (da - db);
        // With a outside, the segment enters at t and t0 rises; otherwise it leaves there and t1
        // falls. Once t0 passes t1 no part is inside.
        if (da < 0)
            t0 = t > t0 ? t : t0;
        else
            t1 = t < t1 ? t : t1;
        if (t0 > t1) return false;
    }
    // Both new ends must come from the original a and b, so a is overwritten last.
    const ClipVertex start = lerp(a, b, t0);
    b = lerp(a, b, t1);
    a = start;
    return true;
}

} // namespace d3d
