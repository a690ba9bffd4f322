// DDPIXELFORMAT records and the raster formats they stand for.
#pragma once

#include "platform/directdraw/ddraw.h"
#include "platform/raster/raster.h"

namespace ddraw {

// The DDPIXELFORMAT (size 32, flags, bit count, masks) of a colour format.
DDPIXELFORMAT describeformat(raster::Format format);
// The colour format a display mode of bits per pixel uses: 16 RGB565, 24 RGB888, 32 XRGB8888;
// Unknown for any other depth.
raster::Format modeformat(int bits);
// The colour format a DDPIXELFORMAT describes; Unknown when it is not one of ours.
raster::Format formatof(const DDPIXELFORMAT& format);
// The z-buffer depth a DDPIXELFORMAT asks for (16, 24 or 32), or 0 when it is no z format of ours.
int zdepthof(const DDPIXELFORMAT& format);
// The DDPIXELFORMAT of a plain z-buffer of bits depth.
DDPIXELFORMAT describezformat(int bits);

} // namespace ddraw
