#include "bench/bandclock.h"

#include "platform/direct3d/bands.h"
#include "platform/raster/rowbands.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <thread>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::thread::id> markedThread{};
double bandedMs = 0;     // written by the marked thread only
int64_t bandThreads = 0; // the same
std::atomic<int64_t> jobs{0};
thread_local int depth = 0; // a row-band run calls the pool's run inside it

// Each thread that runs a band gets a bit, the first 64 to do so since the calling thread was
// marked (each program run marks it again: its pool's threads end with it).
std::atomic<int> nextSlot{0};
std::atomic<int> marking{0};
thread_local int slot = -1;
thread_local int slotMarking = -1;

uint64_t threadbit() {
    const int now = marking.load(std::memory_order_relaxed);
    if (slotMarking != now) {
        slot = nextSlot.fetch_add(1);
        slotMarking = now;
    }
    return slot < 64 ? uint64_t{1} << slot : 0;
}

// A job's work and context, with the bits of the threads that ran its bands.
template <typename Work> struct Watched {
    Work work;
    const void* context;
    mutable std::atomic<uint64_t> threads{0};
};

// Times work(watch) when it is an outermost banded call on the marked thread, which it is told
// by watch; work returns the bits of the threads that ran bands then (0 otherwise).
template <typename Work> void timed(bool banded, Work work) {
    const bool watch = banded && depth == 0 && std::this_thread::get_id() == markedThread.load();
    ++depth;
    const Clock::time_point start = Clock::now();
    const uint64_t threads = work(watch);
    if (watch) {
        bandedMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        bandThreads += std::popcount(threads);
        jobs.fetch_add(1, std::memory_order_relaxed);
    }
    --depth;
}

} // namespace

void markcallingthread() {
    markedThread.store(std::this_thread::get_id());
    nextSlot.store(0);
    marking.fetch_add(1);
}

double bandedms() {
    return bandedMs;
}

int64_t bandedjobs() {
    return jobs.load(std::memory_order_relaxed);
}

int64_t bandedthreads() {
    return bandThreads;
}

} // namespace bench

// The linker's --wrap names: the wrapped functions' mangled names behind __real_ and __wrap_.
// Weak, so that the benchmark still links if a wrapped function goes away; bandedjobs() then
// stays 0 and the benchmark says the serial time was not measured.
void realpoolrun(d3d::BandPool*,
                 const d3d::BandJob&) __asm__("__real__ZN3d3d8BandPool3runERKNS_7BandJobE")
    __attribute__((weak));
void realrunrows(const raster::Bands&, const raster::RowWork&) __asm__(
    "__real__ZN6raster7runrowsERKNS_5BandsERKNS_7RowWorkE") __attribute__((weak));

bool bench::bandclockwired() {
    return realpoolrun != nullptr && realrunrows != nullptr;
}

using PoolWork = void (*)(const void*, int);
using RowsWork = void (*)(const void*, int, int);

extern "C" void __wrap__ZN3d3d8BandPool3runERKNS_7BandJobE(d3d::BandPool* pool,
                                                           const d3d::BandJob& job) {
    bench::timed(job.count > 1 && pool->threads() > 1, [&](bool watch) -> uint64_t {
        if (!watch) {
            realpoolrun(pool, job);
            return 0;
        }
        const bench::Watched<PoolWork> watched{job.work, job.context};
        d3d::BandJob traced = job;
        traced.context = &watched;
        traced.work = [](const void* context, int band) {
            const auto& w = *static_cast<const bench::Watched<PoolWork>*>(context);
            w.threads.fetch_or(bench::threadbit(), std::memory_order_relaxed);
            w.work(w.context, band);
        };
        realpoolrun(pool, traced);
        return watched.threads.load();
    });
}

extern "C" void __wrap__ZN6raster7runrowsERKNS_5BandsERKNS_7RowWorkE(const raster::Bands& bands,
                                                                     const raster::RowWork& work) {
    bench::timed(raster::rowbandcount(bands, work) > 1, [&](bool watch) -> uint64_t {
        if (!watch) {
            realrunrows(bands, work);
            return 0;
        }
        const bench::Watched<RowsWork> watched{work.rows, work.context};
        raster::RowWork traced = work;
        traced.context = &watched;
        traced.rows = [](const void* context, int first, int end) {
            const auto& w = *static_cast<const bench::Watched<RowsWork>*>(context);
            w.threads.fetch_or(bench::threadbit(), std::memory_order_relaxed);
            w.work(w.context, first, end);
        };
        realrunrows(bands, traced);
        return watched.threads.load();
    });
}
