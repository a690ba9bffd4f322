// A small set of worker threads that run the bands of one job at a time, the calling thread
// taking its share. While jobs follow each other closely (each came within a few hundred
// microseconds of the end of the one before, as an unpaced program's frames do), a worker that
// runs out of bands watches for the next job for about twice the time from one job to the next
// before it sleeps on a condition variable; otherwise, as in a program paced to the display,
// where a frame's jobs are milliseconds apart, it sleeps at once. The caller waits for the last
// band by watching, then sleeping, the same way. On a machine with more threads ready to run
// than cores, a job wakes only as many workers as there are cores to spare, and no thread
// watches: a woken worker would wait for a core while the caller does its bands, and a watching
// one takes a core from the threads that have work.
//
// A program paced to the display leaves its calling thread idle most of the time. While the
// caller's own work and the workers' would together keep one thread busy less than half the
// time, jobs run on the caller alone, as one thread would run them (waking workers costs more
// CPU than it saves there); once the caller alone is busy three quarters of the time, they are
// spread again. The caller's busy share is looked at every 25 ms, the load every 100 ms.
#pragma once

#include "platform/raster/rowbands.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d {

// Beyond this many threads a frame's bands get too thin to pay for waking their threads.
constexpr int kMaxDefaultBandThreads = 16;

// The threads a pool uses when nothing else is said: the cores the process may run on, at most
// kMaxDefaultBandThreads, at least 1.
int defaultbandthreads();

// The workers a job may wake given /proc/loadavg's text (its fourth field: the threads ready to
// run, system-wide, this one included), the machine's cores and how many of those ready threads
// are the pool's own workers watching for a job; -1 when the text does not say.
int sparehelpers(const char* loadavg, int cores, int ownWatching);

// Gaps and periods between jobs longer than this count as this long.
constexpr std::chrono::nanoseconds kLongestJobSpacing = std::chrono::milliseconds(8);

// How closely jobs follow each other, as the pool watches it: the longest recent gap (a job's end
// to the next one's post) and period (a post to the next), each forgetting a quarter of itself a
// job.
struct JobSpacing {
    std::chrono::nanoseconds gap = kLongestJobSpacing, period{0};
};

// Notes a job posted gap after the last one's end and period after its post, and returns how
// long workers watch for the next job once they are out of this one's bands (0: they sleep at
// once). Workers watch only while the longest recent gap is under 500 us (an unpaced program's
// frames; a paced program's long gaps keep it long), then for twice the longest recent period
// (a worker left out of a job watches through it and the gap after it), 50 us to 2 ms.
std::chrono::nanoseconds notejob(JobSpacing& spacing, std::chrono::nanoseconds gap,
                                 std::chrono::nanoseconds period);

// One job: work(context, k) for each band k in [0, count), on at most threads threads (the
// caller included; 0: as many as there are bands).
struct BandJob {
    void (*work)(const void* context, int band) = nullptr;
    const void* context = nullptr;
    int count = 0;
    int threads = 0;
};

// A pool of threads - 1 workers (threads counts the caller). The workers start at the first job
// that has more than one band; 1 thread means no workers at all, every band running on the
// caller. Destroying the pool wakes the workers and joins them; it must not happen during run.
class BandPool {
  public:
    // What a job's threads follow besides its own wish (see above): the machine's load and the
    // caller's busy share, the caller's share alone, or nothing (every job uses all threads, for
    // checking the threads' work).
    enum class Follow { LoadAndCaller, Caller, Nothing };
    explicit BandPool(int threads = defaultbandthreads(), Follow follow = Follow::LoadAndCaller);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // The threads bands run on, the caller included.
    int threads() const { return threads_; }
    // The threads a job can use now: fewer than threads() while the machine has no cores to
    // spare for them, so that the caller cuts its work into fewer bands.
    int bandthreads();
    // Whether jobs run on the caller alone now (see above): a device then draws as one thread
    // would, without queueing its draws.
    bool gathered() const { return gathered_.load(std::memory_order_relaxed); }

    // Runs every band of job, spread over the threads in no fixed order, and returns when all
    // have returned (their writes are then visible to the caller). One job at a time: a call
    // made while another thread's job runs does its bands on its own thread.
    void run(const BandJob& job);

  private:
    void start();
    void workerloop(int index);
    // Wakes worker index if the current job uses it (guarded by mutex_ held by the caller).
    void wakeworker(int index);
    // Claims and runs bands of job (generation generation) until none is left.
    void takebands(const BandJob& job, uint32_t generation);
    // The workers a job may wake now, from a look at the machine's load every few milliseconds.
    int helpersforload();
    // Notes how long workers watch for the job after the one being posted (watchTicks_), from
    // how long after the last one's end it came.
    void notegap();
    // At a look at the busy share (by the thread that won it): whether jobs run on the caller
    // alone from now on, from the calling thread's CPU time and the workers' since the last look.
    void notebusy(int64_t now);

    int threads_;
    Follow follow_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    // One per worker: waking costs several microseconds, so the caller wakes worker 0 only and
    // worker k wakes workers 2k + 1 and 2k + 2, the wakes spreading as a tree.
    std::unique_ptr<std::condition_variable[]> wake_;
    std::condition_variable finished_;
    // Guarded by mutex_.
    BandJob job_;
    uint32_t generation_ = 0;
    std::atomic<uint32_t> posted_{0}; // generation_, for watching without the mutex
    int helpers_ = 0;                 // workers the current job wakes
    bool stopping_ = false;
    // The current job's generation (high 32 bits) and next unclaimed band (low 32 bits): a
    // worker that wakes late for an old job can never claim a band of a newer one.
    std::atomic<uint64_t> claim_{0};
    std::atomic<int> done_{0};         // bands of the current job that have returned
    std::atomic<bool> running_{false}; // a job is being handed out or waited for
    // The machine's load, looked at every 100 ms by whichever caller comes first, and the
    // caller's busy share, every 25 ms (steady clock ticks of the last looks).
    std::atomic<int64_t> loadSampled_{INT64_MIN / 2}, busyLooked_{INT64_MIN / 2};
    std::atomic<int> helpersForLoad_{0};
    std::atomic<bool> crowded_{false}; // more threads ready than cores: no watching
    std::atomic<int> watching_{0};     // workers watching for the next job
    // Steady clock ticks when the last job ended, and how long workers watch for the next job
    // after the one running (0: they sleep at once), from how soon it followed the one before.
    std::atomic<int64_t> lastEnded_{INT64_MIN / 2};
    std::atomic<int64_t> watchTicks_{0};
    // By the thread posting the jobs: when the last job was posted, and the spacing of jobs.
    int64_t lastPosted_ = INT64_MIN / 2;
    JobSpacing spacing_;
    // The calling thread's CPU time and the clock at the last look, and the thread that looked
    // (guarded by winning the look); the steady clock ticks workers spent in bands since.
    int64_t busyWall_ = 0, busyCpu_ = 0;
    std::thread::id busyThread_;
    std::atomic<int64_t> workerTicks_{0};
    std::atomic<bool> gathered_{false}; // jobs run on the caller alone
};

// The pool as a way for the other libraries' row work (fills, blits) to run in bands; a null
// pool gives the caller's thread alone.
raster::Bands rowbands(BandPool* pool);

} // namespace d3d
