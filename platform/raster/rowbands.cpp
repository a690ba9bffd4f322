/*
 * Cuts a row job into bands by estimated cost: runrows gets a count from rowbandcount, which
 * applies planbands, then calls the work directly or passes runband to the supplied runner to turn
 * each band index into rows.
 */
#include "platform/raster/rowbands.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace raster {

namespace {

struct Banded {
    const RowWork* work;
    int count;
};

void runband(const void* context, int k) {
    const Banded& b = *static_cast<const Banded*>(context);
    const RowWork& w = *b.work;
    const int64_t rows = int64_t(w.bottom) - w.top;
    // Band k ends where band k + 1 starts, so no row is skipped or repeated: 10 rows in 3 bands
    // give 3, 3 and 4.
    w.rows(w.context, int(w.top + rows * k / b.count), int(w.top + rows * (k + 1) / b.count));
}

} // namespace

BandPlan planbands(double work, double workPerThread, int rows, int threads, BandShape shape) {
    if (threads < 2 || !(work > 0)) return {};
    const double wanted = workPerThread > 0 ? std::floor(work / workPerThread) : double(threads);
    // Capped while still a double, since a huge estimate would not fit an int.
    const int useful = int(std::min(wanted, double(threads)));
    const int bands = std::clamp(rows / std::max(shape.minRows, 1), 1,
                                 std::max(useful, 1) * std::max(shape.bandsPerThread, 1));
    if (useful < 2 || bands < 2) return {};
    return {std::min(useful, bands), bands};
}

int rowbandcount(const Bands& bands, const RowWork& work) {
    if (!bands.run) return 1;
    const int64_t rows = std::max<int64_t>(int64_t(work.bottom) - work.top, 0);
    const double pixels = double(rows) * double(std::max<int64_t>(work.width, 0));
    return planbands(pixels * kRowPixelCost, kWorkPerThread, int(std::min<int64_t>(rows, INT_MAX)),
                     bands.threads, {})
        .bands;
}

void runrows(const Bands& bands, const RowWork& work) {
    if (work.bottom <= work.top) return;
    const int count = rowbandcount(bands, work);
    if (count == 1) return work.rows(work.context, work.top, work.bottom);
    // Can live on the stack because run returns only after every band has finished.
    const Banded banded{&work, count};
    bands.run(bands.runner, runband, &banded, count);
}

} // namespace raster
