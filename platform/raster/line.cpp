#include "platform/raster/fragment.h"
#include "platform/raster/raster.h"
#include "platform/raster/setup.h"

#include <algorithm>
#include <cmath>

namespace raster {

namespace {

// The line in terms of its major axis a (one pixel per step) and minor axis b. Each step takes
// the minor pixel nearest the exact line, the pixels Bresenham's algorithm picks (Bresenham,
// "Algorithm for Computer Control of a Digital Plotter", IBM Systems Journal, 1965), with the
// attributes interpolated as on triangles, perspective-correct where rhw varies.
struct LineSetup {
    bool xmajor = true;
    double a0 = 0, da = 0;        // start and extent along the major axis
    double b0 = 0, db = 0;        // start and extent along the minor axis
    int64_t first = 0, last = -1; // major-axis pixels to visit, inside the clip rectangle
    int64_t minorLo = 0, minorHi = -1;
    bool perspective = false;
    SampleFn sample = nullptr;
};

int64_t nearestpixel(double c) {
    // Halves go up for negative values too: -2.5 gives -2, where std::round would give -3.
    return int64_t(std::floor(c + 0.5));
}

LineSetup setupline(const Pipeline& p, const Vertex& v0, const Vertex& v1) {
    LineSetup s;
    const double dx = double(v1.x) - v0.x, dy = double(v1.y) - v0.y;
    // Taking the longer extent keeps the slope within -1..1, so one pixel per major step leaves no
    // gaps.
    s.xmajor = std::fabs(dx) >= std::fabs(dy);
    s.a0 = s.xmajor ? v0.x : v0.y;
    s.b0 = s.xmajor ? v0.y : v0.x;
    s.da = s.xmajor ? dx : dy;
    s.db = s.xmajor ? dy : dx;
    const int64_t i0 = nearestpixel(s.a0), i1 = nearestpixel(s.a0 + s.da);
    const int64_t majorLo = s.xmajor ? p.clipLeft : p.clipTop;
    const int64_t majorHi = (s.xmajor ? p.clipRight : p.clipBottom) - 1;
    // Clipping the major range here bounds the loop by the clip size; a line wholly outside gets
    // first > last and no steps.
    s.first = std::max(std::min(i0, i1), majorLo);
    s.last = std::min(std::max(i0, i1), majorHi);
    s.minorLo = s.xmajor ? p.clipTop : p.clipLeft;
    s.minorHi = (s.xmajor ? p.clipBottom : p.clipRight) - 1;
    // Equal rhw values would give back the screen-space weights. Requiring both to be positive
    // keeps the divisor q0 + q1 above zero.
    s.perspective = p.perspective && v0.rhw != v1.rhw && v0.rhw > 0 && v1.rhw > 0;

    s.sample = p.magSample;
    // Measures texels per major step: u running 0 to 1 over 10 steps of a 64-texel width gives
    // 6.4, which selects the min filter. The floor of one step avoids dividing by zero on a
    // single-pixel line.
    if (p.textured && p.minSample != p.magSample) {
        const double steps = double(std::max<int64_t>(std::llabs(i1 - i0), 1));
        const double du = (double(v1.u) - v0.u) * p.sampler.width / steps;
        const double dv = (double(v1.v) - v0.v) * p.sampler.height / steps;
        if (std::hypot(du, dv) > 1.0) s.sample = p.minSample;
    }
    return s;
}

// Fills the single fragment f[0] with the attributes at parameter t (0 at v0, 1 at v1).
void lineattributes(const Pipeline& p, const LineSetup& s, const Vertex& v0, const Vertex& v1,
                    double t, Fragments& f) {
    double w0 = 1 - t, w1 = t; // screen-space weights of v0 and v1
    if (s.perspective) {
        // At t = 0.5 with rhw 1 and 0.5, q0 = 0.5 and q1 = 0.25, so the weights become 2/3 and
        // 1/3.
        const double q0 = w0 * v0.rhw, q1 = w1 * v1.rhw;
        w0 = q0 / (q0 + q1);
        w1 = q1 / (q0 + q1);
    }
    auto mix = [&](float Vertex::*field) {
        return p.gouraud ? float(w0 * (v0.*field) + w1 * (v1.*field)) : v0.*field;
    };
    f.color[0] = packcolor(mix(&Vertex::r), mix(&Vertex::g), mix(&Vertex::b), mix(&Vertex::a));
    if (p.specular)
        f.specular[0] = packcolor(mix(&Vertex::sr), mix(&Vertex::sg), mix(&Vertex::sb), 0.0f);
    if (p.textured) {
        f.u[0] = float(w0 * v0.u + w1 * v1.u);
        f.v[0] = float(w0 * v0.v + w1 * v1.v);
    }
    // Depth takes t rather than the corrected weights, because z is linear in screen space.
    if (p.depthTest) f.depth[0] = depthfromz((1 - t) * v0.z + t * v1.z, p.depthScale);
}

template <Format F>
void rasterline(const Pipeline& p, const LineSetup& s, const Vertex& v0, const Vertex& v1) {
    Fragments f;
    f.n = 1;
    // The major extent is zero only when both are, so a zero-length line draws the single pixel at
    // v0.
    const double slope = s.da != 0 ? s.db / s.da : 0;
    for (int64_t i = s.first; i <= s.last; ++i) {
        const int64_t j = nearestpixel(s.b0 + (double(i) - s.a0) * slope);
        // Skips rather than stops, since a sloping line may enter the clip rectangle at a later
        // step.
        if (j < s.minorLo || j > s.minorHi) continue;
        double t = s.da != 0 ? (double(i) - s.a0) / s.da : 0;
        // End pixels may lie beyond the vertices: from 0.4 to 3.6, pixel 0 gives t = -0.125 and
        // pixel 4 gives 1.125.
        t = std::clamp(t, 0.0, 1.0);
        // Refilled for each pixel, because shading overwrites f.color with its result.
        lineattributes(p, s, v0, v1, t, f);
        const int x = int(s.xmajor ? i : j), y = int(s.xmajor ? j : i);
        shadefragments<F>(p, s.sample, x, y, f);
    }
}

} // namespace

void drawline(const Target& target, const State& state, const Vertex& v0, const Vertex& v1) {
    // Checked before setup, which converts coordinates to integers and needs them finite.
    if (!usablevertex(v0) || !usablevertex(v1)) return;
    Pipeline p;
    if (!makepipeline(target, state, p)) return;
    const LineSetup s = setupline(p, v0, v1);
    withdirectformat(p.color.format, [&](auto tag) { rasterline<tag.value>(p, s, v0, v1); });
}

} // namespace raster
