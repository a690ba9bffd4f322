/*
 * Draws triangles and lines through the raster library into small canvases and checks the pixels
 * one by one. The coverage tests compare a drawing with what covers() answers for the same
 * corners, so both must follow one fill rule with pixel centres at whole coordinates. The clipping
 * test compares a clipped drawing with an unclipped one. The robustness tests feed NaN, infinite,
 * huge and degenerate input, and look mainly at what must stay untouched. Tests that do not clear
 * their canvas rely on it starting at zero.
 */
#include "canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using rastertest::Canvas;
using rastertest::covers;
using rastertest::P;
using rastertest::vertex;

namespace {

// Draws with an additive blend of 1/255 red, so each pixel's red byte counts its coverage.
void drawcounting(Canvas& canvas, P a, P b, P c) {
    raster::State s = canvas.state();
    // One plus One adds the source to what is already there, so a pixel drawn twice reads 2. A
    // plain overwrite would read 1 and hide the overlap.
    s.blend = true;
    s.srcBlend = raster::Blend::One;
    s.dstBlend = raster::Blend::One;
    const float one = 1.0f / 255.0f;
    raster::drawtriangle(canvas.target(), s, vertex(a.x, a.y, one, 0, 0),
                         vertex(b.x, b.y, one, 0, 0), vertex(c.x, c.y, one, 0, 0));
}

int count(const Canvas& canvas, int x, int y) {
    // Red sits in bits 16 to 23 of the ARGB value.
    return (canvas.argb(x, y) >> 16) & 0xFF;
}

// Positive when (px, py) lies strictly on the inner side of every edge of the convex quad.
bool strictlyinside(const P (&q)[4], double px, double py) {
    // Walks the edges and takes the sign of each cross product, so either winding works as long as
    // the signs agree. In the first square, (5, 5) gives 10 * 3 = 30 for the top edge and positive
    // values for the rest. (2, 5) gives 0 on the left edge and is rejected.
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const P s = q[i], e = q[(i + 1) % 4];
        const double edge = (e.x - s.x) * (py - s.y) - (e.y - s.y) * (px - s.x);
        // Values within 1e-9 of zero count as on the edge, where the fill rule and not this
        // function decides ownership.
        const int side = edge > 1e-9 ? 1 : edge < -1e-9 ? -1 : 0;
        if (side == 0 || (sign != 0 && side != sign)) return false;
        sign = side;
    }
    return true;
}

// Corners go round the outline in order. Convexity matters: splitting a concave quad along an
// outer diagonal would make the halves overlap and break the limit of one hit per pixel.
struct QuadCase {
    const char* name;
    P q[4]; // convex, split along q[0]-q[2]
};

// The corners all lie within the 32 by 20 canvas the test uses. The last case moves corners by
// 1/256 = 0.00390625 off whole coordinates.
const QuadCase kQuads[] = {
    {"square with edges through centres", {{2, 2}, {12, 2}, {12, 12}, {2, 12}}},
    {"square split the other way", {{12, 2}, {12, 12}, {2, 12}, {2, 2}}},
    {"diagonal through centres", {{0, 0}, {16, 0}, {16, 16}, {0, 16}}},
    {"vertical shared edge", {{8, 0}, {15, 8}, {8, 16}, {1, 8}}},
    {"horizontal shared edge", {{0, 8}, {8, 1}, {16, 8}, {8, 15}}},
    {"sub-pixel corners", {{1.3, 2.7}, {17.9, 1.1}, {15.2, 14.6}, {3.1, 12.05}}},
    {"thin sliver", {{0.5, 0.5}, {30.25, 3.5}, {29.75, 4.5}, {0.25, 1.5}}},
    {"half-pixel corners", {{3.5, 0.5}, {20.5, 4.5}, {24.5, 18.5}, {0.5, 10.5}}},
    {"1/256 offsets", {{4.00390625, 3.99609375}, {25.5, 6}, {20, 17.00390625}, {6, 15}}},
};

