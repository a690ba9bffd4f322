// XRGB pictures as the page's canvas takes them: RGBA bytes, opaque.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

inline void torgba(const uint32_t* xrgb, int width, int height, int pitchInPixels,
                   std::vector<uint8_t>& rgba) {
    rgba.resize(size_t(width) * size_t(height) * 4);
    uint8_t* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = xrgb + size_t(y) * size_t(pitchInPixels);
        for (int x = 0; x < width; ++x, out += 4) {
            out[0] = uint8_t(row[x] >> 16);
            out[1] = uint8_t(row[x] >> 8);
            out[2] = uint8_t(row[x]);
            out[3] = 0xFF;
        }
    }
}

} // namespace host
