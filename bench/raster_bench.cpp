// Throughput of the rasterizer on full-screen quads at 800x600, in pixels per second.
#include "platform/raster/raster.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;

// Owns the memory of one target and one texture. depthBuffer and texture hold pointers into the
// vectors, so the vectors must be declared first, and a copied Scene would still point at the
// original's memory.
struct Scene {
    std::vector<uint32_t> color = std::vector<uint32_t>(kWidth * kHeight);
    std::vector<uint16_t> depth = std::vector<uint16_t>(kWidth * kHeight);
    std::vector<uint32_t> texels = std::vector<uint32_t>(256 * 256);
    raster::DepthBuffer depthBuffer{reinterpret_cast<uint8_t*>(depth.data()), kWidth, kHeight,
                                    kWidth * 2, 16};
    raster::Texture texture{reinterpret_cast<const uint8_t*>(texels.data()),
                            256,
                            256,
                            1024,
                            raster::Format::XRGB8888,
                            nullptr};

    Scene() {
        // The product wraps at 32 bits and scatters the values, giving the same pattern on each
        // run. The OR sets the top byte to 255.
        for (int i = 0; i < 256 * 256; ++i)
            texels[i] = 0xFF000000u | uint32_t(i * 2654435761u);
    }

    // The result points into this Scene, including its depthBuffer member, and must not outlive
    // it.
    raster::Target target() {
        return {{reinterpret_cast<uint8_t*>(color.data()), kWidth, kHeight, kWidth * 4,
                 raster::Format::XRGB8888, nullptr},
                &depthBuffer};
    }
};

raster::Vertex corner(float x, float y, float rhw, float u, float v, float shade) {
    raster::Vertex p{};
    p.x = x;
    p.y = y;
    p.z = 0.5f;
    p.rhw = rhw;
    p.r = shade;
    p.g = 1 - shade;
    p.b = 0.5f;
    p.a = 1;
    p.u = u;
    p.v = v;
    return p;
}

// Draws the screen as two triangles each iteration; rhw varies across the quad when slanted.
void drawquad(benchmark::State& bench, const raster::State& s, bool slanted) {
    // This Scene supplies colour and depth only. A textured benchmark keeps its own Scene alive
    // for the texels that s.texture points to.
    Scene scene;
    const raster::Target target = scene.target();
    // As rhw is 1/w, 0.25 puts the right edge four times as far away as the left.
    const float far = slanted ? 0.25f : 1.0f;
    // Edges at -0.5 and 799.5 enclose the integer coordinates 0 to 799, so all 800 columns are
    // covered and no edge passes through a sample.
    const raster::Vertex a = corner(-0.5f, -0.5f, 1, 0, 0, 0),
                         b = corner(kWidth - 0.5f, -0.5f, far, 4, 0, 1),
                         c = corner(kWidth - 0.5f, kHeight - 0.5f, far, 4, 3, 1),
                         d = corner(-0.5f, kHeight - 0.5f, 1, 0, 3, 0);
    for (auto _ : bench) {
        // Resets what the previous iteration wrote, so z = 0.5 meets the same depth each time. The
        // fill is part of the measured time even when the depth test is off.
        raster::filldepth(scene.depthBuffer, 0, 0, kWidth, kHeight, 1.0f);
        raster::drawtriangle(target, s, a, b, c);
        raster::drawtriangle(target, s, a, c, d);
        benchmark::DoNotOptimize(scene.color.data());
    }
    // One iteration counts as 800 * 600 = 480000 items, which makes the reported rate pixels per
    // second.
    bench.SetItemsProcessed(bench.iterations() * kWidth * kHeight);
}

raster::State fullscreen() {
    raster::State s;
    s.clipRight = kWidth;
    s.clipBottom = kHeight;
    return s;
}

void BM_GouraudFill(benchmark::State& bench) {
    drawquad(bench, fullscreen(), false);
}

void BM_GouraudDepth(benchmark::State& bench) {
    raster::State s = fullscreen();
    s.depthTest = true;
    drawquad(bench, s, false);
}

void BM_TexturedNearestDepthPerspective(benchmark::State& bench) {
    Scene scene;
    raster::State s = fullscreen();
    s.depthTest = true;
    s.texture = &scene.texture;
    drawquad(bench, s, true);
}

void BM_TexturedBilinearDepthPerspective(benchmark::State& bench) {
    Scene scene;
    raster::State s = fullscreen();
    s.depthTest = true;
    s.texture = &scene.texture;
    s.magFilter = s.minFilter = raster::Filter::Linear;
    drawquad(bench, s, true);
}

// Leaves the depth test off, so the extra work over a plain textured fill is the blend with what
// the target already holds.
void BM_TexturedBlended(benchmark::State& bench) {
    Scene scene;
    raster::State s = fullscreen();
    s.texture = &scene.texture;
    s.blend = true;
    s.srcBlend = raster::Blend::SrcAlpha;
    s.dstBlend = raster::Blend::InvSrcAlpha;
    drawquad(bench, s, true);
}

} // namespace

BENCHMARK(BM_GouraudFill);
BENCHMARK(BM_GouraudDepth);
BENCHMARK(BM_TexturedNearestDepthPerspective);
BENCHMARK(BM_TexturedBilinearDepthPerspective);
BENCHMARK(BM_TexturedBlended);
BENCHMARK_MAIN();
