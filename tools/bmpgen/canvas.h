#pragma once
// Painting pictures from per-pixel colour functions, in linear 0..1 floats.

#include "tools/bmpgen/bmpwriter.h"

#include <functional>
#include <initializer_list>

struct Colour {
    float r = 0;
    float g = 0;
    float b = 0;
};

inline Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Colour operator*(Colour a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}
inline Colour operator*(Colour a, Colour b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}

// a where t = 0, b where t = 1.
inline Colour mix(Colour a, Colour b, float t) {
    return a * (1 - t) + b * t;
}

// Colour to bytes, clamped to 0..255 and rounded.
Rgb8 tobytes(Colour c);

// A picture of width x height whose pixel (x, y), y counted from the top row, is
// shade(x + 0.5, y + 0.5).
RgbImage paintrgb(int width, int height, const std::function<Colour(float x, float y)>& shade);

// One stop of a colour ramp: the colour at position at in [0, 1].
struct RampStop {
    float at = 0;
    Colour colour;
};

// entries colours sampled evenly from the piecewise linear ramp through stops (sorted by at).
std::vector<Rgb8> palettefromramp(int entries, std::initializer_list<RampStop> stops);

// A palettised picture whose pixel (x, y) takes the palette entry nearest to level(x + 0.5,
// y + 0.5) * (palette size - 1), level clamped to [0, 1].
IndexedImage paintindexed(int width, int height, std::vector<Rgb8> palette,
                          const std::function<float(float x, float y)>& level);

// Brightness factor of a height field lit from the upper left: 1 on flat ground, above 1 on
// slopes facing the light, below 1 on slopes facing away. strength scales the slope.
float relieflight(const std::function<float(float x, float y)>& height, float x, float y,
                  float strength);
