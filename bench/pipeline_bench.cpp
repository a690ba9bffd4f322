// Throughput of the Direct3D pipeline over plain records: transform and clip-code a vertex
// batch, and draw a textured, z-buffered, lit sphere mesh into an 800 x 600 target the way
// the mesh programs draw theirs (indexed triangle list, bilinear filtering, white ambient).
#include "platform/direct3d/devicestate.h"
#include "platform/direct3d/draw.h"
#include "platform/direct3d/fetch.h"
#include "platform/direct3d/transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;

struct Mesh {
    std::vector<D3DVERTEX> vertices;
    std::vector<WORD> indices;
};

// A sphere of radius 1 with rings x segments quads, triangles wound clockwise seen from outside.
Mesh sphere(int rings, int segments) {
    Mesh m;
    for (int r = 0; r <= rings; ++r) {
        const float phi = float(M_PI) * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2 * float(M_PI) * s / segments;
            const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi),
                        z = std::sin(phi) * std::sin(theta);
            m.vertices.push_back({x, y, z, x, y, z, float(s) / segments, float(r) / rings});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const WORD a = WORD(r * (segments + 1) + s), b = WORD(a + 1),
                       c = WORD(a + segments + 1), d = WORD(c + 1);
            m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
        }
    return m;
}

D3DMATRIX projection() {
    D3DMATRIX p{};
    const float c = 1 / std::tan(float(M_PI) / 6), q = 10000.0f / (10000.0f - 1.0f);
    p._11 = 0.75f * c;
    p._22 = c;
    p._33 = q;
    p._34 = 1;
    p._43 = -q;
    return p;
}

struct Scene {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    std::vector<uint16_t> depth = std::vector<uint16_t>(size_t(kWidth) * kHeight);
    std::vector<uint32_t> texels = std::vector<uint32_t>(256 * 256);
    raster::Texture texture;
    d3d::TargetBinding target;
    d3d::DeviceState device = d3d::defaultdevicestate(true);
    D3DVIEWPORT2 viewport{sizeof(D3DVIEWPORT2), 0, 0, kWidth, kHeight, -1, 1, 2, 2, 0, 1};
    d3d::DrawContext context;

    Scene() {
        for (size_t k = 0; k < texels.size(); ++k)
            texels[k] = 0xFF000000u | uint32_t(k * 2654435761u >> 8);
        texture = {reinterpret_cast<const uint8_t*>(texels.data()),
                   256,
                   256,
                   1024,
                   raster::Format::XRGB8888,
                   nullptr};
        target.color = {reinterpret_cast<uint8_t*>(pixels.data()),
                        kWidth,
                        kHeight,
                        kWidth * 4,
                        raster::Format::XRGB8888,
                        nullptr};
        target.depth = {reinterpret_cast<uint8_t*>(depth.data()), kWidth, kHeight, kWidth * 2, 16};
        target.hasDepth = true;
        device.projection = projection();
        device.world = d3d::identitymatrix();
        device.world._11 = device.world._22 = device.world._33 = 2.5f;
        device.world._43 = 4;
        device.ambient = 0xFFFFFFFF;
        d3d::setrenderstate(device.renderStates, D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
        d3d::setrenderstate(device.renderStates, D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
    }
};

void BM_TransformBatch(benchmark::State& st) {
    Scene scene;
    const Mesh mesh = sphere(int(st.range(0)), int(st.range(0)) * 2);
    const d3d::PipelineState p =
        d3d::resolvepipeline(scene.device, scene.viewport, scene.target, nullptr);
    const D3DMATRIX m = d3d::composetransform(p.world, p.view, p.projection);
    for (auto _ : st) {
        d3d::fetchuntransformed(D3DFVF_VERTEX, mesh.vertices.data(), mesh.vertices.size(), p, m,
                                scene.context.scratch);
        benchmark::DoNotOptimize(scene.context.scratch.screen.data());
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(mesh.vertices.size()));
}
BENCHMARK(BM_TransformBatch)->Arg(16)->Arg(64);

void BM_DrawTexturedMesh(benchmark::State& st) {
    Scene scene;
    const Mesh mesh = sphere(int(st.range(0)), int(st.range(0)) * 2);
    for (auto _ : st) {
        raster::filldepth(scene.target.depth, 0, 0, kWidth, kHeight, 1);
        const d3d::PipelineState p =
            d3d::resolvepipeline(scene.device, scene.viewport, scene.target, &scene.texture);
        d3d::drawvertices(p, scene.context, D3DPT_TRIANGLELIST, D3DFVF_VERTEX, mesh.vertices.data(),
                          DWORD(mesh.vertices.size()), mesh.indices.data(),
                          DWORD(mesh.indices.size()));
        benchmark::DoNotOptimize(scene.pixels.data());
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(mesh.indices.size() / 3));
}
BENCHMARK(BM_DrawTexturedMesh)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond);

// A mesh half behind the near plane: every straddling triangle goes through the clipper.
void BM_DrawClippedMesh(benchmark::State& st) {
    Scene scene;
    scene.device.world._43 = 3.4f;
    const Mesh mesh = sphere(32, 64);
    for (auto _ : st) {
        raster::filldepth(scene.target.depth, 0, 0, kWidth, kHeight, 1);
        const d3d::PipelineState p =
            d3d::resolvepipeline(scene.device, scene.viewport, scene.target, &scene.texture);
        d3d::drawvertices(p, scene.context, D3DPT_TRIANGLELIST, D3DFVF_VERTEX, mesh.vertices.data(),
                          DWORD(mesh.vertices.size()), mesh.indices.data(),
                          DWORD(mesh.indices.size()));
        benchmark::DoNotOptimize(scene.pixels.data());
    }
}
BENCHMARK(BM_DrawClippedMesh)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
