/*
 * Fills rectangles of a colour or depth buffer with one value. Both entry points clip the
 * rectangle to the buffer first, so the row loops need no bounds checks of their own, and a null
 * buffer or an empty rectangle leaves memory untouched. The value is then written row by row at
 * the buffer's pixel width.
 */
#include "platform/raster/depth.h"
#include "platform/raster/raster.h"

#include <algorithm>
#include <cstddef>

namespace raster {

namespace {

struct Rect {
    int left, top, right, bottom;
};

// The rectangle limited to [0, width) x [0, height); false when nothing is left.
bool cliprect(int left, int top, int right, int bottom, int width, int height, Rect& r) {
    // Inverted input comes out empty too: left 5, right 3 fails the test below. With width 4,
    // -2..9 becomes 0..4.
    r = {std::max(left, 0), std::max(top, 0), std::min(right, width), std::min(bottom, height)};
    return r.left < r.right && r.top < r.bottom;
}

template <class T> void fillrows(uint8_t* data, int pitch, const Rect& r, T value) {
    for (int y = r.top; y < r.bottom; ++y) {
        // pitch counts bytes but left counts pixels, so the row offset is added before the cast
        // and left after it.
        T* row = reinterpret_cast<T*>(data + ptrdiff_t(y) * pitch) + r.left;
        std::fill(row, row + (r.right - r.left), value);
    }
}

} // namespace

void fillrect(const PixelBuffer& buffer, int left, int top, int right, int bottom, uint32_t raw) {
    Rect r;
    const int bytes = bytesperpixel(buffer.format);
    if (!buffer.pixels || bytes == 0) return;
    if (!cliprect(left, top, right, bottom, buffer.width, buffer.height, r)) return;
    switch (bytes) {
    case 1:
        return fillrows(buffer.pixels, buffer.pitch, r, uint8_t(raw));
    case 2:
        return fillrows(buffer.pixels, buffer.pitch, r, uint16_t(raw));
    case 4:
        return fillrows(buffer.pixels, buffer.pitch, r, raw);
    default:
        // Three-byte pixels have no integer type for std::fill to write, so each is stored
        // bytewise.
        for (int y = r.top; y < r.bottom; ++y) {
            uint8_t* row = buffer.pixels + ptrdiff_t(y) * buffer.pitch;
            for (int x = r.left; x < r.right; ++x)
                detail::storebytes(row + ptrdiff_t(x) * 3, 3, raw);
        }
    }
}

void filldepth(const DepthBuffer& buffer, int left, int top, int right, int bottom, float z) {
    Rect r;
    if (!buffer.data) return;
    if (!cliprect(left, top, right, bottom, buffer.width, buffer.height, r)) return;
    const uint32_t value = depthvalue(z, buffer.bits);
    if (depthis16(buffer.bits)) return fillrows(buffer.data, buffer.pitch, r, uint16_t(value));
    fillrows(buffer.data, buffer.pitch, r, value);
}

} // namespace raster
