/*
 * Turns integer lattice points and a seed into repeatable pseudo-random numbers, then builds
 * smooth and cellular patterns on them. latticehash is the root: hashunit scales it to a fraction,
 * valuenoise blends four such fractions, and fbm stacks several layers of valuenoise. cellnoise
 * takes the same fractions as point positions instead. Nothing is stored between calls, so they
 * may come in any order.
 */
#include "tools/bmpgen/noise.h"

#include <algorithm>
#include <cmath>

namespace {

// Each step can be undone, so different inputs never collide. Zero maps to zero, which is why
// latticehash adds a constant to the seed first.
std::uint32_t mix32(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Slope and curvature are both zero at 0 and 1, so neighbouring cells join without a visible
// crease.
float quintic(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

} // namespace

std::uint32_t latticehash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = mix32(seed + 0x9E3779B9u);
    h = mix32(h ^ static_cast<std::uint32_t>(x));
    // x and y enter in separate rounds, so swapping them changes the result. The unsigned casts
    // give negative coordinates a defined wraparound.
    return mix32(h ^ static_cast<std::uint32_t>(y) * 0x27D4EB2Fu);
}

float hashunit(int x, int y, std::uint32_t seed) {
    // The 24 bits left after the shift fit a float exactly, so the largest result is
    // 16777215/16777216. Converting all 32 bits could round up to 1.
    return static_cast<float>(latticehash(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

float valuenoise(float x, float y, std::uint32_t seed) {
    // Floor, not a plain cast, keeps the fraction in range for negative input: -0.3 gives cell -1
    // and fraction 0.7.
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = quintic(x - fx);
    const float ty = quintic(y - fy);
    const float top = lerp(hashunit(ix, iy, seed), hashunit(ix + 1, iy, seed), tx);
    const float bottom = lerp(hashunit(ix, iy + 1, seed), hashunit(ix + 1, iy + 1, seed), tx);
    return lerp(top, bottom, ty);
}

float fbm(float x, float y, int octaves, std::uint32_t seed) {
    float sum = 0;
    float amplitude = 1;
    float total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valuenoise(x, y, seed + static_cast<std::uint32_t>(i));
        total += amplitude;
        x *= 2;
        y *= 2;
        amplitude *= 0.5f;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75, and dividing by that restores the range. With no
    // octaves the result is 0.
    return total > 0 ? sum / total : 0;
}

CellSample cellnoise(float x, float y, float jitter, std::uint32_t seed) {
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    CellSample sample;
    sample.nearest = 1e9f;
    sample.second = 1e9f;
    // Two rings of neighbours are needed: at full jitter the cell's own point can be 1.41 away,
    // while a sample on the cell's border is just 1 away from the cells two columns over.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int cx = ix + dx;
            const int cy = iy + dy;
            const float px =
                static_cast<float>(cx) + 0.5f + jitter * (hashunit(cx, cy, seed) - 0.5f);
            const float py = static_cast<float>(cy) + 0.5f +
                             jitter * (hashunit(cx, cy, seed ^ 0x5BD1E995u) - 0.5f);
            const float d = std::hypot(px - x, py - y);
            if (d < sample.nearest) {
                // The old nearest must move down to second before it is overwritten.
                sample.second = sample.nearest;
                sample.nearest = d;
                sample.cellX = cx;
                sample.cellY = cy;
            } else if (d < sample.second) {
                sample.second = d;
            }
        }
    }
    return sample;
}

float smoothstep(float edge0, float edge1, float x) {
    // The two edges must differ, since their difference is the divisor.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
