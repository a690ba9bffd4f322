#include "platform/raster/setup.h"

#include "platform/raster/spanloop.h"

#include <algorithm>
#include <cmath>

namespace raster {

namespace {

constexpr int kSubpixelBits = 8;
constexpr double kSubpixel = 1 << kSubpixelBits;

struct Point {
    int64_t x, y; // 1/256 pixel
};

// d rounded to the nearest whole number, halves away from zero (as std::llround, without its
// library call), for |d| < 2^52: the truncation and the remainder are exact there.
int64_t roundhalfaway(double d) {
    const int64_t whole = int64_t(d);
    const double rest = d - double(whole);
    return whole + int64_t(rest >= 0.5) - int64_t(rest <= -0.5);
}

// A usable vertex's position (within kMaxCoordinate) in subpixels.
Point snap(const Vertex& v) {
    return {roundhalfaway(double(v.x) * kSubpixel), roundhalfaway(double(v.y) * kSubpixel)};
}

// Edge functions in fixed point after Pineda, "A Parallel Algorithm for Polygon Rasterization"
// (SIGGRAPH 1988); shared edges are decided by the top-left fill rule, so that a pixel centre on
// an edge two triangles share belongs to exactly one of them.
Edge makeedge(Point a, Point b) {
    Edge e{};
    e.dx = b.x - a.x;
    e.dy = b.y - a.y;
    e.ax = a.x;
    e.ay = a.y;
    // With the triangle wound this way, a top edge runs right along a row (interior below) and
    // a left edge runs up the screen.
    const bool topleft = (e.dy == 0 && e.dx > 0) || e.dy < 0;
    e.bias = topleft ? 0 : -1;
    return e;
}

// Division rounding down and up, for d > 0.
int64_t floordiv(int64_t n, int64_t d) {
    const int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

int64_t ceildiv(int64_t n, int64_t d) {
    return -floordiv(-n, d);
}

// The plane through three attribute values at the (snapped) vertex positions, relative to p0.
Plane makeplane(const double (&x)[3], const double (&y)[3], double area2, double f0, double f1,
                double f2) {
    Plane p;
    p.value = f0;
    p.dx = ((f1 - f0) * (y[2] - y[0]) - (f2 - f0) * (y[1] - y[0])) / area2;
    p.dy = ((f2 - f0) * (x[1] - x[0]) - (f1 - f0) * (x[2] - x[0])) / area2;
    return p;
}

Plane constantplane(double value) {
    return Plane{value, 0, 0};
}

// Texels per pixel at the triangle's centroid, the larger of the two screen directions: the
// length of the texture coordinates' derivative along x and along y, the larger taken (Heckbert,
// "Fundamentals of Texture Mapping and Image Warping", UC Berkeley, 1989).
double texelsperpixel(const TriangleSetup& s, const double (&x)[3], const double (&y)[3],
                      const Sampler& sampler) {
    const double cx = (x[0] + x[1] + x[2]) / 3 - s.x0, cy = (y[0] + y[1] + y[2]) / 3 - s.y0;
    const Plane& pu = s.planes[kU];
    const Plane& pv = s.planes[kV];
    double dudx = pu.dx, dudy = pu.dy, dvdx = pv.dx, dvdy = pv.dy;
    if (s.perspectiveTexture) {
        const Plane& q = s.planes[kRhw];
        const double rhw = evaluate(q, cx, cy);
        const double u = evaluate(pu, cx, cy) / rhw, v = evaluate(pv, cx, cy) / rhw;
        dudx = (pu.dx - u * q.dx) / rhw;
        dudy = (pu.dy - u * q.dy) / rhw;
        dvdx = (pv.dx - v * q.dx) / rhw;
        dvdy = (pv.dy - v * q.dy) / rhw;
    }
    const double w = sampler.width, h = sampler.height;
    return std::max(std::hypot(dudx * w, dvdx * h), std::hypot(dudy * w, dvdy * h));
}

// The lanes a span's interpolation loops run over: n rounded up to a whole number of vectors,
// so that they run without a scalar tail. The lanes past n are computed and never read.
constexpr int kLaneGroup = 8;

int spanlanes(int n) {
    return (n + kLaneGroup - 1) & ~(kLaneGroup - 1);
}

// Tells the compiler that a lane count is a whole number of groups.
#define RASTER_WHOLE_GROUPS(lanes)                                                                 \
    if ((lanes) % kLaneGroup != 0) __builtin_unreachable()

// base + (offset + i) * step for i < lanes, times w[i] when w is given.
RASTER_SPAN_STEP void fillattribute(float base, float step, int offset, const float* w, int lanes,
                                    float* out) {
    RASTER_WHOLE_GROUPS(lanes);
    for (int i = 0; i < lanes; ++i)
        out[i] = base + step * float(offset + i);
    if (w)
        for (int i = 0; i < lanes; ++i)
            out[i] *= w[i];
}

// How far c * 255 + 0.5 (for c in 0..1) lies from the nearest whole number, where packing the
// channel would round the other way, relative to c * 255; negative when c is outside 0..1 or
// too close to a rounding step to be sure of. Channels of 0 interpolate to exactly 0.
double channeltolerance(float c) {
    if (c == 0.0f) return 1e30;
    if (!(c > 0.0f && c <= 1.0f)) return -1;
    const double x = double(c) * 255.0 + 0.5;
    // 1 clamps from above, so only the way down counts; float rounding of the pack itself is
    // covered by the allowance of 1e-4.
    const double margin = c == 1.0f ? 0.5 : std::min(x - std::floor(x), std::ceil(x) - x);
    return (margin - 1e-4) / (double(c) * 255.0);
}

void setconstantcolor(const Vertex& a, const Vertex& b, const Vertex& c, TriangleSetup& s) {
    s.constantColor = a.r == b.r && a.r == c.r && a.g == b.g && a.g == c.g && a.b == b.b &&
                      a.b == c.b && a.a == b.a && a.a == c.a;
    s.packedColor = 0;
    s.colorTolerance = 0;
    if (!s.constantColor) return;
    s.packedColor = packcolor(a.r, a.g, a.b, a.a);
    s.colorTolerance = std::min({channeltolerance(a.r), channeltolerance(a.g),
                                 channeltolerance(a.b), channeltolerance(a.a)});
}

} // namespace

bool usablevertex(const Vertex& v) {
    auto inrange = [](float c) { return std::isfinite(c) && std::fabs(c) <= kMaxCoordinate; };
    return inrange(v.x) && inrange(v.y) && std::isfinite(v.z) && std::isfinite(v.rhw);
}

bool setuptriangle(const Pipeline& p, const Vertex& v0, const Vertex& v1, const Vertex& v2,
                   TriangleSetup& s) {
    if (!usablevertex(v0) || !usablevertex(v1) || !usablevertex(v2)) return false;
    const Vertex* v[3] = {&v0, &v1, &v2};
    Point pt[3] = {snap(v0), snap(v1), snap(v2)};
    int64_t area2 =
        (pt[1].x - pt[0].x) * (pt[2].y - pt[0].y) - (pt[1].y - pt[0].y) * (pt[2].x - pt[0].x);
    if (area2 == 0) return false;
    if (area2 < 0) {
        std::swap(pt[1], pt[2]);
        std::swap(v[1], v[2]);
        area2 = -area2;
    }
    for (int i = 0; i < 3; ++i)
        s.edges[i] = makeedge(pt[i], pt[(i + 1) % 3]);

    const int64_t minY = std::min({pt[0].y, pt[1].y, pt[2].y});
    const int64_t maxY = std::max({pt[0].y, pt[1].y, pt[2].y});
    const int64_t sub = int64_t(1) << kSubpixelBits;
    s.top = int(std::max<int64_t>(ceildiv(minY, sub), p.clipTop));
    s.bottom = int(std::min<int64_t>(floordiv(maxY, sub), p.clipBottom - 1));
    if (s.top > s.bottom) return false;

    double x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = double(pt[i].x) / kSubpixel;
        y[i] = double(pt[i].y) / kSubpixel;
    }
    s.x0 = x[0];
    s.y0 = y[0];
    const double area = double(area2) / (kSubpixel * kSubpixel);
    auto plane = [&](auto value) {
        return makeplane(x, y, area, value(*v[0]), value(*v[1]), value(*v[2]));
    };

