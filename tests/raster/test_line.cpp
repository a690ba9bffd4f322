/*
 * Draws single lines into small canvases and checks which pixels change, what colour they get and
 * whether stored depth hides them. Integer coordinates name pixels, and both end pixels are drawn
 * whichever end comes first. A canvas starts zeroed and is made afresh for each line, so a
 * non-zero pixel can only come from the line under test.
 */
#include "canvas.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using rastertest::Canvas;
using rastertest::vertex;

namespace {

using Pixel = std::pair<int, int>;

// The order of the pixels is free because the check compares sets, so a line and its reverse can
// list the same pixels.
struct LineCase {
    const char* name;
    float x0, y0, x1, y1;
    std::vector<Pixel> pixels;
};

const LineCase kLines[] = {
    {"horizontal", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
    {"horizontal leftwards", 6, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
    {"vertical", 4, 1, 4, 5, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
    {"diagonal", 1, 1, 5, 5, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
    {"anti-diagonal", 5, 1, 1, 5, {{5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 5}}},
    // y = 0.4 x: rows 0, 0.4, 0.8, 1.2, 1.6, 2.0.
    {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
    // x = 1 + 0.2 y.
    {"steep", 1, 0, 2, 5, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}},
    // Ends round to pixels 3 and 7; y = 2.2 + 0.25 (x - 2.6).
    {"sub-pixel ends", 2.6f, 2.2f, 6.6f, 3.2f, {{3, 2}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
    {"one pixel", 3.2f, 4.1f, 3.3f, 3.9f, {{3, 4}}},
};

TEST(Line, PixelsFromEndToEnd) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.name);
        Canvas canvas(10, 8);
        raster::drawline(canvas.target(), canvas.state(), vertex(c.x0, c.y0), vertex(c.x1, c.y1));
        std::set<Pixel> drawn;
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x)
                if (canvas.raw(x, y)) drawn.insert({x, y});
        // Comparing whole sets catches stray pixels as well as gaps, but not a pixel drawn twice.
        EXPECT_EQ(drawn, std::set<Pixel>(c.pixels.begin(), c.pixels.end()));
    }
}

TEST(Line, GouraudAlongTheLine) {
    Canvas canvas(12, 2);
    raster::drawline(canvas.target(), canvas.state(), vertex(0, 0, 1, 0, 0),
                     vertex(10, 0, 0, 0, 1));
    EXPECT_EQ(canvas.argb(0, 0), 0xFFFF0000u);
    EXPECT_EQ(canvas.argb(10, 0), 0xFF0000FFu);
    const uint32_t mid = canvas.argb(5, 0);
    // Halfway along, both channels are 0.5 * 255 = 127.5, so 127 and 128 must both be accepted.
    EXPECT_NEAR(int((mid >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(int(mid & 0xFF), 128, 1);
    const uint32_t quarter = canvas.argb(2, 0);
    // Two tenths of the way, red has fallen to 0.8 * 255 = 204.
    EXPECT_NEAR(int((quarter >> 16) & 0xFF), 204, 1);
}

TEST(Line, DepthTestedLikeTriangles) {
    Canvas canvas(12, 2, raster::Format::XRGB8888, 16);
    // The line lies at 0.5, behind the 0.25 in columns 0 to 5 and in front of the 0.75 from column
    // 6 on, so Less passes only the right half.
    raster::filldepth(canvas.depthBuffer, 0, 0, 6, 2, 0.25f);
    raster::filldepth(canvas.depthBuffer, 6, 0, 12, 2, 0.75f);
    raster::State s = canvas.state();
    s.depthTest = true;
    s.depthFunc = raster::Compare::Less;
    raster::Vertex a = vertex(0, 1), b = vertex(11, 1);
    a.z = b.z = 0.5f;
    raster::drawline(canvas.target(), s, a, b);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(canvas.raw(x, 1) != 0, x >= 6) << "x " << x;
}

} // namespace
