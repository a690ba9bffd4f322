// The four wall, ceiling and floor textures: brick, field stone, sandstone ashlar, slate.

#include "tools/bmpgen/canvas.h"
#include "tools/bmpgen/noise.h"
#include "tools/bmpgen/pictures.h"

#include <algorithm>
#include <cmath>

namespace {

// Where a point lies in a wall of rectangular blocks: the block it belongs to and its distance
// in pixels to that block's nearest edge.
struct BlockSample {
    // Column and course are plain grid indices that may be negative or run past the picture. The
    // painters use them as hash keys, which gives a whole block one tone.
    int column = 0;
    int course = 0;
    // Zero on the joint line and at most half the block's shorter side.
    float edge = 0;
};

// Blocks of blockWidth x courseHeight in courses shifted by courseOffset(course) pixels.
template <typename Offset>
BlockSample blockat(float x, float y, float blockWidth, float courseHeight, Offset courseOffset) {
    BlockSample s;
    // The course has to be known first, because the sideways shift depends on it. Floor keeps lx
    // and ly non-negative for points left of or above the origin. With 100 x 50 blocks and a shift
    // of 50 in course 1, the point (70, 60) gives shifted 120, column 1, lx 20, ly 10 and edge 10.
    s.course = static_cast<int>(std::floor(y / courseHeight));
    const float shifted = x + courseOffset(s.course);
    s.column = static_cast<int>(std::floor(shifted / blockWidth));
    const float lx = shifted - static_cast<float>(s.column) * blockWidth;
    const float ly = y - static_cast<float>(s.course) * courseHeight;
    s.edge = std::min({lx, blockWidth - lx, ly, courseHeight - ly});
    return s;
}

} // namespace

// All four painters follow one scheme. A noisy distance to the joint drives both the blend from
// joint to block colour and the height function given to relieflight, so the shading follows the
// same ragged outline as the colour.
RgbImage redbrick() {
    constexpr int size = 256;
    constexpr float brickWidth = 64;
    // Twelve courses of about 21.3 pixels fill the height exactly. Being an even number, they also
    // keep the alternating shift in step where the picture repeats vertically; four bricks do the
    // same across.
    constexpr float brickHeight = size / 12.0f;
    constexpr std::uint32_t seed = 201;
    const auto offset = [](int course) { return (course & 1) ? brickWidth / 2 : 0.0f; };
    // Chipped brick edges: the edge distance wanders by up to a pixel and a half.
    const auto brickedge = [&](float x, float y) {
        const BlockSample b = blockat(x, y, brickWidth, brickHeight, offset);
        return b.edge + (valuenoise(x * 0.35f, y * 0.35f, seed) - 0.5f) * 3.0f;
    };
    const auto height = [&](float x, float y) {
        // The brick face stands 3 units above the mortar and the noise adds up to 1 more.
        return 3 * smoothstep(1.2f, 4.0f, brickedge(x, y)) + fbm(x * 0.3f, y * 0.3f, 3, seed + 9);
    };
    return paintrgb(size, size, [&](float x, float y) {
        const BlockSample b = blockat(x, y, brickWidth, brickHeight, offset);
        // In an odd course x = 250 shifts to 282, which is column 4 and wraps to 0, the same brick
        // as at x = 10. Adding 4 before the second remainder keeps negative columns in 0 to 3.
        const int column = (b.column % 4 + 4) % 4; // the same brick where the picture wraps
        const float tone = hashunit(column, b.course, seed);
        Colour brick = mix({0.50f, 0.17f, 0.10f}, {0.72f, 0.32f, 0.19f}, tone);
        // About 15 in 100 bricks get this. The separate seed makes the choice independent of tone.
        if (hashunit(column, b.course, seed + 1) < 0.15f) brick = brick * 0.72f; // over-fired
        brick = brick * (0.78f + 0.4f * fbm(x * 0.12f, y * 0.12f, 4, seed + 2));
        // Cutting the coordinates to integers gives one hash per pixel, so about 4 in 100 pixels
        // become dark specks.
        if (hashunit(static_cast<int>(x), static_cast<int>(y), seed + 3) > 0.96f)
            brick = brick * 0.7f;
        const Colour mortar =
            Colour{0.74f, 0.71f, 0.64f} * (0.8f + 0.3f * fbm(x * 0.5f, y * 0.5f, 3, seed + 4));
        // The colour changes over a single pixel of distance, while the height goes on rising to
        // 4.0, so the brick's own rim is shaded as a slope.
        const float inBrick = smoothstep(1.2f, 2.2f, brickedge(x, y));
        return mix(mortar, brick, inBrick) * relieflight(height, x, y, 0.6f);
    });
}

