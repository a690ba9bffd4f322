// The layer's one pixel copy between buffers: format conversion and nearest-neighbour
// stretching, used by DirectDraw's Blt and Flip presentation and by GDI's BitBlt and StretchBlt.
#pragma once

#include "platform/raster/raster.h"
#include "platform/raster/rowbands.h"
#include "platform/win32/types.h"

#include <vector>

namespace convert {

// Copies the source rectangle of src onto the destination rectangle of dest (right and bottom
// exclusive, either may reach outside its buffer), converting between formats: P8 to a colour
// format through src's palette, a colour format to P8 by the nearest entry of dest's palette
// (index 0 without one), P8 to P8 and equal formats copy raw values. Each destination pixel takes
// the source pixel under its centre: source x = left + floor((dx + 0.5) * sourceWidth /
// destWidth). Destination pixels outside dest, or whose source pixel lies outside src, are left
// as they are. Returns false, copying nothing, when either format is Unknown. Large copies run in
// bands of rows on bands' threads; the pixels are the same either way.
bool convertblit(const raster::PixelBuffer& dest, const RECT& destRect,
                 const raster::PixelBuffer& src, const RECT& srcRect,
                 const raster::Bands& bands = {});

// Converts n pixels of one row. xmap gives each destination pixel's source column; null means
// the source columns follow one another from src.
using RowConverter = void (*)(const uint8_t* src, const int* xmap, int n, uint8_t* dst,
                              const uint32_t* srcPalette, const uint32_t* dstPalette);

// The destination span along one axis that maps into the source, and each position's source
// coordinate: destination [first, first + map.size()).
struct AxisMap {
    int first = 0;
    std::vector<int> map;
};

// One copy of convertblit, worked out ahead so that it can be done later, perhaps piece by piece
// as the source's rows become ready.
struct PlannedCopy {
    raster::PixelBuffer dest, src;
    RowConverter convert = nullptr; // for the two formats
    AxisMap columns, rows;
    bool consecutive = false; // the source columns follow one another
};

// Works out the copy convertblit would make, copying nothing; false when either format is
// Unknown or a buffer has no memory.
bool plancopy(const raster::PixelBuffer& dest, const RECT& destRect, const raster::PixelBuffer& src,
              const RECT& srcRect, PlannedCopy& copy);
// Whether the copy writes no pixel, or every pixel of its destination.
bool isempty(const PlannedCopy& copy);
bool coverswhole(const PlannedCopy& copy);
// The copy as work over the source rows it reads: rows(context, top, bottom) writes the
// destination rows taken from source rows [top, bottom); no rows when the copy is empty. The
// copy must outlive the work.
raster::RowWork sourcerows(const PlannedCopy& copy);
// Does the whole copy, in bands of destination rows on bands' threads.
void copyall(const PlannedCopy& copy, const raster::Bands& bands = {});

} // namespace convert
