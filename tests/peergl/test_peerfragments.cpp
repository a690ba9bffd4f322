// The fragment count the benchmark divides instructions by: every fragment a draw covers,
// however the depth test would have judged it, within the draw's clip rectangle.
#include "bench/peer_gl_frame.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int kWidth = 64, kHeight = 32;

// Two triangles over the whole viewport at depth z (clip space, identity matrix), depth-tested
// with Less, clipped to columns [0, clipRight).
bench::PeerDraw fullscreenquad(float z, int clipRight) {
    bench::PeerDraw d;
    d.positions = {-1, -1, z, 1, -1, z, 1, 1, z, -1, 1, z};
    d.colors.assign(16, 1.0f);
    d.texcoords.assign(8, 0.0f);
    d.indices = {0, 1, 2, 0, 2, 3};
    std::memset(d.matrix, 0, sizeof d.matrix);
    for (int k = 0; k < 4; ++k)
        d.matrix[5 * k] = 1;
    d.viewport.width = kWidth;
    d.viewport.height = kHeight;
    d.raster.depthTest = true;
    d.raster.depthFunc = raster::Compare::Less;
    d.raster.clipRight = clipRight;
    d.raster.clipBottom = kHeight;
    d.depthBuffer = true;
    return d;
}

TEST(PeerFragments, CountsOverdrawAndIgnoresDepthWithinTheClipRectangle) {
    bench::PeerFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    // Depth cleared to the nearest value: drawn as usual, no fragment would pass.
    bench::PeerClear clear;
    clear.rect = {0, 0, kWidth, kHeight};
    clear.depth = true;
    clear.z = 0;
    frame.clears.push_back(clear);
    frame.draws = {fullscreenquad(0.5f, kWidth), fullscreenquad(0.0f, kWidth),
                   fullscreenquad(0.5f, kWidth / 4)};
    std::string error;
    bench::PeerContext* context = bench::makepeercontext(frame, error);
    ASSERT_NE(context, nullptr) << error;
    bench::drawpeerframe(context, frame);
    EXPECT_EQ(bench::peerfragments(context, frame), 2 * kWidth * kHeight + kWidth / 4 * kHeight);
    bench::freepeercontext(context);
}

} // namespace