RgbImage fieldstone() {
    constexpr int size = 128;
    // The picture spans 4.5 cells, so a stone is about 28 pixels across.
    constexpr float cellsPerPixel = 4.5f / size;
    constexpr std::uint32_t seed = 301;
    // Half the gap between the two nearest feature points, in pixels: about the distance to the
    // joint between two stones.
    const auto jointdistance = [&](float x, float y) {
        const CellSample c = cellnoise(x * cellsPerPixel, y * cellsPerPixel, 0.9f, seed);
        // Dividing by cellsPerPixel turns cell units into pixels: a gap of 0.2 cells becomes about
        // 5.7 pixels, and half of that is 2.8.
        return (c.second - c.nearest) / cellsPerPixel * 0.5f;
    };
    const auto height = [&](float x, float y) {
        const float d = jointdistance(x, y) + (valuenoise(x * 0.3f, y * 0.3f, seed + 1) - 0.5f) * 3;
        // The square root makes the stone rise steeply at the joint and flatten towards its
        // middle. The noise can push d below zero, but smoothstep clamps, so the root never gets a
        // negative argument.
        return 6 * std::sqrt(smoothstep(1.0f, 12.0f, d)) +
               1.5f * fbm(x * 0.2f, y * 0.2f, 4, seed + 2);
    };
    return paintrgb(size, size, [&](float x, float y) {
        const CellSample c = cellnoise(x * cellsPerPixel, y * cellsPerPixel, 0.9f, seed);
        // Points that share a nearest feature point share its cell, so the stone has one base grey
        // between 0.42 and 0.70.
        const float grey = 0.42f + 0.28f * hashunit(c.cellX, c.cellY, seed + 3);
        const float tint = hashunit(c.cellX, c.cellY, seed + 4);
        Colour stone{grey, grey, grey};
        // About three stones in ten turn warm and two in ten cool; the rest stay neutral.
        if (tint < 0.3f)
            stone = stone * Colour{1.08f, 1.0f, 0.88f}; // iron-stained
        else if (tint > 0.8f)
            stone = stone * Colour{0.94f, 0.98f, 1.06f};
        stone = stone * (0.75f + 0.45f * fbm(x * 0.15f, y * 0.15f, 5, seed + 5));
        if (hashunit(static_cast<int>(x), static_cast<int>(y), seed + 6) > 0.95f)
            stone = stone * 1.15f;
        const Colour mortar =
            Colour{0.24f, 0.23f, 0.21f} * (0.7f + 0.5f * fbm(x * 0.4f, y * 0.4f, 3, seed + 7));
        // This repeats the expression in height, with the same seed. Change both together, or the
        // colour edge drifts away from the relief edge.
        const float d = jointdistance(x, y) + (valuenoise(x * 0.3f, y * 0.3f, seed + 1) - 0.5f) * 3;
        return mix(mortar, stone, smoothstep(1.0f, 2.5f, d)) * relieflight(height, x, y, 0.5f);
    });
}

