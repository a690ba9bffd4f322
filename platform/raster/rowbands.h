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

// How many threads a job uses and how many bands it is cut into.
struct BandPlan {
    int threads = 1; // the caller included; 1: the caller alone
    int bands = 1;
};

// How the bands of a kind of job are cut: bandsPerThread bands for each thread (more than one
// lets a thread whose bands hold little work take another), each at least minRows rows high.
struct BandShape {
    int bandsPerThread = 1;
    int minRows = 1;
};

// A thread that gets less than this estimate of one thread's work (nanoseconds) costs more to
// wake and wait for than it saves. A job after a pause finds its workers asleep: waking one
// and handing it a band took 40-100 us of the job's time on a shared 15-core machine
// (pipeline_bench's BM_QuadDrawAfterGap), so a second thread pays from about 100 us of work.
constexpr double kWorkPerThread = 50000;

// The estimated cost of a pixel of row work (a fill, copy or conversion), in nanoseconds: a
// thread for each 166,000 pixels or so, so that a 640 x 480 window's present stays on the
// caller.
constexpr double kRowPixelCost = 0.3;

// The one rule for splitting work of an estimated cost (nanoseconds on one thread) over rows:
// a thread for each workPerThread of it (all of them when workPerThread is 0), at most
// threads, and bands shaped by shape; work too small for two threads, or rows too few for two
// bands, stays on the caller in one band.
BandPlan planbands(double work, double workPerThread, int rows, int threads, BandShape shape);

// The bands row work is cut into: one per thread, a thread for each kWorkPerThread of its
// pixels at kRowPixelCost (planbands).
int rowbandcount(const Bands&, const RowWork&);

// Runs work over its rows, in rowbandcount bands of nearly equal height; the rows any one call
// handles never overlap another's.
void runrows(const Bands&, const RowWork& work);

} // namespace raster