TEST(TriangleCoverage, SharedEdgeCoversEachPixelOnce) {
    for (const QuadCase& c : kQuads) {
        // The first triangle walks the shared edge from q[2] to q[0]. The second walks it the
        // opposite way normally, and the same way when reversed, so ownership of the edge must not
        // depend on winding.
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reverse ? ", second reversed" : ""));
            Canvas canvas(32, 20);
            const P* q = c.q;
            drawcounting(canvas, q[0], q[1], q[2]);
            if (reverse)
                drawcounting(canvas, q[3], q[2], q[0]);
            else
                drawcounting(canvas, q[0], q[2], q[3]);
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x) {
                    const int expected =
                        covers(q[0], q[1], q[2], x, y) + covers(q[0], q[2], q[3], x, y);
                    const int n = count(canvas, x, y);
                    ASSERT_EQ(n, expected) << "pixel " << x << "," << y;
                    ASSERT_LE(n, 1) << "pixel " << x << "," << y;
                    // This check and the limit of 1 above do not depend on covers(), so a gap or
                    // overlap is caught even if covers() has the same mistake.
                    if (strictlyinside(c.q, x, y)) {
                        ASSERT_EQ(n, 1) << "gap at " << x << "," << y;
                    }
                }
        }
    }
}

TEST(TriangleCoverage, LargeTriangleMatchesFillRuleAndGouraud) {
    Canvas canvas(800, 600);
    const P a{400, 125}, b{600, 500}, c{200, 500};
    raster::drawtriangle(canvas.target(), canvas.state(), vertex(a.x, a.y, 1, 0, 0),
                         vertex(b.x, b.y, 0, 1, 0), vertex(c.x, c.y, 0, 0, 1));
    int drawn = 0;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            // The three colour weights sum to 1, so inside the triangle at least one channel is a
            // third of full or more, about 85, and a drawn pixel cannot read as zero.
            const bool lit = canvas.raw(x, y) != 0;
            drawn += lit;
            ASSERT_EQ(lit, covers(a, b, c, x, y)) << "pixel " << x << "," << y;
        }
    // Guards against an empty drawing agreeing with a covers() that is false everywhere. The slack
    // below the area leaves room for edge pixels.
    EXPECT_GT(drawn, 70000); // the area is 75,000 pixels
    EXPECT_EQ(canvas.raw(400, 125), 0u) << "apex on a right edge";
    EXPECT_NE(canvas.raw(400, 126), 0u);
    EXPECT_EQ(canvas.raw(400, 500), 0u) << "bottom edge";
    EXPECT_NE(canvas.raw(400, 499), 0u);

    const P probes[] = {{400, 300}, {300, 450}, {520, 480}, {400, 140}, {250, 495}, {590, 499}};
    // Twice the signed area: 200 * 375 + 375 * 200 = 150,000. Its sign cancels in the divisions
    // below, so winding does not matter.
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    for (const P& p : probes) {
        // Each weight is the area of the triangle opposite a corner over the whole. For (400,
        // 300), wa is 80,000 / 150,000 = 0.533, so red is near 136, and wb and wc are 0.233 each,
        // near 59.5.
        const double wa = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area;
        const double wb = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / area;
        const double wc = 1 - wa - wb;
        const uint32_t got = canvas.argb(int(p.x), int(p.y));
        EXPECT_NEAR(double((got >> 16) & 0xFF), wa * 255, 1.5) << p.x << "," << p.y;
        EXPECT_NEAR(double((got >> 8) & 0xFF), wb * 255, 1.5) << p.x << "," << p.y;
        EXPECT_NEAR(double(got & 0xFF), wc * 255, 1.5) << p.x << "," << p.y;
    }
}

TEST(TriangleClipping, InsideMatchesUnclippedAndNothingOutside) {
    // All three corners lie outside the 64 by 48 canvas, so even the unclipped drawing is cut at
    // its borders.
    const raster::Vertex v[3] = {vertex(-20, -10, 1, 0, 0), vertex(80, 20, 0, 1, 0),
                                 vertex(10, 60, 0, 0, 1)};
    Canvas full(64, 48), clipped(64, 48);
    full.clear(0xFF123456);
    clipped.clear(0xFF123456);
    raster::drawtriangle(full.target(), full.state(), v[0], v[1], v[2]);
    raster::State s = clipped.state();
    // The right and bottom limits are exclusive: columns 10 to 49 and rows 8 to 39 may change.
    // Inside them colours must equal the unclipped ones, so interpolation may not restart at the
    // clip edge.
    s.clipLeft = 10;
    s.clipTop = 8;
    s.clipRight = 50;
    s.clipBottom = 40;
    raster::drawtriangle(clipped.target(), s, v[0], v[1], v[2]);
    raster::drawline(clipped.target(), s, vertex(-5, 2), vertex(70, 45));
    raster::drawline(full.target(), full.state(), vertex(-5, 2), vertex(70, 45));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 50 && y >= 8 && y < 40;
            ASSERT_EQ(clipped.argb(x, y), inside ? full.argb(x, y) : 0xFF123456u)
                << "pixel " << x << "," << y;
        }
}

