// Triangle rasterization: the rows of a triangle that setuptriangle has prepared, walked and
// shaded span by span. A triangle set up once can be drawn in any number of row ranges, on
// any threads, each giving the pixels (and values) the whole triangle gives in its rows.
#pragma once

#include "platform/raster/fragment.h"
#include "platform/raster/setup.h"

namespace raster {

// Draws the rows of [top, bottom) that the triangle covers, s set up for p by setuptriangle
// (p's clip rectangle bounds the columns and, through the setup, the rows).
void drawtrianglerows(const Pipeline& p, const TriangleSetup& s, int top, int bottom);

} // namespace raster