    // Perspective-correct interpolation: attribute * rhw and rhw are linear in screen space and
    // their quotient gives the attribute (Heckbert and Moreton, "Interpolation for Polygon
    // Texture Mapping and Shading", 1991).
    const bool rhwvaries = v0.rhw != v1.rhw || v0.rhw != v2.rhw;
    const bool rhwpositive = v0.rhw > 0 && v1.rhw > 0 && v2.rhw > 0;
    const bool perspective = p.perspective && rhwvaries && rhwpositive;
    s.perspectiveColor = perspective && p.gouraud;
    s.perspectiveTexture = perspective && p.textured;
    s.planes[kRhw] = plane([](const Vertex& q) { return double(q.rhw); });
    s.planes[kZ] =
        p.depthTest ? plane([](const Vertex& q) { return double(q.z); }) : constantplane(0);

    using Field = float Vertex::*;
    static constexpr Field colorFields[] = {&Vertex::r,  &Vertex::g,  &Vertex::b, &Vertex::a,
                                            &Vertex::sr, &Vertex::sg, &Vertex::sb};
    const bool diffuse = !p.textured || p.modulate;
    for (int k = kR; k <= kSpecB; ++k) {
        const Field field = colorFields[k];
        const bool used = k <= kA ? diffuse : p.specular;
        if (!p.gouraud || !used) {
            s.planes[k] = constantplane(used ? v0.*field : 0.0f);
            continue;
        }
        const bool weight = s.perspectiveColor;
        s.planes[k] = plane([&](const Vertex& q) { return (q.*field) * (weight ? q.rhw : 1.0); });
    }
    const bool weight = s.perspectiveTexture;
    s.planes[kU] =
        p.textured ? plane([&](const Vertex& q) { return double(q.u) * (weight ? q.rhw : 1.0); })
                   : constantplane(0);
    s.planes[kV] =
        p.textured ? plane([&](const Vertex& q) { return double(q.v) * (weight ? q.rhw : 1.0); })
                   : constantplane(0);

