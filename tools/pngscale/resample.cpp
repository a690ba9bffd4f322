/*
 * Scales pictures with a triangle filter applied separately along each axis, and works out crops
 * and heights that keep proportions. resample asks axistaps for the weights of each target column
 * and row, then runs filtered across the rows and down the columns. Colours stay as doubles
 * between the two passes and are rounded once, in pack.
 */
#include "tools/pngscale/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

// The source pixels one target pixel reads along an axis, and their weights (summing to 1).
struct Taps {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Taps> axistaps(int sourceSize, int targetSize) {
    double scale = double(sourceSize) / targetSize;
    double radius = std::max(1.0, scale);
    std::vector<Taps> axis(static_cast<size_t>(targetSize));
    for (int i = 0; i < targetSize; ++i) {
        // The half-pixel shifts line up pixel centres rather than edges, which keeps the result
        // from drifting sideways.
        double centre = (i + 0.5) * scale - 0.5;
        // The +1 here and the -1 below leave out pixels exactly one radius away, whose weight
        // would be zero.
        int first = std::max(0, int(std::floor(centre - radius)) + 1);
        int last = std::min(sourceSize - 1, int(std::ceil(centre + radius)) - 1);
        Taps& taps = axis[static_cast<size_t>(i)];
        taps.first = first;
        double total = 0;
        for (int s = first; s <= last; ++s) {
            double weight = std::max(0.0, 1.0 - std::abs(s - centre) / radius);
            taps.weights.push_back(weight);
            total += weight;
        }
        if (total <= 0) { // a target pixel beyond every source centre takes the nearest one
            taps.first = std::clamp(int(std::lround(centre)), 0, sourceSize - 1);
            taps.weights.assign(1, 1.0);
            total = 1;
        }
        // Near the borders part of the triangle is cut off; dividing by the total keeps edge
        // pixels from darkening.
        for (double& weight : taps.weights)
            weight /= total;
    }
    return axis;
}

using Colour = std::array<double, 3>;

Colour unpack(uint32_t pixel) {
    return {double(pixel >> 16 & 0xFF), double(pixel >> 8 & 0xFF), double(pixel & 0xFF)};
}

uint32_t pack(const Colour& colour) {
    uint32_t pixel = 0;
    for (double channel : colour)
        pixel = pixel << 8 | static_cast<uint32_t>(std::clamp(std::lround(channel), 0L, 255L));
    return pixel;
}

// One pass along rows (step 1) or columns (step = row length) of a planar colour buffer.
Colour filtered(const std::vector<Colour>& source, size_t start, size_t step, const Taps& taps) {
    Colour sum{};
    for (size_t k = 0; k < taps.weights.size(); ++k) {
        const Colour& c = source[start + (static_cast<size_t>(taps.first) + k) * step];
        for (size_t ch = 0; ch < 3; ++ch)
            sum[ch] += taps.weights[k] * c[ch];
    }
    return sum;
}

} // namespace

Image cropcentre(const Image& image, int aspectWidth, int aspectHeight) {
    // Keep the full width when the image is taller than the aspect, else the full height.
    long long wide = static_cast<long long>(image.width) * aspectHeight;
    // Cross-multiplying compares the two aspects without division, and long long keeps the
    // products from overflowing int. A 1920 x 1080 image cropped to 1:1 gives 1920 > 1080, so
    // width becomes 1080 and left 420.
    long long tall = static_cast<long long>(image.height) * aspectWidth;
    int width = image.width, height = image.height;
    if (wide > tall)
        width = std::max(1, int(std::lround(double(image.height) * aspectWidth / aspectHeight)));
    else
        height = std::max(1, int(std::lround(double(image.width) * aspectHeight / aspectWidth)));
    int left = (image.width - width) / 2, top = (image.height - height) / 2;
    Image part{width, height, {}};
    part.xrgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = top; y < top + height; ++y) {
        auto row = image.xrgb.begin() + static_cast<ptrdiff_t>(y) * image.width + left;
        part.xrgb.insert(part.xrgb.end(), row, row + width);
    }
    return part;
}

Image resample(const Image& image, int width, int height) {
    std::vector<Taps> across = axistaps(image.width, width);
    std::vector<Taps> down = axistaps(image.height, height);
    std::vector<Colour> source(image.xrgb.size());
    std::transform(image.xrgb.begin(), image.xrgb.end(), source.begin(), unpack);

    auto sourceWidth = static_cast<size_t>(image.width);
    auto targetWidth = static_cast<size_t>(width);
    // Already at the target width but still at the source height, so the second pass steps by
    // targetWidth.
    std::vector<Colour> rows(static_cast<size_t>(image.height) * targetWidth);
    for (size_t y = 0; y < static_cast<size_t>(image.height); ++y)
        for (size_t x = 0; x < targetWidth; ++x)
            rows[y * targetWidth + x] = filtered(source, y * sourceWidth, 1, across[x]);

    Image result{width, height, std::vector<uint32_t>(targetWidth * static_cast<size_t>(height))};
    for (size_t y = 0; y < static_cast<size_t>(height); ++y)
        for (size_t x = 0; x < targetWidth; ++x)
            result.xrgb[y * targetWidth + x] = pack(filtered(rows, x, targetWidth, down[y]));
    return result;
}

// The width must be nonzero. Very flat images still get one row: 1000 x 1 at width 100 rounds to 0
// and is raised to 1.
int heightforwidth(const Image& image, int width) {
    return std::max(1, int(std::lround(double(width) * image.height / image.width)));
}