struct HostileCase {
    const char* name;
    float x[3], y[3];
    bool fillsClip; // the triangle covers the whole clip rectangle
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Only a true fillsClip checks pixels inside the clip. The 1e30 and 3e6 triangles would also
// surround it geometrically, but are marked false, so for them only the outside is checked.
const HostileCase kHostile[] = {
    {"NaN x", {kNaN, 20, 5}, {1, 2, 15}, false},
    {"infinite y", {1, 20, 5}, {1, -kInf, 15}, false},
    {"1e30", {-1e30f, 1e30f, 0}, {-1e30f, -1e30f, 1e30f}, false},
    {"beyond the coordinate limit", {-3e6f, 3e6f, 0}, {-3e6f, -3e6f, 3e6f}, false},
    {"huge but in range", {-1e6f, 1e6f, 0}, {-1e6f, -1e6f, 1e6f}, true},
    {"collinear", {0, 10, 20}, {0, 5, 10}, false},
    {"one point", {7, 7, 7}, {7, 7, 7}, false},
    {"far outside", {5000, 6000, 5500}, {5000, 5000, 6000}, false},
    {"far left, tall", {-900000, -899000, -899500}, {-1e5f, -1e5f, 1e5f}, false},
    {"tiny, between centres", {10.1f, 10.4f, 10.2f}, {10.1f, 10.1f, 10.4f}, false},
};

TEST(TriangleRobustness, HostileInputStaysInsideClip) {
    for (const HostileCase& c : kHostile) {
        SCOPED_TRACE(c.name);
        Canvas canvas(32, 20, raster::Format::XRGB8888, 16);
        canvas.clear(0xFF123456);
        raster::State s = canvas.state();
        s.clipLeft = 4;
        s.clipTop = 4;
        s.clipRight = 28;
        s.clipBottom = 16;
        s.depthTest = true;
        // Always lets each pixel pass, so depth testing runs without disturbing the expected fill.
        s.depthFunc = raster::Compare::Always;
        raster::drawtriangle(canvas.target(), s, vertex(c.x[0], c.y[0]), vertex(c.x[1], c.y[1]),
                             vertex(c.x[2], c.y[2]));
        // The sides are also drawn as lines, with (i + 1) % 3 joining the last corner to the
        // first. The one-point case gives lines of zero length.
        for (int i = 0; i < 3; ++i)
            raster::drawline(canvas.target(), s, vertex(c.x[i], c.y[i]),
                             vertex(c.x[(i + 1) % 3], c.y[(i + 1) % 3]));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool inside = x >= 4 && x < 28 && y >= 4 && y < 16;
                const uint32_t got = canvas.argb(x, y);
                if (!inside) {
                    ASSERT_EQ(got, 0xFF123456u) << "pixel " << x << "," << y;
                } else if (c.fillsClip) {
                    ASSERT_EQ(got, 0xFFFFFFFFu) << "pixel " << x << "," << y;
                }
            }
    }
}

TEST(TriangleRobustness, NonFiniteAttributesDrawWithoutFault) {
    Canvas canvas(16, 16);
    raster::Vertex a = vertex(0, 0, kNaN, 1, kInf), b = vertex(16, 0), c = vertex(0, 16);
    b.u = kNaN;
    raster::Texture texture{};
    // With all texels white, whichever one the NaN coordinate picks leaves the vertex colour
    // unchanged, so the expected value depends on the colours alone.
    const uint32_t texels[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    texture = {
        reinterpret_cast<const uint8_t*>(texels), 2, 2, 8, raster::Format::ARGB8888, nullptr};
    raster::State s = canvas.state();
    s.texture = &texture;
    s.magFilter = raster::Filter::Linear;
    raster::drawtriangle(canvas.target(), s, a, b, c);
    // Red and blue are not finite (drawn as 0), the texture is white, green survives.
    EXPECT_EQ(canvas.argb(2, 2), 0xFF00FF00u);
}

} // namespace
