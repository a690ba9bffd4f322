/*
 * Splits a range of rows into contiguous bands for a caller-supplied runner, or does the work
 * directly when it is too small to share.
 */
#include "platform/raster/rowbands.h"

#include <algorithm>

namespace raster {

namespace {

struct Banded {
    // Points to the caller's work, and the struct itself lives on the stack of runrows, so
    // bands.run must finish every band before returning.
    const RowWork* work;
    int count;
};

void runband(const void* context, int k) {
    const Banded& b = *static_cast<const Banded*>(context);
    const RowWork& w = *b.work;
    const int64_t rows = int64_t(w.bottom) - w.top;
    // Multiplying before dividing makes neighbouring bands meet exactly: 10 rows in 3 bands give
    // 0-3, 3-6 and 6-10.
    w.rows(w.context, int(w.top + rows * k / b.count), int(w.top + rows * (k + 1) / b.count));
}

} // namespace

int rowbandcount(const Bands& bands, const RowWork& work) {
    const int64_t rows = std::max<int64_t>(int64_t(work.bottom) - work.top, 0);
    const int64_t pixels = rows * std::max<int64_t>(work.width, 0);
    if (!bands.run || bands.threads < 2 || pixels < 2 * kPixelsPerBand) return 1;
    // Limiting by rows leaves no band empty.
    return int(std::min({int64_t(bands.threads), rows, pixels / kPixelsPerBand}));
}

void runrows(const Bands& bands, const RowWork& work) {
    if (work.bottom <= work.top) return;
    const int count = rowbandcount(bands, work);
    if (count == 1) return work.rows(work.context, work.top, work.bottom);
    const Banded banded{&work, count};
    bands.run(bands.runner, runband, &banded, count);
}

} // namespace raster
