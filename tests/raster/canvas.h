// A colour buffer (and optional depth buffer) in memory for drawing tests, with a reference
// coverage test for the fill rule.
#pragma once

#include "platform/raster/raster.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace rastertest {

struct Canvas {
    int width, height;
    raster::Format format;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> depth;
    raster::DepthBuffer depthBuffer;

    Canvas(int w, int h, raster::Format f = raster::Format::XRGB8888, int depthBits = 0)
        : width(w), height(h), format(f), pixels(size_t(w) * h * raster::bytesperpixel(f) + 16, 0) {
        if (depthBits) {
            const int bytes = depthBits <= 16 ? 2 : 4;
            depth.assign(size_t(w) * h * bytes, 0);
            depthBuffer = {depth.data(), w, h, w * bytes, depthBits};
        }
    }

    raster::PixelBuffer buffer() {
        return {pixels.data(), width,  height, width * raster::bytesperpixel(format),
                format,        nullptr};
    }

    raster::Target target() { return {buffer(), depth.empty() ? nullptr : &depthBuffer}; }

    // A state that draws anywhere in the canvas.
    raster::State state() const {
        raster::State s;
        s.clipRight = width;
        s.clipBottom = height;
        return s;
    }

    uint32_t raw(int x, int y) const {
        const int bytes = raster::bytesperpixel(format);
        const uint8_t* p = pixels.data() + (size_t(y) * width + x) * bytes;
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint32_t(p[i]) << (8 * i);
        return value;
    }

    uint32_t argb(int x, int y) const { return raster::unpackargb(format, raw(x, y), nullptr); }

    void clear(uint32_t argbColor) {
        raster::fillrect(buffer(), 0, 0, width, height, raster::packargb(format, argbColor));
    }
};

inline raster::Vertex vertex(float x, float y, float r = 1, float g = 1, float b = 1, float a = 1) {
    raster::Vertex v{};
    v.x = x;
    v.y = y;
    v.z = 0.5f;
    v.rhw = 1;
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
    return v;
}

struct P {
    double x, y;
};

// Whether the triangle covers the pixel centre (px, py) under the top-left rule, by direct
// evaluation of the three edge functions at that point (positions snapped to 1/256 first).
inline bool covers(P a, P b, P c, double px, double py) {
    auto snap = [](P p) { return P{std::round(p.x * 256) / 256, std::round(p.y * 256) / 256}; };
    a = snap(a);
    b = snap(b);
    c = snap(c);
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0) return false;
    if (area < 0) std::swap(b, c);
    const P v[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const P s = v[i], e = v[(i + 1) % 3];
        const double dx = e.x - s.x, dy = e.y - s.y;
        const double edge = dx * (py - s.y) - dy * (px - s.x);
        const bool topleft = (dy == 0 && dx > 0) || dy < 0;
        if (edge < 0 || (edge == 0 && !topleft)) return false;
    }
    return true;
}

} // namespace rastertest