    if (p.gouraud)
        setconstantcolor(*v[0], *v[1], *v[2], s);
    else
        setconstantcolor(v0, v0, v0, s);
    s.sample = p.magSample;
    if (p.textured && p.minSample != p.magSample && texelsperpixel(s, x, y, p.sampler) > 1.0)
        s.sample = p.minSample;
    return true;
}

namespace {

// A bound that never narrows a span: its column lies far outside any clip rectangle.
constexpr RowWalker::Bound kOpenBound = {int64_t(1) << 40, 0, 0, 0, 1};

RowWalker::Bound makebound(int64_t c, int64_t step, int64_t divisor) {
    RowWalker::Bound b;
    b.divisor = divisor;
    b.quotient = floordiv(c, divisor);
    b.remainder = c - b.quotient * divisor;
    b.stepQuotient = floordiv(step, divisor);
    b.stepRemainder = step - b.stepQuotient * divisor;
    return b;
}

// An edge along the rows covers row y + k when c + k * step >= 0 (step is never 0 for an edge
// of a triangle with area): [top, bottom] narrowed to those rows.
void rowbounds(int64_t c, int64_t step, int y, int& top, int& bottom) {
    if (step > 0) {
        top = int(std::max<int64_t>(top, y + std::min<int64_t>(ceildiv(-c, step), bottom - y + 1)));
    } else {
        bottom = int(std::min<int64_t>(bottom, y + std::max<int64_t>(floordiv(c, -step), -1)));
    }
}

} // namespace

void startrows(const TriangleSetup& s, int y, RowWalker& w) {
    // Inside an edge when c + a * x >= 0 for pixel column x, with c at row y.
    auto c = [](const Edge& e, int row) {
        return e.dx * ((int64_t(row) << kSubpixelBits) - e.ay) + e.dy * e.ax + e.bias;
    };
    w.top = y;
    w.bottom = s.bottom;
    for (const Edge& e : s.edges)
        if (e.dy == 0) rowbounds(c(e, y), e.dx << kSubpixelBits, y, w.top, w.bottom);
    w.lefts[0] = w.lefts[1] = w.rights[0] = w.rights[1] = kOpenBound;
    int lefts = 0, rights = 0;
    for (const Edge& e : s.edges) {
        const int64_t a = -e.dy * (int64_t(1) << kSubpixelBits);
        const int64_t step = e.dx << kSubpixelBits;
        if (a > 0) w.lefts[lefts++] = makebound(c(e, w.top), step, a);
        if (a < 0) w.rights[rights++] = makebound(c(e, w.top), step, -a);
    }
}

namespace {

RASTER_SPAN_BODY void interpolatespanbody(const TriangleSetup& s, const Pipeline& p, int x, int y,
                                          Fragments& f) {
    const int n = f.n;
    // Every array holds kSpanMax values and offset + n <= kSpanMax, so the rounded-up lanes
    // stay inside them; each lane's value is the one the lane alone would get.
    const int lanes = spanlanes(n);
    RASTER_WHOLE_GROUPS(lanes);
    // Values are stepped from the start of the aligned column group holding x, so that a
    // pixel's value depends only on its position, not on where clipping starts the span.
    const int origin = x & ~(kSpanMax - 1), offset = x - origin;
    const double px = origin - s.x0, py = y - s.y0;
    auto base = [&](int k) { return float(evaluate(s.planes[k], px, py)); };
    auto step = [&](int k) { return float(s.planes[k].dx); };

    float w[kSpanMax];
    if (s.perspectiveColor || s.perspectiveTexture) {
        const float q = base(kRhw), dq = step(kRhw);
        for (int i = 0; i < lanes; ++i)
            w[i] = 1.0f / (q + dq * float(offset + i));
    }
    const float* colorWeight = s.perspectiveColor ? w : nullptr;

    float r[kSpanMax], g[kSpanMax], b[kSpanMax], a[kSpanMax];
    f.white = false;
    if (p.textured && !p.modulate) {
        // A texel that replaces the colour needs none.
    } else if (constantonspan(s, px, py, offset, n)) {
        f.white = s.packedColor == 0xFFFFFFFFu;
        // A white span's texels are sampled straight into f.color.
        if (!(f.white && p.textured))
            for (int i = 0; i < lanes; ++i)
                f.color[i] = s.packedColor;
    } else {
        fillattribute(base(kR), step(kR), offset, colorWeight, lanes, r);
        fillattribute(base(kG), step(kG), offset, colorWeight, lanes, g);
        fillattribute(base(kB), step(kB), offset, colorWeight, lanes, b);
        fillattribute(base(kA), step(kA), offset, colorWeight, lanes, a);
        for (int i = 0; i < lanes; ++i)
            f.color[i] = packcolor(r[i], g[i], b[i], a[i]);
    }

    if (p.specular) {
        fillattribute(base(kSpecR), step(kSpecR), offset, colorWeight, lanes, r);
        fillattribute(base(kSpecG), step(kSpecG), offset, colorWeight, lanes, g);
        fillattribute(base(kSpecB), step(kSpecB), offset, colorWeight, lanes, b);
        for (int i = 0; i < lanes; ++i)
            f.specular[i] = packcolor(r[i], g[i], b[i], 0.0f);
    }
    if (p.textured) {
        const float* texWeight = s.perspectiveTexture ? w : nullptr;
        fillattribute(base(kU), step(kU), offset, texWeight, lanes, f.u);
        fillattribute(base(kV), step(kV), offset, texWeight, lanes, f.v);
    }
    if (p.depthTest) {
        const double z = evaluate(s.planes[kZ], px, py), dz = s.planes[kZ].dx;
        const double scale = p.depthScale;
        if (scale < 2147483648.0) {
            for (int i = 0; i < lanes; ++i)
                f.depth[i] = depthfromz31(z + dz * double(offset + i), scale);
        } else {
            for (int i = 0; i < n; ++i)
                f.depth[i] = depthfromz(z + dz * double(offset + i), scale);
        }
    }
}

} // namespace

RASTER_SPAN_BUILDS(void, interpolatespan,
                   (const TriangleSetup& s, const Pipeline& p, int x, int y, Fragments& f),
                   (s, p, x, y, f))

} // namespace raster
