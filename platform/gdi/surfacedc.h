// Device contexts over a DirectDraw surface's memory: what IDirectDrawSurface4::GetDC and
// ReleaseDC hand out and take back. Only the layer itself uses this.
#pragma once

#include "platform/raster/raster.h"
#include "platform/win32/types.h"

namespace gdi {

// A device context that BitBlt and StretchBlt draw into: buffer's memory, which must stay valid
// until deletesurfacedc.
HDC createsurfacedc(const raster::PixelBuffer& buffer);
// Ends a device context made by createsurfacedc; false when dc is not one.
bool deletesurfacedc(HDC dc);

} // namespace gdi
