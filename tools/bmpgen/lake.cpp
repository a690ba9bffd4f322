// The lake landscape: everything above the water line is painted by scenery(), which the water
// samples again, mirrored and rippled, for its reflection.

#include "tools/bmpgen/canvas.h"
#include "tools/bmpgen/noise.h"
#include "tools/bmpgen/pictures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int width = 288;
constexpr int height = 216;
constexpr float aspect = static_cast<float>(width) / height;
constexpr float horizon = 0.56f; // v of the far shore where land meets water
constexpr std::uint32_t seed = 1001;

// A mountain profile in [0, 1]: octaves of creased noise, which gives sharp peaks and ridges.
float peaks(float u, std::uint32_t s) {
    float sum = 0;
    float amplitude = 1;
    float total = 0;
    for (int i = 0; i < 5; ++i) {
        const float crease =
            1 - std::abs(2 * valuenoise(u, 0.5f, s + static_cast<std::uint32_t>(i)) - 1);
        sum += amplitude * crease * crease;
        total += amplitude;
        u *= 2.1f;
        amplitude *= 0.45f;
    }
    return sum / total;
}

Colour sky(float u, float v) {
    const float t = std::clamp(v / horizon, 0.0f, 1.0f);
    Colour c = mix({0.20f, 0.40f, 0.78f}, {0.70f, 0.82f, 0.94f}, std::pow(t, 1.3f));
    c = mix(c, {0.96f, 0.88f, 0.76f}, 0.4f * smoothstep(0.7f, 1.0f, t));
    // Clouds flatten towards the horizon; their undersides are greyer than their tops.
    const float cu = u * aspect * 2.5f;
    const float cv = v * 9.0f / (0.35f + t);
    const float density = fbm(cu, cv, 6, seed);
    const float above = fbm(cu, cv - 0.25f, 6, seed);
    const float cover = smoothstep(0.48f, 0.72f, density) * (1 - 0.7f * smoothstep(0.6f, 1.0f, t));
    const float lit = std::clamp(0.75f + (density - above) * 4, 0.55f, 1.0f);
    return mix(c, Colour{1.0f, 0.99f, 0.97f} * lit, cover);
}

// Massifs and saddles from slow noise, jagged by the peak profile on top.
float mountainline(float u) {
    const float massif = smoothstep(0.25f, 0.75f, valuenoise(u * aspect * 1.4f, 0.5f, seed + 11));
    return horizon - 0.08f - 0.12f * peaks(u * aspect * 3.0f, seed + 10) - 0.19f * massif;
}

float hillline(float u) {
    return horizon - 0.05f - 0.08f * fbm(u * aspect * 2.5f, 3.0f, 4, seed + 20);
}

// Top of the treeline: a row of overlapping conifer crowns of random heights.
float treeline(float u) {
    constexpr float treesAcross = 70;
    const float p = u * treesAcross;
    const int k = static_cast<int>(std::floor(p));
    float top = horizon - 0.012f;
    for (int i = k - 2; i <= k + 2; ++i) {
        const float centre =
            static_cast<float>(i) + 0.5f + (hashunit(i, 0, seed + 30) - 0.5f) * 0.8f;
        const float tall = 0.015f + 0.045f * hashunit(i, 1, seed + 30);
        const float spread = 1.1f + 0.8f * hashunit(i, 2, seed + 30);
        const float crown =
            horizon - 0.012f - tall * std::max(0.0f, 1 - std::abs(p - centre) / spread);
        top = std::min(top, crown);
    }
    return top;
}

