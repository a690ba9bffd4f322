#include "bench/bandclock.h"

#include "platform/direct3d/bands.h"
#include "platform/raster/rowbands.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::thread::id> markedThread{};
double bandedMs = 0; // written by the marked thread only
std::atomic<int64_t> jobs{0};
thread_local int depth = 0; // a row-band run calls the pool's run inside it

// Times work() when it is an outermost banded call on the marked thread.
template <typename Work> void timed(bool banded, Work work) {
    if (!banded || depth > 0 || std::this_thread::get_id() != markedThread.load()) {
        ++depth;
        work();
        --depth;
        return;
    }
    ++depth;
    const Clock::time_point start = Clock::now();
    work();
    bandedMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    jobs.fetch_add(1, std::memory_order_relaxed);
    --depth;
}

} // namespace

void markcallingthread() {
    markedThread.store(std::this_thread::get_id());
}

double bandedms() {
    return bandedMs;
}

int64_t bandedjobs() {
    return jobs.load(std::memory_order_relaxed);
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

extern "C" void __wrap__ZN3d3d8BandPool3runERKNS_7BandJobE(d3d::BandPool* pool,
                                                           const d3d::BandJob& job) {
    bench::timed(job.count > 1 && pool->threads() > 1, [&] { realpoolrun(pool, job); });
}

extern "C" void __wrap__ZN6raster7runrowsERKNS_5BandsERKNS_7RowWorkE(const raster::Bands& bands,
                                                                     const raster::RowWork& work) {
    bench::timed(raster::rowbandcount(bands, work) > 1, [&] { realrunrows(bands, work); });
}
