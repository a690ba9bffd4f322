// XRGB pictures as the page's canvas takes them: RGBA bytes, opaque; and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace host {

// One row: each pixel's bytes (B, G, R, X in memory) reordered to R, G, B with 0xFF for alpha.
inline void rowtorgba(const uint32_t* row, int width, uint8_t* out) {
    int x = 0;
#ifdef __wasm_simd128__
    const v128_t opaque = wasm_i32x4_splat(int32_t(0xFF000000u));
    for (; x + 4 <= width; x += 4, out += 16) {
        const v128_t xrgb = wasm_v128_load(row + x);
        const v128_t rgbx =
            wasm_i8x16_shuffle(xrgb, xrgb, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        wasm_v128_store(out, wasm_v128_or(rgbx, opaque));
    }
#endif
    for (; x < width; ++x, out += 4) {
        out[0] = uint8_t(row[x] >> 16);
        out[1] = uint8_t(row[x] >> 8);
        out[2] = uint8_t(row[x]);
        out[3] = 0xFF;
    }
}

inline void torgba(const uint32_t* xrgb, int width, int height, int pitchInPixels,
                   std::vector<uint8_t>& rgba) {
    rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        rowtorgba(xrgb + size_t(y) * size_t(pitchInPixels), width,
                  rgba.data() + size_t(y) * size_t(width) * 4);
}

inline void toxrgb(const std::vector<uint8_t>& rgba, std::vector<uint32_t>& xrgb) {
    xrgb.resize(rgba.size() / 4);
    for (size_t i = 0; i < xrgb.size(); ++i)
        xrgb[i] = uint32_t(rgba[4 * i]) << 16 | uint32_t(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
}

} // namespace host
