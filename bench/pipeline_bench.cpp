// Throughput of the Direct3D pipeline over plain records: transform and clip-code a vertex
// batch; draw a textured, z-buffered, lit sphere mesh into an 800 x 600 target the way the mesh
// programs draw theirs (indexed triangle list, bilinear filtering, white ambient); full-screen
// frames and single quads on one thread and in bands, as the software and hardware-class
// devices draw them.
#include "platform/direct3d/devicestate.h"
#include "platform/direct3d/draw.h"
#include "platform/direct3d/fetch.h"
#include "platform/direct3d/transform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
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

// A width x height XRGB8888 target with a 16-bit z-buffer, a 256 x 256 texture, bilinear
// filtering, white ambient light and the sphere's world transform.
struct Scene {
    int width, height;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(width) * height);
    std::vector<uint16_t> depth = std::vector<uint16_t>(size_t(width) * height);
    std::vector<uint32_t> texels = std::vector<uint32_t>(256 * 256);
    raster::Texture texture;
    d3d::TargetBinding target;
    d3d::DeviceState device = d3d::defaultdevicestate(true);
    D3DVIEWPORT2 viewport{
        sizeof(D3DVIEWPORT2), 0, 0, DWORD(width), DWORD(height), -1, 1, 2, 2, 0, 1};
    d3d::DrawContext context;
    std::unique_ptr<d3d::BandPool> bands;

    explicit Scene(int w = kWidth, int h = kHeight) : width(w), height(h) {
        for (size_t k = 0; k < texels.size(); ++k)
            texels[k] = 0xFF000000u | uint32_t(k * 2654435761u >> 8);
        texture = {reinterpret_cast<const uint8_t*>(texels.data()),
                   256,
                   256,
                   1024,
                   raster::Format::XRGB8888,
                   nullptr};
        target.color = {reinterpret_cast<uint8_t*>(pixels.data()),
                        w,
                        h,
                        w * 4,
                        raster::Format::XRGB8888,
                        nullptr};
        target.depth = {reinterpret_cast<uint8_t*>(depth.data()), w, h, w * 2, 16};
        target.hasDepth = true;
        device.projection = projection();
        device.world = d3d::identitymatrix();
        device.world._11 = device.world._22 = device.world._33 = 2.5f;
        device.world._43 = 4;
        device.ambient = 0xFFFFFFFF;
        d3d::setrenderstate(device.renderStates, D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
        d3d::setrenderstate(device.renderStates, D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
    }

    // Draws as the hardware-class device does: rasterized in bands by a pool of threads.
    void usebands(d3d::BandPool::Follow follow = d3d::BandPool::Follow::LoadAndCaller) {
        bands = std::make_unique<d3d::BandPool>(d3d::defaultbandthreads(), follow);
        context.bands = bands.get();
    }

    // Every depth back to the far plane.
    void cleardepth() { raster::filldepth(target.depth, 0, 0, width, height, 1); }

    // One indexed triangle-list draw of the mesh, textured, under the current device state.
    void draw(const Mesh& mesh) {
        const d3d::PipelineState p = d3d::resolvepipeline(device, viewport, target, &texture);
        d3d::drawvertices(p, context, D3DPT_TRIANGLELIST, D3DFVF_VERTEX, mesh.vertices.data(),
                          DWORD(mesh.vertices.size()), mesh.indices.data(),
                          DWORD(mesh.indices.size()));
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
        scene.cleardepth();
        scene.draw(mesh);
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
        scene.cleardepth();
        scene.draw(mesh);
        benchmark::DoNotOptimize(scene.pixels.data());
    }
}
BENCHMARK(BM_DrawClippedMesh)->Unit(benchmark::kMillisecond);

// A wall of cols x rows quads spanning [-7, 7] x [-5.5, 5.5] at z (more than the screen at z = 8
// and beyond), the texture repeated four times across, triangles clockwise seen from the front.
Mesh wall(int cols, int rows, float z) {
    Mesh m;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            const float u = float(c) / cols, v = float(r) / rows;
            m.vertices.push_back({-7 + 14 * u, 5.5f - 11 * v, z, 0, 0, -1, 4 * u, 3 * v});
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const WORD a = WORD(r * (cols + 1) + c), b = WORD(a + 1), d = WORD(a + cols + 1),
                       e = WORD(d + 1);
            m.indices.insert(m.indices.end(), {a, b, d, b, e, d});
        }
    return m;
}

