// How a draw or a scene is split into bands of rows: an estimate of its work from what its pixels
// cost, and the one band-count rule (raster::planbands) applied to it, so that a small frame
// stays on the calling thread or wakes only the few threads its work pays for.
#pragma once

#include "platform/direct3d/bands.h"
#include "platform/direct3d/pipeline.h"
#include "platform/raster/rowbands.h"

namespace d3d {

// Rows [top, bottom) of a target.
struct Rows {
    int top, bottom;
};

// Rows of band k of count over rows: nearly equal heights, in order, none overlapping.
Rows bandrows(Rows rows, int k, int count);

// The band of count over rows that holds row (rows.top <= row < rows.bottom): the k whose
// bandrows(rows, k, count) hold it.
int bandofrow(Rows rows, int count, int row);

// Draws and scenes: three bands a thread, so that a thread whose bands hold little of the
// picture takes another instead of idling, and not so thin (8 rows) that triangles are set up
// again in too many bands.
constexpr raster::BandShape kDrawBandShape{3, 8};

// The estimated time (nanoseconds on one thread) of a pixel drawn in state, measured by
// raster_bench: a shaded, depth-tested pixel costs about 1.5, a point-sampled texture adds about
// 1.3, a bilinear one 1.9, blending 0.3.
double pixelcost(const PipelineState& state);

// The estimated time of a cleared pixel: a fill of each buffer written.
double clearpixelcost(bool color, bool depth);

// The plan for work of that estimate over rows, on the pool's threads that can be used now (a
// null pool: the caller alone); workPerThread as in raster::planbands.
raster::BandPlan planrows(BandPool* pool, double work, double workPerThread, Rows rows);

} // namespace d3d
