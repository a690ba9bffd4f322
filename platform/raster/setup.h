// Triangle setup: fixed-point edge equations with the top-left rule, the rows and spans they
// cover, and the planes of the interpolated attributes.
#pragma once

#include "platform/raster/fragment.h"
#include "platform/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace raster {

// Positions are in 1/256 pixel. A point P is inside the edge from A to B (triangle wound so
// that the area below is positive) when dx * (P.y - A.y) - dy * (P.x - A.x) + bias >= 0, with
// bias 0 on top and left edges and -1 on the others: centres exactly on a right or bottom edge
// are left out. With |coordinates| <= 2^28 every term fits in 64 bits.
struct Edge {
    int64_t dx, dy; // B - A
    int64_t ax, ay; // A
    int64_t bias;
};

// An attribute over the screen: value(x, y) = value + dx * (x - x0) + dy * (y - y0), where
// (x0, y0) is the setup's origin, in pixels.
struct Plane {
    double value, dx, dy;
};

// The plane's value at (x0 + dx, y0 + dy).
inline double evaluate(const Plane& p, double dx, double dy) {
    return p.value + p.dx * dx + p.dy * dy;
}

enum Attribute { kR, kG, kB, kA, kSpecR, kSpecG, kSpecB, kU, kV, kRhw, kZ, kAttributeCount };

// Filled in whole by setuptriangle (it is made for every triangle, so nothing is zeroed first);
// the planes of attributes the pipeline does not use are constant 0.
struct TriangleSetup {
    Edge edges[3];
    int top, bottom; // rows to scan, inside the clip rectangle
    double x0, y0;   // origin of the planes: the first vertex, snapped
    Plane planes[kAttributeCount];
    bool perspectiveColor;   // colour planes hold colour * rhw
    bool perspectiveTexture; // u and v planes hold u * rhw, v * rhw
    SampleFn sample;         // the texture routine (min or mag) chosen for the triangle
    // The diffuse colour is the same at the three vertices: packedColor is what every pixel
    // gets, exactly so without perspective. With it, a pixel's interpolated channels differ from
    // the vertices' by rounding only, and packedColor stands for them on spans whose bound on
    // that relative error (see interpolatespan) stays below colorTolerance.
    bool constantColor;
    uint32_t packedColor;
    double colorTolerance;
};

// True when the vertex's position is finite and within kMaxCoordinate and its z and rhw are
// finite: the primitives refuse any other.
bool usablevertex(const Vertex&);

// Prepares a triangle of either winding for scanning. False when it covers nothing: a vertex
// with a non-finite or out-of-range position, depth or rhw, zero area, or no row inside the clip
// rectangle. Flat shading takes the colours of v0.
bool setuptriangle(const Pipeline&, const Vertex& v0, const Vertex& v1, const Vertex& v2,
                   TriangleSetup&);

// Whether the triangle's constant colour (packedColor) is what interpolation gives every pixel
// of the n from column offset of the aligned group whose first pixel lies at (px, py) from the
// setup's origin. With perspective, each channel is (c * q) interpolated over q, both in float
// from planes that differ by the factor c, so the result is c up to rounding: a few float steps
// relative to the largest term of q's evaluation (plane value, the step times up to 2 * kSpanMax
// pixels, the double evaluation's terms) over the least q on the span. The bound allows 16 times
// that.
inline bool constantonspan(const TriangleSetup& s, double px, double py, int offset, int n) {
    if (!s.constantColor) return false;
    if (!s.perspectiveColor) return true;
    const Plane& rhw = s.planes[kRhw];
    const float q = float(evaluate(rhw, px, py)), dq = float(rhw.dx);
    const double terms = std::fabs(rhw.value) + std::fabs(rhw.dx * px) + std::fabs(rhw.dy * py);
    const float first = q + dq * float(offset), last = q + dq * float(offset + n - 1);
    const double least = 0.99 * double(std::min(first, last));
    if (!(least > 0)) return false;
    const double scale = std::fabs(double(q)) + 2.0 * kSpanMax * std::fabs(double(dq)) + terms;
    const double bound = scale / least / 1048576.0 + 1.0 / 2097152.0; // 2^-20 and 2^-21
    return bound < s.colorTolerance;
}

// Walks the rows of a triangle from the top down, giving each row's span. Each sloped edge
// bounds the columns x with c + a * x >= 0 (c growing by a fixed step a row): the bound is
// floor(c / |a|) (negated for a left bound), kept as quotient and remainder and stepped without
// dividing. An edge along the rows bounds the rows instead, and narrows [top, bottom]. Filled in
// whole by startrows: nothing is zeroed per triangle.
struct RowWalker {
    struct Bound {
        int64_t quotient, remainder;         // floor(c / divisor), and 0 <= what is left < divisor
        int64_t stepQuotient, stepRemainder; // the same for a row's step of c
        int64_t divisor;                     // |a| (1 for a bound that never binds)
    };
    // Left bounds give the first column -quotient, right ones the last column quotient; a
    // triangle has one or two of each, and a missing one holds a quotient that never binds.
    Bound lefts[2], rights[2];
    int top, bottom; // the rows left to walk
};

// The walker at row y (y <= s.bottom), with [top, bottom] the triangle's rows from y on.
void startrows(const TriangleSetup&, int y, RowWalker&);

inline void stepbound(RowWalker::Bound& b) {
    b.quotient += b.stepQuotient;
    b.remainder += b.stepRemainder;
    const bool carry = b.remainder >= b.divisor;
    b.remainder -= carry ? b.divisor : 0;
    b.quotient += carry;
}

// The pixels [left, right] of the walker's row that the triangle covers, within
// [clipLeft, clipRight) (false when there are none), and the walker moved to the next row.
inline bool nextrow(RowWalker& w, int clipLeft, int clipRight, int& left, int& right) {
    const int64_t lo = std::max({int64_t(clipLeft), -w.lefts[0].quotient, -w.lefts[1].quotient});
    const int64_t hi =
        std::min({int64_t(clipRight) - 1, w.rights[0].quotient, w.rights[1].quotient});
    for (RowWalker::Bound& b : w.lefts)
        stepbound(b);
    for (RowWalker::Bound& b : w.rights)
        stepbound(b);
    left = int(lo);
    right = int(hi);
    return lo <= hi;
}

// Fills f's colour, specular, texture coordinates and depth as the pipeline uses them, for
// the f.n pixels from (x, y) on, which lie in one aligned group of kSpanMax columns.
void interpolatespan(SpanCode, const TriangleSetup&, const Pipeline&, int x, int y, Fragments& f);

} // namespace raster