enum DeviceClass { kSoftware, kHardware };

// A full-screen frame as the mesh programs draw one: the depth buffer cleared, a textured wall
// filling the screen behind a textured sphere, bilinear, z-buffered; args: width (height is
// three quarters of it) and the device class.
void BM_FullScreenFrame(benchmark::State& st) {
    const int width = int(st.range(0)), height = width * 3 / 4;
    Scene scene(width, height);
    if (st.range(1) == kHardware) scene.usebands();
    const Mesh background = wall(16, 12, 9), ball = sphere(24, 48);
    const D3DMATRIX sphereWorld = scene.device.world;
    for (auto _ : st) {
        scene.cleardepth();
        scene.device.world = d3d::identitymatrix();
        scene.draw(background);
        scene.device.world = sphereWorld;
        scene.draw(ball);
        benchmark::DoNotOptimize(scene.pixels.data());
    }
    st.SetLabel(st.range(1) == kHardware ? "hardware-class" : "software");
    st.SetItemsProcessed(int64_t(st.iterations()) * width * height);
}
BENCHMARK(BM_FullScreenFrame)
    ->ArgsProduct({{800, 1024}, {kSoftware, kHardware}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One draw call of a side x side textured bilinear quad of pre-transformed vertices, on the
// calling thread or always in bands: where bands start paying for waking the workers. With a
// gap, the caller pauses 200 us before each draw (untimed), long enough for the workers to fall
// asleep, as they do between the jobs of a frame: the figures a band plan must pay for. Its
// third argument, when not 0, plans the bands with that much work a thread (ns) instead.
void quaddraw(benchmark::State& st, bool gap) {
    const float side = float(st.range(0));
    Scene scene;
    if (st.range(1) == kHardware) {
        scene.usebands(d3d::BandPool::Follow::Nothing);
        scene.context.workPerThread = double(st.range(2));
    }
    const D3DTLVERTEX quad[4] = {{100, 100, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                 {100 + side, 100, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                                 {100, 100 + side, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1},
                                 {100 + side, 100 + side, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1}};
    const d3d::PipelineState p =
        d3d::resolvepipeline(scene.device, scene.viewport, scene.target, &scene.texture);
    for (auto _ : st) {
        if (gap) {
            st.PauseTiming();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            st.ResumeTiming();
        }
        d3d::drawvertices(p, scene.context, D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, nullptr,
                          0);
        benchmark::DoNotOptimize(scene.pixels.data());
    }
    st.SetLabel(st.range(1) == kHardware ? "bands" : "one thread");
    st.SetItemsProcessed(int64_t(st.iterations()) * st.range(0) * st.range(0));
}
void BM_QuadDraw(benchmark::State& st) {
    quaddraw(st, false);
}
void BM_QuadDrawAfterGap(benchmark::State& st) {
    quaddraw(st, true);
}
BENCHMARK(BM_QuadDraw)
    ->ArgsProduct({{32, 64, 96, 128, 192, 256, 400}, {kSoftware, kHardware}, {0}})
    ->UseRealTime();
BENCHMARK(BM_QuadDrawAfterGap)
    ->ArgsProduct({{64, 128, 192, 256, 400}, {kSoftware}, {0}})
    ->ArgsProduct({{64, 128, 192, 256, 400}, {kHardware}, {0, 20000, 40000, 80000}})
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
