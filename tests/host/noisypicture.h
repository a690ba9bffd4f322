// A picture in which neighbouring pixels all differ, so a pixel taken from a neighbour shows.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<uint32_t> noisypicture(int width, int height, int pitch) {
    std::vector<uint32_t> pixels(size_t(pitch) * size_t(height), 0xFFFFFFFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(pitch) + size_t(x)] =
                (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) & 0xFFFFFF;
    return pixels;
}
