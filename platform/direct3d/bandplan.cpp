/*
 * Estimates what pixels cost to draw or clear, and divides rows into bands. The costs feed the
 * work figure a caller passes to planrows, which settles the number of bands. The two band
 * functions then convert between band number and rows, and must keep the same rounding.
 */
#include "platform/direct3d/bandplan.h"

namespace d3d {

namespace {

constexpr double kShadedPixelCost = 1.5;
constexpr double kPointSampleCost = 1.3;
constexpr double kBilinearCost = 1.9;
constexpr double kBlendCost = 0.3;
constexpr double kFillPixelCost = 0.15; // one buffer of a clear

} // namespace

Rows bandrows(Rows rows, int k, int count) {
    const int64_t n = rows.bottom - rows.top;
    return {rows.top + int(n * k / count), rows.top + int(n * (k + 1) / count)};
}

int bandofrow(Rows rows, int count, int row) {
    // Band k starts at floor(n * k / count): the last band starting at or before the row.
    const int64_t n = rows.bottom - rows.top, r = row - rows.top;
    // Inverts bandrows without a search. Ten rows in three bands start at 0, 3 and 6: row 5 gives
    // (6*3-1)/10 = 1 and row 6 gives (7*3-1)/10 = 2. Rows must not be empty.
    return int(((r + 1) * count - 1) / n);
}

double pixelcost(const PipelineState& s) {
    const raster::State& r = s.raster;
    double cost = kShadedPixelCost;
    if (r.texture) {
        const bool bilinear =
            r.magFilter == raster::Filter::Linear || r.minFilter == raster::Filter::Linear;
        cost += bilinear ? kBilinearCost : kPointSampleCost;
    }
    if (r.blend) cost += kBlendCost;
    return cost;
}

double clearpixelcost(bool color, bool depth) {
    return kFillPixelCost * ((color ? 1 : 0) + (depth ? 1 : 0));
}

raster::BandPlan planrows(BandPool* pool, double work, double workPerThread, Rows rows) {
    if (!pool || pool->threads() < 2) return {};
    return raster::planbands(work, workPerThread, rows.bottom - rows.top, pool->bandthreads(),
                             kDrawBandShape);
}

} // namespace d3d
