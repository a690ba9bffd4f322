/*
 * Turns functions of position into true-colour or palettised pictures, calling them once for each
 * pixel, at its centre, row by row from the top. Colours stay unclamped floats until tobytes, so
 * shading may overshoot 1 on the way. palettefromramp makes palettes that paintindexed can take,
 * and relieflight gives a factor to multiply into a colour.
 */
#include "tools/bmpgen/canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::uint8_t tobyte(float v) {
    // Clamping comes first so that the result fits a byte; 0.5 gives 127.5, which rounds to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

Rgb8 tobytes(Colour c) {
    return {tobyte(c.r), tobyte(c.g), tobyte(c.b)};
}

RgbImage paintrgb(int width, int height, const std::function<Colour(float x, float y)>& shade) {
    RgbImage image{width, height, {}};
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(
                tobytes(shade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)));
    return image;
}

std::vector<Rgb8> palettefromramp(int entries, std::initializer_list<RampStop> stops) {
    const std::vector<RampStop> ramp(stops);
    std::vector<Rgb8> palette;
    for (int i = 0; i < entries; ++i) {
        // The first entry falls on 0 and the last on 1; a single entry takes 0 instead of dividing
        // by zero.
        const float t = entries > 1 ? static_cast<float>(i) / static_cast<float>(entries - 1) : 0;
        std::size_t k = 0;
        // Finds the segment holding t and stops at the last one. With stops at 0, 0.5 and 1, t =
        // 0.75 gives k = 1 and local 0.5. At least one stop is needed.
        while (k + 2 < ramp.size() && t > ramp[k + 1].at)
            ++k;
        const RampStop& a = ramp[k];
        const RampStop& b = ramp[std::min(k + 1, ramp.size() - 1)];
        const float span = b.at - a.at;
        // Two stops at the same position, or a lone stop paired with itself, have no span to
        // divide by.
        const float local = span > 0 ? std::clamp((t - a.at) / span, 0.0f, 1.0f) : 0;
        palette.push_back(tobytes(mix(a.colour, b.colour, local)));
    }
    return palette;
}

IndexedImage paintindexed(int width, int height, std::vector<Rgb8> palette,
                          const std::function<float(float x, float y)>& level) {
    IndexedImage image{width, height, std::move(palette), {}};
    // The highest index, so 256 entries are the most a byte can address. With 4 entries, level 0.5
    // gives 1.5 and picks entry 2.
    const float top = static_cast<float>(image.palette.size() - 1);
    image.indices.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float t = std::clamp(
                level(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f, 1.0f);
            image.indices.push_back(static_cast<std::uint8_t>(std::lround(t * top)));
        }
    return image;
}

float relieflight(const std::function<float(float x, float y)>& height, float x, float y,
                  float strength) {
    const float dx = (height(x + 1, y) - height(x - 1, y)) * 0.5f * strength;
    const float dy = (height(x, y + 1) - height(x, y - 1)) * 0.5f * strength;
    // Surface normal (-dx, -dy, 1) against a light from the upper left and in front.
    const float lx = -0.5f, ly = -0.5f, lz = 0.707f;
    const float n = std::sqrt(dx * dx + dy * dy + 1);
    const float lit = (-dx * lx - dy * ly + lz) / n;
    // Dividing by lz makes flat ground 1. A slope of dx = 1 gives 1.207 / 1.414 / 0.707, about
    // 1.21, and dx = -1 about 0.21; slopes turned wholly away stop at 0.
    return std::max(0.0f, lit / lz);
}