Colour scenery(float u, float v) {
    const float haze = smoothstep(horizon - 0.35f, horizon, v);
    const float mountain = mountainline(u);
    const float hill = hillline(u);
    if (v >= treeline(u)) {
        const float n = fbm(u * aspect * 60, v * 60, 3, seed + 40);
        return Colour{0.06f, 0.16f, 0.09f} * (0.7f + 0.6f * n);
    }
    if (v >= hill) {
        const float n = fbm(u * aspect * 20, v * 20, 4, seed + 50);
        const Colour green = Colour{0.20f, 0.36f, 0.26f} * (0.75f + 0.5f * n);
        return mix(green, {0.55f, 0.65f, 0.72f}, 0.35f * haze);
    }
    if (v >= mountain) {
        // Slopes facing the light on the left are bright near the ridge, the others in shadow;
        // lower down the face is broken rock fading into the mist over the lake.
        const float below = v - mountain;
        const float slope = (mountainline(u + 0.012f) - mountainline(u - 0.012f)) / 0.024f;
        const float ridgeLight = std::clamp(-0.4f * slope, -0.3f, 0.3f) * std::exp(-below * 30);
        const float face = fbm(u * aspect * 14, v * 14, 5, seed + 60);
        const float light = std::clamp(0.8f + ridgeLight + 0.6f * (face - 0.5f), 0.4f, 1.2f);
        Colour rock = Colour{0.40f, 0.44f, 0.55f} * light;
        // Snow lies on the upper slopes of the higher peaks.
        const float high = smoothstep(horizon - 0.24f, horizon - 0.32f, mountain);
        const float snow = smoothstep(0.02f, 0.0f, below - 0.07f * high * face);
        rock = mix(rock, Colour{0.95f, 0.96f, 1.0f} * std::min(1.0f, light + 0.15f), snow * high);
        const float mist = smoothstep(mountain + 0.02f, horizon - 0.03f, v);
        return mix(rock, {0.70f, 0.78f, 0.88f}, 0.25f * haze + 0.55f * mist);
    }
    return sky(u, v);
}

float shoreline(float u) {
    return 0.86f + 0.05f * fbm(u * aspect * 1.5f, 7.0f, 4, seed + 70) - 0.03f * u;
}

Colour water(float u, float v) {
    const float depth = v - horizon; // grows towards the viewer
    const float z = 1 / (depth + 0.02f);
    const float wx = (u - 0.5f) * aspect * z;
    const float ripple = fbm(wx * 1.5f, z * 6, 4, seed + 80);
    const float mirrored =
        std::clamp(2 * horizon - v + (ripple - 0.5f) * 0.1f * depth, 0.0f, horizon - 0.001f);
    Colour reflection = scenery(u + (ripple - 0.5f) * 0.004f, mirrored) * 0.8f;
    const float deep = 0.15f + 0.35f * smoothstep(0.0f, 0.3f, depth);
    Colour c = mix(reflection, {0.08f, 0.20f, 0.26f}, deep);
    // Glints on ripple crests, fewer close to the shore.
    c = c + Colour{0.9f, 0.9f, 0.85f} * (0.25f * smoothstep(0.74f, 0.82f, ripple));
    return c;
}

Colour shore(float u, float v, float line) {
    const CellSample pebble = cellnoise(u * aspect * 70, v * 60, 0.9f, seed + 90);
    const float tone = hashunit(pebble.cellX, pebble.cellY, seed + 91);
    Colour stone = mix({0.45f, 0.40f, 0.33f}, {0.75f, 0.70f, 0.60f}, tone);
    stone = stone * (0.75f + 0.3f * smoothstep(0.0f, 0.45f, pebble.second - pebble.nearest));
    const Colour sand =
        Colour{0.62f, 0.54f, 0.40f} * (0.8f + 0.35f * fbm(u * 90, v * 90, 3, seed + 92));
    Colour c = mix(sand, stone, smoothstep(0.4f, 0.6f, fbm(u * aspect * 8, v * 8, 3, seed + 93)));
    // Wet sand along the water's edge; grass in the bottom left.
    c = c * (0.6f + 0.4f * smoothstep(line, line + 0.03f, v));
    const float grass =
        smoothstep(0.93f, 0.99f, v + 0.12f * (1 - u) * fbm(u * 60, v * 10, 3, seed + 94));
    return mix(c, Colour{0.22f, 0.34f, 0.12f} * (0.7f + 0.6f * fbm(u * 150, v * 20, 2, seed + 95)),
               grass);
}

} // namespace

RgbImage lake() {
    return paintrgb(width, height, [](float x, float y) {
        const float u = x / width;
        const float v = y / height;
        const float line = shoreline(u);
        if (v >= line) return shore(u, v, line);
        if (v >= horizon) return water(u, v);
        return scenery(u, v);
    });
}
