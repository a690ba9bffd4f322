// A small drawing fixture over the pipeline's plain records: an XRGB8888 colour buffer, an
// optional 16-bit depth buffer cleared to 1, a device state and a full-size viewport.
#pragma once

#include "platform/direct3d/devicestate.h"
#include "platform/direct3d/draw.h"

#include <cstdint>
#include <vector>

// Tests set states, texture or vertices, call draw, then read the buffers back. The target keeps
// raw pointers into pixels and depth, so neither vector may be reallocated, and a copied Canvas
// would still draw into the original's buffers.
struct Canvas {
    int width, height;
    std::vector<uint32_t> pixels;
    // Stays empty unless withDepth was given, so depthat needs a canvas made with it.
    std::vector<uint16_t> depth;
    d3d::TargetBinding target;
    d3d::DeviceState device;
    D3DVIEWPORT2 viewport{};
    d3d::DrawContext context;
    // Not owned: it must outlive the draws that use it. Null draws without a texture.
    const raster::Texture* texture = nullptr;

    Canvas(int w, int h, bool withDepth = false)
        : width(w), height(h), pixels(size_t(w) * h, 0),
          device(d3d::defaultdevicestate(withDepth)) {
        target.color = {reinterpret_cast<uint8_t*>(pixels.data()),
                        w,
                        h,
                        w * 4,
                        raster::Format::XRGB8888,
                        nullptr};
        if (withDepth) {
            // 0xFFFF is depth 1, the far end of the range.
            depth.assign(size_t(w) * h, 0xFFFF);
            target.depth = {reinterpret_cast<uint8_t*>(depth.data()), w, h, w * 2, 16};
            target.hasDepth = true;
        }
        viewport = {sizeof(D3DVIEWPORT2), 0, 0, DWORD(w), DWORD(h), -1, 1, 2, 2, 0, 1};
    }

    void state(D3DRENDERSTATETYPE s, DWORD value) {
        d3d::setrenderstate(device.renderStates, s, value);
    }

    void draw(D3DPRIMITIVETYPE type, DWORD format, const void* vertices, DWORD count,
              const WORD* indices = nullptr, DWORD indexCount = 0) {
        // Resolved anew for each draw, so changes to states, viewport or texture between two draws
        // take effect.
        const d3d::PipelineState p = d3d::resolvepipeline(device, viewport, target, texture);
        d3d::drawvertices(p, context, type, format, vertices, count, indices, indexCount);
    }
    template <class V, size_t N> void draw(D3DPRIMITIVETYPE type, DWORD format, const V (&v)[N]) {
        draw(type, format, v, DWORD(N));
    }

    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFF; }
    uint16_t depthat(int x, int y) const { return depth[size_t(y) * width + x]; }
    void fill(uint32_t xrgb) { std::fill(pixels.begin(), pixels.end(), xrgb); }
    // The unused top byte is masked off in the buffer but not in the argument, so pass 0x00RRGGBB.
    int count(uint32_t xrgb) const {
        int n = 0;
        for (uint32_t p : pixels)
            n += (p & 0xFFFFFF) == xrgb;
        return n;
    }
};
