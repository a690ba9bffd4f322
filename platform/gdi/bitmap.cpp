// Bitmaps: a .bmp file loaded as a DIB section, its BITMAP record and colour table, deletion.
#include "platform/codecs/bmpfile.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace gdi {

namespace {

// The image is used up: its index and colour vectors are moved out, so the caller must not read
// them afterwards. Indexed pictures take one byte a pixel whatever the file's depth, which is why
// pitch equals width there.
std::unique_ptr<Bitmap> makebitmap(host::BmpImage& image) {
    auto b = std::make_unique<Bitmap>();
    b->width = image.width;
    b->height = image.height;
    b->bitsPerPixel = image.bitsPerPixel;
    if (image.indexed) {
        b->format = raster::Format::P8;
        b->pitch = image.width;
        b->pixels = std::move(image.indices);
        // Going through setcolortable keeps the palette that drawing uses in step with the table.
        setcolortable(*b, std::move(image.colorTable));
    } else {
        b->format = raster::Format::XRGB8888;
        b->pitch = image.width * 4;
        b->pixels.resize(image.pixels.size() * 4);
        std::memcpy(b->pixels.data(), image.pixels.data(), b->pixels.size());
    }
    return b;
}

} // namespace

} // namespace gdi

HANDLE LoadImageA(HINSTANCE, const char* name, UINT type, int cx, int cy, UINT flags) {
    // Only unscaled loading from a file is served; a requested size or another image type gives
    // null.
    if (!name || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || cx != 0 || cy != 0)
        return nullptr;
    host::BmpImage image;
    std::string error;
    if (!host::loadbmpfile(name, image, error)) {
        std::fprintf(stderr, "LoadImageA: %s\n", error.c_str());
        return nullptr;
    }
    return gdi::addbitmap(gdi::makebitmap(image));
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
    const gdi::Bitmap* b = gdi::findbitmap(object);
    if (!b) return 0;
    // A null out asks for the size needed, 24 bytes.
    if (!out) return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) return 0;
    // Rows are padded to 32 bits; computed in 64 bits, since width x depth can pass 2^31.
    const int64_t widthBytes = (int64_t{b->width} * b->bitsPerPixel + 31) / 32 * 4;
    // The row size follows the file's depth, not the stored pitch: 10 pixels at 24 bits are 240
    // bits, giving 32 bytes. A result too big for the LONG field fails instead of being cut.
    if (widthBytes > std::numeric_limits<LONG>::max()) return 0;
    BITMAP record{};
    record.bmType = 0;
    record.bmWidth = b->width;
    record.bmHeight = b->height;
    record.bmWidthBytes = static_cast<LONG>(widthBytes);
    record.bmPlanes = 1;
    record.bmBitsPixel = WORD(b->bitsPerPixel);
    std::memcpy(out, &record, sizeof record);
    return int(sizeof record);
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* entries) {
    const gdi::Bitmap* b = gdi::selectedbitmap(dc);
    if (!b || !entries || start >= b->colorTable.size()) return 0;
    // The check of start above keeps this subtraction from wrapping. With 16 entries, start 10 and
    // count 256, 6 are copied.
    const UINT copied = std::min<UINT>(count, UINT(b->colorTable.size()) - start);
    for (UINT i = 0; i < copied; ++i) {
        const uint32_t c = b->colorTable[start + i];
        // 0x00112233 becomes blue 0x33, green 0x22, red 0x11.
        entries[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
    }
    return copied;
}

BOOL DeleteObject(HGDIOBJ object) {
    gdi::Bitmap* b = gdi::findbitmap(object);
    if (!b) return FALSE;
    // Reports success, yet the stock bitmap stays.
    if (b->stock) return TRUE;
    if (b->selections > 0) return FALSE; // as GDI: a bitmap selected into a DC stays
    gdi::removebitmap(object);
    return TRUE;
}
