// The records behind GDI handles: bitmaps (decoded .bmp files) and device contexts (memory DCs
// holding a bitmap, or DCs over a surface). Handles are numbers looked up in one table, so a
// stale or made-up handle is found missing instead of being dereferenced.
#pragma once

#include "platform/raster/raster.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gdi {

struct Bitmap {
    int width = 0, height = 0;
    int bitsPerPixel = 0; // as in the file
    // P8 (one index a byte) for files of 8 bits or fewer, else XRGB8888; rows top-down.
    raster::Format format = raster::Format::Unknown;
    std::vector<uint8_t> pixels;
    int pitch = 0;
    std::vector<uint32_t> colorTable; // the file's colour table, 0x00RRGGBB
    uint32_t palette[256] = {};       // colorTable as 0xAARRGGBB, black past its end
    bool stock = false;               // the default bitmap of a new memory DC; never deleted
    int selections = 0;               // how many DCs hold it selected
};

struct DeviceContext {
    bool onSurface = false;
    raster::PixelBuffer surface; // onSurface: the memory drawn into
    HGDIOBJ selected = nullptr;  // memory DC: its bitmap
};

HGDIOBJ addbitmap(std::unique_ptr<Bitmap> bitmap);
Bitmap* findbitmap(HGDIOBJ handle);
void removebitmap(HGDIOBJ handle);

HDC adddc(std::unique_ptr<DeviceContext> dc);
DeviceContext* finddc(HDC handle);
void removedc(HDC handle);

// The 1 x 1 monochrome bitmap a new memory DC holds.
HGDIOBJ stockbitmap();

// Sets the bitmap's colour table (0x00RRGGBB, at most 256 entries kept) and the palette made
// from it.
void setcolortable(Bitmap& bitmap, std::vector<uint32_t> table);

// A bitmap's pixels as a raster buffer (P8 with its palette, or XRGB8888).
raster::PixelBuffer bitmapbuffer(Bitmap& bitmap);
// The bitmap selected into a memory DC, or null.
Bitmap* selectedbitmap(HDC dc);

} // namespace gdi
