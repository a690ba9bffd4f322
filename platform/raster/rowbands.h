// Splitting row-by-row work (fills, copies) into horizontal bands that run on several threads.
// The threads belong to whoever hands the bands in (the 3D device's pool); this library only
// cuts the rows.
#pragma once

#include <cstdint>

namespace raster {

// A way to run bands: run(runner, work, context, count) calls work(context, k) for each k in
// [0, count), perhaps on several threads and in no fixed order, and returns when every call has
// returned (their writes then visible to the caller). A null run, or threads below 2, means the
// caller's thread alone.
struct Bands {
    void (*run)(void* runner, void (*work)(const void* context, int band), const void* context,
                int count) = nullptr;
    void* runner = nullptr;
    int threads = 1;
};

// Work on the rows [top, bottom) of a rectangle: rows(context, first, end) handles [first, end).
struct RowWork {
    void (*rows)(const void* context, int first, int end) = nullptr;
    const void* context = nullptr;
    int top = 0, bottom = 0;
    int64_t width = 0; // pixels per row, which decides whether bands pay
};

// Below this many pixels a band costs more to hand to another thread than to do at once.
constexpr int64_t kPixelsPerBand = 32768;

// The bands work is cut into: 1 when it is too small to pay for waking threads, else at most
// one per thread with at least kPixelsPerBand pixels in each.
int rowbandcount(const Bands&, const RowWork&);

// Runs work over its rows, in rowbandcount bands of nearly equal height; the rows any one call
// handles never overlap another's.
void runrows(const Bands&, const RowWork& work);

} // namespace raster
