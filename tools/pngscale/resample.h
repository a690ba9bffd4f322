// Pictures cropped and resampled, for the icons and the gallery made from captured pictures.
#pragma once

#include <cstdint>
#include <vector>

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> xrgb; // 0x00RRGGBB, top row first
};

// The largest centred part of the image with the aspect aspectWidth : aspectHeight (both > 0).
Image cropcentre(const Image& image, int aspectWidth, int aspectHeight);

// The image resampled to width x height (both > 0) with a tent filter as wide as one source
// pixel or one target pixel, whichever is wider: a weighted area average when shrinking,
// bilinear when growing. Pixel centres sit at half-integer positions on both grids.
Image resample(const Image& image, int width, int height);

// The height that keeps the image's aspect at the given width (at least 1).
int heightforwidth(const Image& image, int width);