RgbImage sandstone() {
    // Two blocks across and three courses down fill the picture exactly, and three courses are one
    // full round of the offsets table.
    constexpr int width = 200;
    constexpr int height = 150;
    constexpr float blockWidth = 100;
    constexpr float courseHeight = 50;
    constexpr std::uint32_t seed = 501;
    const auto offset = [](int course) {
        constexpr float offsets[] = {0, 50, 22};
        // The double remainder keeps the index inside the table for courses above the picture:
        // course -1 gives 2 and so an offset of 22.
        return offsets[((course % 3) + 3) % 3];
    };
    const auto jointdistance = [&](float x, float y) {
        const BlockSample b = blockat(x, y, blockWidth, courseHeight, offset);
        return b.edge + (valuenoise(x * 0.2f, y * 0.2f, seed) - 0.5f) * 1.5f;
    };
    const auto relief = [&](float x, float y) {
        return 3 * smoothstep(0.8f, 5.0f, jointdistance(x, y)) +
               2 * fbm(x * 0.08f, y * 0.08f, 5, seed + 1);
    };
    return paintrgb(width, height, [&](float x, float y) {
        const BlockSample b = blockat(x, y, blockWidth, courseHeight, offset);
        const float tone = hashunit(b.column, b.course, seed + 2);
        // Bedding planes: bands along the block, bent by low-frequency noise.
        const float bend = fbm(x * 0.015f, y * 0.02f, 3,
                               seed + 3 + static_cast<std::uint32_t>(b.column * 7 + b.course));
        // The noise runs nine times faster down than across, which draws it out into level bands.
        // bend moves the sampled row by up to 4 noise units, and its seed depends on the block, so
        // the bands break at the joints.
        const float strata = fbm(x * 0.01f, y * 0.09f + bend * 4, 4, seed + 4);
        Colour stone = mix({0.66f, 0.53f, 0.36f}, {0.86f, 0.74f, 0.54f}, strata);
        stone = stone * (0.9f + 0.16f * tone);
        stone = stone * (0.93f + 0.12f * valuenoise(x * 0.9f, y * 0.9f, seed + 5));
        // Weathering darkens the arrises a little.
        stone = stone * (0.86f + 0.14f * smoothstep(0.0f, 9.0f, jointdistance(x, y)));
        const Colour joint =
            Colour{0.80f, 0.76f, 0.66f} * (0.85f + 0.2f * valuenoise(x * 0.5f, y * 0.5f, seed + 6));
        const float inBlock = smoothstep(0.8f, 1.6f, jointdistance(x, y));
        return mix(joint, stone, inBlock) * relieflight(relief, x, y, 0.45f);
    });
}

RgbImage slatefloor() {
    constexpr int size = 192;
    constexpr float tileSide = 32;
    constexpr std::uint32_t seed = 601;
    // With no shift the courses line up as a square grid, six tiles each way.
    const auto nooffset = [](int) { return 0.0f; };
    const auto groutdistance = [&](float x, float y) {
        const BlockSample b = blockat(x, y, tileSide, tileSide, nooffset);
        return b.edge + (valuenoise(x * 0.4f, y * 0.4f, seed) - 0.5f) * 1.2f;
    };
    const auto relief = [&](float x, float y) {
        return 2 * smoothstep(1.5f, 4.0f, groutdistance(x, y)) +
               0.8f * fbm(x * 0.1f, y * 0.1f, 4, seed + 1);
    };
    return paintrgb(size, size, [&](float x, float y) {
        const BlockSample b = blockat(x, y, tileSide, tileSide, nooffset);
        // Tone, hue and streak angle each take their own seed, so a tile's brightness tells
        // nothing about its tint or direction.
        const float tone = hashunit(b.column, b.course, seed + 2);
        const float hue = hashunit(b.column, b.course, seed + 3);
        Colour slate = mix({0.17f, 0.18f, 0.20f}, {0.29f, 0.29f, 0.30f}, tone);
        // About 30 in 100 tiles lean green and 25 in 100 lean warm.
        if (hue < 0.3f)
            slate = slate * Colour{0.92f, 1.02f, 0.98f};
        else if (hue > 0.75f)
            slate = slate * Colour{1.06f, 1.0f, 0.92f};
        // Cleavage streaks run in a direction of the tile's own.
        const float angle = hashunit(b.column, b.course, seed + 4) * 3.14159f;
        // The coordinates are turned by the tile's angle. Half a turn of range is enough, because
        // a streak looks the same turned right round. The rates 0.02 and 0.25 below make the
        // streaks 12.5 times longer than wide.
        const float along = x * std::cos(angle) + y * std::sin(angle);
        const float across = -x * std::sin(angle) + y * std::cos(angle);
        const float streak = fbm(along * 0.02f, across * 0.25f, 4, seed + 5);
        slate = slate * (0.8f + 0.35f * streak);
        slate = slate * (0.85f + 0.3f * fbm(x * 0.04f, y * 0.04f, 4, seed + 6));
        const Colour grout =
            Colour{0.09f, 0.09f, 0.085f} * (0.8f + 0.4f * valuenoise(x * 0.6f, y * 0.6f, seed + 7));
        const float inTile = smoothstep(1.5f, 2.5f, groutdistance(x, y));
        return mix(grout, slate, inTile) * relieflight(relief, x, y, 0.5f);
    });
}
