#include "platform/direct3d/bands.h"

#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>

namespace d3d {

namespace {

// How long the caller watches for the last band before it sleeps, and the shortest watch of a
// worker for the next job.
constexpr std::chrono::microseconds kWatchBeforeSleep{50};

// Workers watch for the next job only while jobs come less than kLongestGap apart (notejob): an
// unpaced program's frames, whose calling thread works a few tens to hundreds of microseconds
// between its jobs. Waking a sleeping worker took 40-50 us on a shared 15-core machine, and the
// wakes spread as a tree, so the last of 14 workers started some 200 us into the job; a program
// paced to the display, milliseconds between its jobs, never watches.
constexpr std::chrono::microseconds kLongestGap{500}, kLongestWatch{2000};

// Polls ready (with a pause between polls) until it holds or the watch has passed.
template <class Ready>
bool watch(Ready&& ready, std::chrono::steady_clock::duration length = kWatchBeforeSleep) {
    const auto until = std::chrono::steady_clock::now() + length;
    for (int polls = 1;; ++polls) {
        if (ready()) return true;
        _mm_pause();
        if (polls % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
    }
}

// Every band of job on the calling thread.
void runalone(const BandJob& job) {
    for (int k = 0; k < job.count; ++k)
        job.work(job.context, k);
}

// How often the caller looks at the machine's load again, and at its own busy share: the
// latter often enough that a program paced to the display, spread at first, gathers after a
// few frames, and seldom enough that a look spans more than one frame.
constexpr std::chrono::milliseconds kLoadSampleEvery{100}, kBusyLookEvery{25};

// Whether the look kept in last (steady clock ticks) is due at now and this thread takes it;
// one caller looks, the others meanwhile take the last look's answer.
bool winslook(std::atomic<int64_t>& last, int64_t now, std::chrono::milliseconds every) {
    int64_t looked = last.load(std::memory_order_acquire);
    return now - looked >= std::chrono::steady_clock::duration(every).count() &&
           last.compare_exchange_strong(looked, now, std::memory_order_acq_rel);
}

// /proc/loadavg's text, "" when it cannot be read.
std::string loadavgtext() {
    char text[128] = {};
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 ? std::string(text, size_t(n)) : "";
}

int64_t ticksnow() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// The calling thread's CPU time in steady clock ticks, -1 when it cannot be read.
int64_t threadcputicks() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return -1;
    const std::chrono::nanoseconds spent{int64_t(t.tv_sec) * 1000000000 + t.tv_nsec};
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(spent).count();
}

// The shares of wall time one thread would be busy below which jobs gather on the caller, and
// that the caller alone must reach for them to spread again.
constexpr double kGatherBelow = 0.5, kSpreadAbove = 0.75;

} // namespace

std::chrono::nanoseconds notejob(JobSpacing& s, std::chrono::nanoseconds gap,
                                 std::chrono::nanoseconds period) {
    // A frame may hold several jobs, a short gap between them and a longer one before the next
    // frame's first: the longest recent ones stand for the frame. Longer gaps count as
    // kLongestJobSpacing, so that a program that stops being paced watches again after some ten
    // jobs; a paced program's gaps keep the watching off.
    s.gap = std::max(std::min(gap, kLongestJobSpacing), s.gap - s.gap / 4);
    s.period = std::max(std::min(period, kLongestJobSpacing), s.period - s.period / 4);
    if (s.gap >= kLongestGap) return {};
    // Twice the period, so that a frame somewhat longer than the last is still caught.
    return std::clamp(2 * s.period, std::chrono::nanoseconds(kWatchBeforeSleep),
                      std::chrono::nanoseconds(kLongestWatch));
}

int sparehelpers(const char* loadavg, int cores, int ownWatching) {
    double minute, five, fifteen;
    int ready = 0, total = 0;
    if (std::sscanf(loadavg, "%lf %lf %lf %d/%d", &minute, &five, &fifteen, &ready, &total) != 5 ||
        ready < 1)
        return -1;
    const int others = ready - 1 - ownWatching; // without the caller and the pool's own
    return std::max(cores - 1 - others, 0);     // the caller takes a core of its own
}

int defaultbandthreads() {
#ifdef __EMSCRIPTEN__
    return 1; // the page build has no threads
#else
    // The cores this process may run on (taskset narrows them), not all the machine's.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0
                           ? CPU_COUNT(&cpus)
                           : int(std::thread::hardware_concurrency());
    return std::clamp(usable, 1, kMaxDefaultBandThreads);
#endif
}

BandPool::BandPool(int threads, Follow follow) : threads_(std::max(threads, 1)), follow_(follow) {}

BandPool::~BandPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Counting workers_ rather than threads_ matters here: if no job ever started the workers,
    // wake_ is still null.
    for (size_t k = 0; k < workers_.size(); ++k)
        wake_[k].notify_one();
    for (std::thread& t : workers_)
        t.join();
}

void BandPool::start() {
    wake_ = std::make_unique<std::condition_variable[]>(size_t(threads_ - 1));
    workers_.reserve(size_t(threads_ - 1));
    for (int k = 0; k + 1 < threads_; ++k)
        workers_.emplace_back([this, k] { workerloop(k); });
}

