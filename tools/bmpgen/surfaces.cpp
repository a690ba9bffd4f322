// The remaining pictures: glazed blue tiles, white marble and tiger fur.

#include "tools/bmpgen/canvas.h"
#include "tools/bmpgen/noise.h"
#include "tools/bmpgen/pictures.h"

#include <algorithm>
#include <cmath>

IndexedImage bluetiles() {
    constexpr int size = 128;
    constexpr float tileSide = 32;
    constexpr std::uint32_t seed = 101;
    // Palette level: 0 deep navy, ~0.5 cobalt, ~0.8 sky blue, 1 the off-white of the grout.
    std::vector<Rgb8> palette = palettefromramp(256, {{0.0f, {0.03f, 0.06f, 0.22f}},
                                                      {0.45f, {0.10f, 0.25f, 0.62f}},
                                                      {0.8f, {0.50f, 0.70f, 0.93f}},
                                                      {1.0f, {0.90f, 0.91f, 0.88f}}});
    return paintindexed(size, size, std::move(palette), [](float x, float y) {
        const float lx = std::fmod(x, tileSide);
        const float ly = std::fmod(y, tileSide);
        const float edge = std::min({lx, tileSide - lx, ly, tileSide - ly});
        if (edge < 1.2f) return 0.95f + 0.04f * valuenoise(x * 0.7f, y * 0.7f, seed);
        // Tile-local coordinates in [-1, 1].
        const float u = lx / tileSide * 2 - 1;
        const float v = ly / tileSide * 2 - 1;
        const float diamond = std::abs(u) + std::abs(v);
        const float roundel = std::hypot(u, v);
        const float corner = std::hypot(1 - std::abs(u), 1 - std::abs(v));
        float level = 0.47f;
        if (corner < 0.42f) level = corner < 0.3f ? 0.8f : 0.12f;
        if (diamond > 0.72f && diamond < 0.86f) level = 0.08f;
        if (roundel < 0.42f) level = 0.78f;
        if (roundel < 0.3f) level = 0.45f;
        if (roundel < 0.14f) level = 0.06f;
        // Uneven glaze, and a raised rim catching the light on the upper left.
        level += 0.07f * (fbm(x * 0.12f, y * 0.12f, 3, seed + 1) - 0.5f);
        if (edge < 3.0f) level += (lx < ly ? 0.1f : -0.05f) * (lx + ly < tileSide ? 1 : -1);
        return level;
    });
}

IndexedImage whiterock() {
    constexpr int size = 128;
    constexpr std::uint32_t seed = 701;
    std::vector<Rgb8> palette = palettefromramp(64, {{0.0f, {0.38f, 0.38f, 0.40f}},
                                                     {0.6f, {0.78f, 0.78f, 0.79f}},
                                                     {1.0f, {0.97f, 0.96f, 0.94f}}});
    return paintindexed(size, size, std::move(palette), [](float x, float y) {
        const float u = x / size;
        const float v = y / size;
        // Veins follow the zero lines of a sine bent by turbulence: a grey halo round a darker
        // core, with a second, fainter set crossing them.
        const float warp = fbm(u * 3, v * 3, 5, seed);
        const float vein = std::abs(std::sin((u * 2 + v * 3 + warp * 4) * 3.14159f));
        const float fine =
            std::abs(std::sin((u * 4 - v * 3 + fbm(u * 5, v * 5, 4, seed + 1) * 5) * 3.14159f));
        float level = 0.88f + 0.14f * (fbm(u * 6, v * 6, 5, seed + 2) - 0.5f);
        level -= 0.22f * (1 - smoothstep(0.0f, 0.35f, vein));
        level -= 0.3f * (1 - smoothstep(0.0f, 0.08f, vein));
        level -= 0.12f * (1 - smoothstep(0.0f, 0.1f, fine));
        return level;
    });
}

RgbImage tigerfur() {
    constexpr int size = 256;
    constexpr float stripesAcross = 10;
    constexpr std::uint32_t seed = 801;
    return paintrgb(size, size, [](float x, float y) {
        const float u = x / size;
        const float v = y / size;
        // Hairs run down the flank: fine across, long along v.
        const float fur = 0.6f * valuenoise(x * 0.8f, y * 0.07f, seed) +
                          0.4f * valuenoise(x * 1.7f, y * 0.15f, seed + 1);
        Colour coat = mix({0.72f, 0.32f, 0.05f}, {0.96f, 0.56f, 0.16f}, fur);
        coat = coat * (0.82f + 0.18f * smoothstep(0.0f, 0.35f, v));                 // darker spine
        coat = mix(coat, {0.98f, 0.78f, 0.50f}, 0.5f * smoothstep(0.55f, 0.8f, v)); // paler flank

        // Stripes: bands of nearly constant u, bent by a slow wave and noise.
        const float wave =
            0.25f * std::sin(v * 5.5f + u * 9) + 0.9f * (fbm(u * 3, v * 2.5f, 4, seed + 2) - 0.5f);
        const float phase = u * stripesAcross + wave;
        const int stripe = static_cast<int>(std::floor(phase));
        const float fromCentre = std::abs(phase - static_cast<float>(stripe) - 0.5f);
        const float breadth = 0.15f + 0.1f * hashunit(stripe, 0, seed + 3);
        // Each stripe tapers to a point somewhere above the belly; some start below the spine.
        const float end = 0.62f + 0.16f * hashunit(stripe, 1, seed + 3);
        const float start = hashunit(stripe, 2, seed + 3) < 0.3f ? 0.2f : -0.2f;
        const float taper =
            (1 - smoothstep(start + 0.1f, end, v)) * smoothstep(start - 0.05f, start + 0.15f, v);
        const float ragged = 0.04f * (fur - 0.5f);
        // The point fades out rather than thinning below a pixel.
        const float halfWidth = breadth * taper;
        const float dark =
            (1 - smoothstep(halfWidth - 0.015f, halfWidth + 0.015f, fromCentre + ragged)) *
            smoothstep(0.015f, 0.05f, halfWidth);
        Colour c = mix(coat, Colour{0.06f, 0.04f, 0.03f} * (0.8f + 0.4f * fur), dark * 0.95f);

        const float bellyEdge = 0.8f + 0.03f * (fbm(u * 12, 0.5f, 3, seed + 4) - 0.5f);
        const float belly = smoothstep(bellyEdge - 0.04f, bellyEdge + 0.04f, v);
        const Colour cream = Colour{0.96f, 0.91f, 0.80f} * (0.9f + 0.12f * fur);
        return mix(c, cream, belly);
    });
}
