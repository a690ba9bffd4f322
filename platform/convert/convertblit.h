// The layer's one pixel copy between buffers: format conversion and nearest-neighbour
// stretching, used by DirectDraw's Blt and Flip presentation and by GDI's BitBlt and StretchBlt.
#pragma once

#include "platform/raster/raster.h"
#include "platform/raster/rowbands.h"
#include "platform/win32/types.h"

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

} // namespace convert