void BandPool::run(const BandJob& job) {
    if (threads_ == 1 || job.count <= 1 || job.threads == 1 ||
        running_.exchange(true, std::memory_order_acquire))
        return runalone(job);
    struct Release {
        std::atomic<bool>& running;
        ~Release() { running.store(false, std::memory_order_release); }
    } release{running_};
    if (workers_.empty()) start();
    const int wanted = job.threads > 0 ? std::min(job.threads, job.count) : job.count;
    const int helpers = std::min({int(workers_.size()), wanted - 1, helpersforload()});
    if (helpers == 0) // no core to spare: waking a worker would only make it wait for one
        return runalone(job);
    notegap();
    uint32_t generation;
    {
        const std::lock_guard lock(mutex_);
        if (++generation_ == 0) ++generation_; // 0 is what workers have seen at the start
        generation = generation_;
        posted_.store(generation, std::memory_order_release);
        job_ = job;
        done_.store(0, std::memory_order_relaxed);
        claim_.store(uint64_t(generation) << 32, std::memory_order_relaxed);
        helpers_ = helpers;
        wakeworker(0);
    }
    takebands(job, generation);
    auto finished = [&] { return done_.load(std::memory_order_acquire) == job.count; };
    if (crowded_.load(std::memory_order_relaxed) || !watch(finished)) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, finished);
    }
    lastEnded_.store(ticksnow(), std::memory_order_relaxed);
}

void BandPool::notegap() {
    const int64_t now = ticksnow();
    const std::chrono::steady_clock::duration gap(now - lastEnded_.load(std::memory_order_relaxed));
    const std::chrono::steady_clock::duration period(now - lastPosted_);
    lastPosted_ = now;
    const std::chrono::steady_clock::duration watch = notejob(spacing_, gap, period);
    watchTicks_.store(watch.count(), std::memory_order_relaxed);
}

int BandPool::helpersforload() {
    if (follow_ == Follow::Nothing) return INT_MAX;
    const int64_t now = ticksnow();
    if (winslook(busyLooked_, now, kBusyLookEvery)) notebusy(now);
    if (follow_ == Follow::LoadAndCaller && winslook(loadSampled_, now, kLoadSampleEvery)) {
        const int cores = int(sysconf(_SC_NPROCESSORS_ONLN));
        const int spare = sparehelpers(loadavgtext().c_str(), std::max(cores, 1),
                                       watching_.load(std::memory_order_relaxed));
        helpersForLoad_.store(spare < 0 ? INT_MAX : spare, std::memory_order_relaxed);
        crowded_.store(spare == 0, std::memory_order_relaxed);
    }
    if (gathered_.load(std::memory_order_relaxed)) return 0;
    return follow_ == Follow::Caller ? INT_MAX : helpersForLoad_.load(std::memory_order_relaxed);
}

void BandPool::notebusy(int64_t now) {
    const int64_t cpu = threadcputicks();
    const std::thread::id self = std::this_thread::get_id();
    const int64_t workers = workerTicks_.exchange(0, std::memory_order_relaxed);
    if (self == busyThread_ && now > busyWall_ && cpu >= busyCpu_ && busyCpu_ >= 0) {
        const double wall = double(now - busyWall_);
        const double caller = double(cpu - busyCpu_) / wall;
        const bool gathered = gathered_.load(std::memory_order_relaxed);
        gathered_.store(gathered ? caller < kSpreadAbove
                                 : caller + double(workers) / wall < kGatherBelow,
                        std::memory_order_relaxed);
    }
    busyThread_ = self;
    busyWall_ = now;
    busyCpu_ = cpu;
}

int BandPool::bandthreads() {
    if (threads_ == 1) return 1;
    return 1 + std::min(threads_ - 1, helpersforload());
}

raster::Bands rowbands(BandPool* pool) {
    if (!pool) return {};
    auto run = [](void* runner, void (*work)(const void*, int), const void* context, int count) {
        static_cast<BandPool*>(runner)->run({work, context, count});
    };
    return {run, pool, pool->bandthreads()};
}

void BandPool::wakeworker(int index) {
    if (index < helpers_) wake_[size_t(index)].notify_one();
}

void BandPool::workerloop(int index) {
    uint32_t seen = 0;
    for (;;) {
        BandJob job;
        const int64_t watchTicks = watchTicks_.load(std::memory_order_relaxed);
        if (!crowded_.load(std::memory_order_relaxed) && watchTicks > 0) {
            watching_.fetch_add(1, std::memory_order_relaxed);
            watch([&] { return posted_.load(std::memory_order_acquire) != seen; },
                  std::chrono::steady_clock::duration(watchTicks));
            watching_.fetch_sub(1, std::memory_order_relaxed);
        }
        {
            std::unique_lock lock(mutex_);
            wake_[size_t(index)].wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            // A worker that saw the job while watching keeps out of it unless the job would
            // have woken it: the job wants fewer threads, or the machine has no core to spare.
            if (index >= helpers_) continue;
            job = job_;
            wakeworker(2 * index + 1);
            wakeworker(2 * index + 2);
        }
        const int64_t start = ticksnow();
        takebands(job, seen);
        workerTicks_.fetch_add(ticksnow() - start, std::memory_order_relaxed);
    }
}

void BandPool::takebands(const BandJob& job, uint32_t generation) {
    const uint64_t first = uint64_t(generation) << 32;
    const uint64_t end = first + uint64_t(job.count);
    uint64_t claim = claim_.load(std::memory_order_relaxed);
    for (;;) {
        // For generation 3 and count 4 the claims run from 3 * 2^32 to 3 * 2^32 + 3, and a claim
        // of 3 * 2^32 + 2 yields band 2.
        if (claim < first || claim >= end) return; // another job's, or nothing left
        if (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_relaxed)) continue;
        job.work(job.context, int(claim - first));
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == job.count) {
            // Taking mutex_ before notifying closes the gap between the caller's test of done_ and
            // its sleep; without it the wake could be lost.
            const std::lock_guard lock(mutex_);
            finished_.notify_one();
        }
        claim = claim_.load(std::memory_order_relaxed);
    }
}

} // namespace d3d
