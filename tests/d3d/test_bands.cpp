// Drawing in bands on worker threads: the pool runs every band once per job and shuts down
// cleanly; a scene drawn in bands, through the records or through the hardware-class device,
// is bit for bit the scene drawn on one thread, colour and depth alike.
#include "allocations.h"
#include "canvas.h"
#include "devicefixture.h"

#include "common/math/matrices.h"
#include "common/math/transforms.h"
#include "platform/convert/convertblit.h"
#include "platform/direct3d/bands.h"
#include "platform/direct3d/objects.h"
#include "platform/gdi/gdi.h"
#include "platform/raster/rowbands.h"
#include "tests/ddraw/fixture.h"
#include "tools/bmpgen/bmpwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The threads of this process, as the kernel lists them.
int threadcount() {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

// The thread count once it has settled on expected: a joined thread can stay listed by the
// kernel for a moment after pthread_join returns, so a count is read again for up to 2 s.
int settledthreadcount(int expected) {
    int n = threadcount();
    for (int tries = 0; n != expected && tries < 200; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = threadcount();
    }
    return n;
}

struct Tally {
    std::vector<std::atomic<int>> runs;
    explicit Tally(int n) : runs(size_t(n)) {}
};

void countband(const void* context, int k) {
    const Tally& t = *static_cast<const Tally*>(context);
    const_cast<Tally&>(t).runs[size_t(k)].fetch_add(1, std::memory_order_relaxed);
}

// What a scene needs from whatever draws it: render states, the texture on or off, draws.
struct Drawer {
    std::function<void(D3DRENDERSTATETYPE, DWORD)> state;
    std::function<void(bool)> texture;
    std::function<void(D3DPRIMITIVETYPE, DWORD, const void*, DWORD, const WORD*, DWORD)> draw;
};

constexpr int kTextureSide = 16;

// A 16 x 16 texture of distinct texels with an alpha ramp.
std::vector<uint32_t> scenetexels() {
    std::vector<uint32_t> t(kTextureSide * kTextureSide);
    for (size_t k = 0; k < t.size(); ++k)
        t[k] = uint32_t(k * 16) << 24 | uint32_t(k * 2654435761u >> 8 & 0xFFFFFF);
    return t;
}

D3DTLVERTEX tl(float x, float y, float z, D3DCOLOR c, float u = 0, float v = 0) {
    return {x, y, z, 1, c, 0, u, v};
}

// A scene over a width x height target whose every part crosses many band borders: a slanted,
// textured, z-buffered indexed floor mesh running behind the near plane (so it is clipped) in
// perspective; a textured strip; overlapping blended triangles, whose order shows; lines, a
// line strip, a wireframe triangle and points.
void drawscene(const Drawer& d, int width, int height) {
    const float w = float(width), h = float(height);
    d.state(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    d.state(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
    d.state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    d.texture(true);

    std::vector<D3DLVERTEX> floor;
    std::vector<WORD> indices;
    constexpr int kCells = 12;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
            floor.push_back({-6.0f + i, -1.5f + 0.1f * i, -2.0f + 1.5f * j, 0,
                             0xFF000000u | uint32_t(i * 20) << 16 | uint32_t(j * 20), 0, 0.37f * i,
                             0.29f * j});
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const WORD a = WORD(j * (kCells + 1) + i), b = WORD(a + 1), c = WORD(a + kCells + 1);
            indices.insert(indices.end(), {a, b, c, b, WORD(c + 1), c});
        }
    d.draw(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, floor.data(), DWORD(floor.size()), indices.data(),
           DWORD(indices.size()));

    const D3DTLVERTEX strip[] = {tl(0.3f * w, 0.05f * h, 0.3f, 0xFFFFFFFF, 0, 0),
                                 tl(0.45f * w, 0.1f * h, 0.2f, 0xFF80FF80, 2, 0),
                                 tl(0.25f * w, 0.5f * h, 0.4f, 0xFFFF8080, 0, 1.5f),
                                 tl(0.5f * w, 0.55f * h, 0.35f, 0xFF8080FF, 2, 1.5f),
                                 tl(0.3f * w, 0.97f * h, 0.5f, 0xFFFFFF00, 0, 3),
                                 tl(0.43f * w, 0.9f * h, 0.25f, 0xFF00FFFF, 2, 3)};
    d.draw(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, strip, 6, nullptr, 0);

    d.state(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    d.state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    d.state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d.state(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    const D3DTLVERTEX glass[] = {
        tl(0.55f * w, 0.02f * h, 0.1f, 0x80FF0000), tl(0.98f * w, 0.6f * h, 0.1f, 0x80FF0000),
        tl(0.5f * w, 0.8f * h, 0.1f, 0x80FF0000),   tl(0.6f * w, 0.3f * h, 0.15f, 0xB000FF00),
        tl(0.9f * w, 0.98f * h, 0.15f, 0x4000FF00), tl(0.52f * w, 0.95f * h, 0.15f, 0xB00000FF)};
    d.texture(false);
    d.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, glass, 6, nullptr, 0);
    d.texture(true);
    d.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, glass, 6, nullptr, 0);
    d.state(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    d.state(D3DRENDERSTATE_ZWRITEENABLE, TRUE);

    d.texture(false);
    const D3DTLVERTEX lines[] = {tl(1, 1, 0.05f, 0xFFFFFFFF),
                                 tl(w - 2, h - 2, 0.05f, 0xFF0000FF),
                                 tl(0.1f * w, h - 3, 0.05f, 0xFF00FF00),
                                 tl(0.9f * w, 2, 0.9f, 0xFFFF00FF),
                                 tl(3, 0.5f * h, 0.05f, 0xFFFFFF00),
                                 tl(w - 4, 0.52f * h, 0.05f, 0xFF00FFFF)};
    d.draw(D3DPT_LINELIST, D3DFVF_TLVERTEX, lines, 6, nullptr, 0);
    d.draw(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, strip, 6, nullptr, 0);
    d.draw(D3DPT_POINTLIST, D3DFVF_TLVERTEX, lines, 6, nullptr, 0);
    d.state(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    d.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, glass, 3, nullptr, 0);
    d.state(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
}

D3DMATRIX sceneprojection(int width, int height) {
    D3DMATRIX p = zeromatrix();
    setprojectionmatrix(p, float(M_PI / 3), float(height) / width, 1, 100);
    return p;
}

// The scene drawn over the records, on one thread (pool null) or always in bands.
struct BandCanvas {
    Canvas canvas;
    std::vector<uint32_t> texels = scenetexels();
    raster::Texture texture{reinterpret_cast<const uint8_t*>(texels.data()),
                            kTextureSide,
                            kTextureSide,
                            kTextureSide * 4,
                            raster::Format::ARGB8888,
                            nullptr};
    int largestBandCount = 1;

    BandCanvas(int w, int h, d3d::BandPool* pool) : canvas(w, h, true) {
        canvas.context.bands = pool;
        canvas.context.workPerThread = 0;
        canvas.device.projection = sceneprojection(w, h);
        canvas.fill(0x203040);
    }
    void draw() {
        Drawer d;
        d.state = [&](D3DRENDERSTATETYPE s, DWORD v) { canvas.state(s, v); };
        d.texture = [&](bool on) { canvas.texture = on ? &texture : nullptr; };
        d.draw = [&](D3DPRIMITIVETYPE t, DWORD f, const void* v, DWORD n, const WORD* i, DWORD ni) {
            canvas.draw(t, f, v, n, i, ni);
            const d3d::PipelineState p =
                d3d::resolvepipeline(canvas.device, canvas.viewport, canvas.target, canvas.texture);
            largestBandCount = std::max(largestBandCount, d3d::drawplan(p, canvas.context).bands);
        };
        drawscene(d, canvas.width, canvas.height);
    }
};

} // namespace

// Every band of a job runs exactly once, whatever the bands and threads, job after job.
TEST(BandPool, RunsEveryBandOnce) {
    for (int threads : {1, 2, 3, 8}) {
        d3d::BandPool pool(threads, d3d::BandPool::Follow::Nothing);
        EXPECT_EQ(pool.threads(), threads);
        for (int count : {0, 1, 2, 7, 8, 9, 64}) {
            for (int job = 0; job < 20; ++job) {
                Tally tally(count);
                pool.run({countband, &tally, count});
                for (int k = 0; k < count; ++k)
                    ASSERT_EQ(tally.runs[size_t(k)].load(), 1)
                        << threads << " threads, band " << k << " of " << count;
            }
        }
    }
}

// Jobs handed to one pool from several threads at once each run every band once: a caller that
// finds the pool busy does its bands itself.
TEST(BandPool, JobsFromSeveralThreadsEachRunEveryBand) {
    d3d::BandPool pool(4, d3d::BandPool::Follow::Nothing);
    std::atomic<int> missed{0};
    auto caller = [&] {
        for (int job = 0; job < 200; ++job) {
            Tally tally(9);
            pool.run({countband, &tally, 9});
            for (const std::atomic<int>& runs : tally.runs)
                missed += runs.load() != 1;
        }
    };
    std::thread other(caller);
    caller();
    other.join();
    EXPECT_EQ(missed.load(), 0);
}

// A caller that sleeps between its jobs most of the time, as a program paced to the display
// does, has them run on its own thread once the pool has looked at it (every 25 ms): no
// worker is woken, and the plan asks for one thread.
TEST(BandPool, PacedCallerRunsItsJobsAlone) {
    d3d::BandPool pool(4, d3d::BandPool::Follow::Caller);
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex seen;
    std::set<std::thread::id> threads;
    struct Job {
        std::mutex* seen;
        std::set<std::thread::id>* threads;
    } job{&seen, &threads};
    auto note = [](const void* context, int) {
        const Job& j = *static_cast<const Job*>(context);
        const std::lock_guard lock(*j.seen);
        j.threads->insert(std::this_thread::get_id());
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(350);
    while (std::chrono::steady_clock::now() < until) {
        pool.run({note, &job, 16});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    threads.clear();
    for (int k = 0; k < 10; ++k) {
        pool.run({note, &job, 16});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(threads, std::set<std::thread::id>{caller});
    EXPECT_EQ(pool.bandthreads(), 1);
}

// A job wakes only the workers the machine has cores to spare for: the threads ready to run,
// less the caller and the pool's own watching workers, leave the rest.
TEST(BandPool, SpareHelpersFollowTheThreadsReadyToRun) {
    const struct {
        const char* loadavg;
        int cores, ownWatching, spare;
    } cases[] = {
        {"0.10 0.20 0.30 1/300 4242\n", 15, 0, 14}, // only the caller
        {"3.00 2.00 1.00 6/300 4242\n", 15, 4, 13}, // the caller, four watching, one other
        {"30.0 30.0 30.0 31/900 4242\n", 15, 0, 0}, // thirty others on fifteen cores
        {"9.00 9.00 9.00 12/900 4242\n", 8, 0, 0},  // more others than cores
        {"1.00 1.00 1.00 4/100 4242\n", 4, 0, 0},   // three others: the caller takes the last
        {"", 15, 0, -1},                            // unreadable
        {"1.00 1.00 1.00 x/100 4242\n", 15, 0, -1}, // malformed
        {"1.00 1.00 1.00 0/100 4242\n", 15, 0, -1}, // not even the caller ready
    };
    for (const auto& c : cases)
        EXPECT_EQ(d3d::sparehelpers(c.loadavg, c.cores, c.ownWatching), c.spare) << c.loadavg;
}

// Row work is cut into bands only when each band has enough pixels to pay for a thread, never
// into more bands than threads or rows.
TEST(RowBands, CountFollowsThreadsAndSize) {
    d3d::BandPool eight(8, d3d::BandPool::Follow::Nothing), one(1);
    struct Case {
        d3d::BandPool* pool;
        int rows;
        int64_t width;
        int bands;
    } cases[] = {
        {&eight, 768, 1024, 4},  // a full frame: 786,432 pixels, four threads' worth
        {&eight, 400, 833, 1},   // 333,200 pixels: under two threads' worth
        {&eight, 400, 834, 2},   // 333,600 pixels: two bands
        {&eight, 3, 1000000, 3}, // more threads than rows
        {&eight, 600, 0, 1},     // empty rows
        {&eight, -5, 800, 1},    // bottom above top
        {&one, 600, 800, 1},     // one thread
        {nullptr, 600, 800, 1},  // no pool
    };
    for (const Case& c : cases) {
        const raster::RowWork work{nullptr, nullptr, 10, 10 + c.rows, c.width};
        EXPECT_EQ(raster::rowbandcount(d3d::rowbands(c.pool), work), c.bands)
            << c.rows << " rows of " << c.width;
    }
}

// Workers watch for the next job through an unpaced program's frames, however their jobs are
// spaced within the frame, and never in a program paced to the display, whose long gaps also
// keep a short job just after a frame's first from starting a watch.
TEST(BandPool, WatchCoversUnpacedFramesOnly) {
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    struct Job {
        std::chrono::nanoseconds gap, period;
    };
    struct Case {
        const char* name;
        std::vector<Job> frame; // repeated; the watch is checked after each of the last frame's
        bool watches;
    } cases[] = {
        {"one job a frame, 80 us between", {{microseconds(80), microseconds(530)}}, true},
        {"a scene, then a copy 8 us after it",
         {{microseconds(66), microseconds(150)}, {microseconds(8), microseconds(350)}},
         true},
        {"paced at 60 Hz", {{microseconds(16300), milliseconds(16)}}, false},
        {"paced, a copy 8 us after the scene",
         {{microseconds(16000), milliseconds(16)}, {microseconds(8), microseconds(350)}},
         false},
        {"jobs 600 us apart", {{microseconds(600), microseconds(900)}}, false},
    };
    for (const Case& c : cases) {
        d3d::JobSpacing spacing;
        for (int frame = 0; frame < 20; ++frame)
            for (const Job& job : c.frame) {
                const std::chrono::nanoseconds watch = d3d::notejob(spacing, job.gap, job.period);
                if (frame < 19) continue;
                if (!c.watches) {
                    EXPECT_EQ(watch.count(), 0) << c.name;
                    continue;
                }
                // Long enough for a worker left out of this job to see the next one's post.
                std::chrono::nanoseconds untilNext{0};
                for (const Job& other : c.frame)
                    untilNext = std::max(untilNext, other.period);
                EXPECT_GE(watch, untilNext) << c.name;
                EXPECT_LE(watch, milliseconds(2)) << c.name;
            }
    }
    // A program that stops being paced watches again within a few frames.
    d3d::JobSpacing spacing;
    d3d::notejob(spacing, milliseconds(16), milliseconds(16));
    int frames = 0;
    while (d3d::notejob(spacing, microseconds(80), microseconds(400)).count() == 0 && frames < 100)
        ++frames;
    EXPECT_LT(frames, 20);
}

// The one band-count rule: a thread for each workPerThread of work, at most the threads given,
// bands of the shape asked for; work or rows too small for two threads stay on the caller.
TEST(BandPlan, ThreadsFollowTheWork) {
    struct Case {
        double work, perThread;
        int rows, threads;
        raster::BandShape shape;
        int wantThreads, wantBands;
    } cases[] = {
        {19999, 10000, 600, 8, {3, 8}, 1, 1},   // under two threads' worth
        {20000, 10000, 600, 8, {3, 8}, 2, 6},   // two threads, three bands each
        {1e9, 10000, 600, 8, {3, 8}, 8, 24},    // all threads
        {1e9, 10000, 600, 8, {1, 1}, 8, 8},     // one band a thread
        {1e9, 10000, 20, 8, {3, 8}, 2, 2},      // rows for two bands of 8
        {1e9, 10000, 12, 8, {3, 8}, 1, 1},      // rows for one band
        {1e9, 10000, 600, 1, {3, 8}, 1, 1},     // one thread
        {5, 0, 600, 4, {3, 8}, 4, 12},          // 0 per thread: every thread
        {0, 0, 600, 4, {3, 8}, 1, 1},           // no work
        {std::nan(""), 1, 600, 4, {3, 8}, 1, 1} // an estimate that is not a number
    };
    for (const Case& c : cases) {
        const raster::BandPlan plan =
            raster::planbands(c.work, c.perThread, c.rows, c.threads, c.shape);
        EXPECT_EQ(plan.threads, c.wantThreads) << c.work << " over " << c.rows << " rows";
        EXPECT_EQ(plan.bands, c.wantBands) << c.work << " over " << c.rows << " rows";
    }
}

// Every row of a band's rows is found in that band, for heights that divide evenly into the bands
// or not, rows that do not start at 0, and as many bands as rows.
TEST(BandPlan, EachRowIsFoundInItsBand) {
    struct Case {
        d3d::Rows rows;
        int count;
    } cases[] = {{{0, 768}, 45}, {{0, 600}, 45}, {{13, 170}, 7}, {{5, 13}, 8}, {{0, 96}, 12}};
    for (const Case& c : cases)
        for (int k = 0; k < c.count; ++k) {
            const d3d::Rows band = d3d::bandrows(c.rows, k, c.count);
            for (int row = band.top; row < band.bottom; ++row)
                ASSERT_EQ(d3d::bandofrow(c.rows, c.count, row), k)
                    << "row " << row << " of [" << c.rows.top << ", " << c.rows.bottom << ") in "
                    << c.count << " bands";
        }
}

// A job asking for fewer threads than bands runs its bands on no more threads than that.
TEST(BandPool, JobKeepsToItsThreads) {
    d3d::BandPool pool(8, d3d::BandPool::Follow::Nothing);
    struct Seen {
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::atomic<int> bands{0};
    } seen;
    auto work = [](const void* context, int) {
        Seen& s = *static_cast<Seen*>(const_cast<void*>(context));
        {
            const std::lock_guard lock(s.mutex);
            s.threads.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        s.bands.fetch_add(1);
    };
    for (int threads : {1, 2, 3}) {
        seen.threads.clear();
        seen.bands = 0;
        pool.run({work, &seen, 24, threads});
        EXPECT_EQ(seen.bands.load(), 24);
        EXPECT_LE(int(seen.threads.size()), threads);
    }
}

namespace {

// A buffer of w x h pixels of format f, filled with a pattern (seed picks which) that differs from
// pixel to pixel.
struct Buffer {
    std::vector<uint8_t> bytes;
    raster::PixelBuffer view;
    Buffer(int w, int h, raster::Format f, const uint32_t* palette, int seed) {
        const int pitch = w * raster::bytesperpixel(f) + 8; // rows padded, as surfaces may be
        bytes.resize(size_t(pitch) * size_t(h));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + i / 251 + size_t(seed) * 101);
        view = {bytes.data(), w, h, pitch, f, palette};
    }
};

} // namespace

// A blit in bands writes exactly the bytes of the same blit on one thread: stretched, shrunk,
// one to one, converting, to a palette, and reaching outside either buffer.
TEST(RowBands, BlitInBandsMatchesOneThread) {
    using raster::Format;
    std::vector<uint32_t> palette(256);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = 0xFF000000u | uint32_t(i * 0x010305u);
    struct Case {
        Format src, dest;
        int srcW, srcH, destW, destH;
        RECT srcRect, destRect;
    } cases[] = {
        {Format::XRGB8888,
         Format::XRGB8888,
         256,
         192,
         803,
         601,
         {0, 0, 256, 192},
         {0, 0, 803, 601}},
        {Format::XRGB8888,
         Format::XRGB8888,
         800,
         600,
         800,
         600,
         {0, 0, 800, 600},
         {0, 0, 800, 600}},
        {Format::XRGB8888,
         Format::XRGB8888,
         1024,
         900,
         700,
         600,
         {3, 1, 1021, 899},
         {0, 0, 700, 600}},
        {Format::P8, Format::XRGB8888, 300, 200, 700, 500, {0, 0, 300, 200}, {-20, -30, 730, 540}},
        {Format::XRGB8888, Format::RGB565, 320, 240, 800, 601, {0, 0, 320, 240}, {0, 0, 800, 601}},
        {Format::XRGB8888, Format::P8, 200, 150, 800, 600, {0, 0, 200, 150}, {0, 0, 800, 600}},
    };
    d3d::BandPool pool(5, d3d::BandPool::Follow::Nothing);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.srcW << " x " << c.srcH << " onto " << c.destW << " x " << c.destH
                     << ", format " << int(c.src) << " to " << int(c.dest));
        const Buffer src(c.srcW, c.srcH, c.src, palette.data(), 1);
        Buffer single(c.destW, c.destH, c.dest, palette.data(), 0);
        Buffer banded(c.destW, c.destH, c.dest, palette.data(), 0);
        const raster::RowWork frame{nullptr, nullptr, 0, c.destH, c.destW};
        ASSERT_GT(raster::rowbandcount(d3d::rowbands(&pool), frame), 1);
        ASSERT_TRUE(convert::convertblit(single.view, c.destRect, src.view, c.srcRect));
        ASSERT_TRUE(convert::convertblit(banded.view, c.destRect, src.view, c.srcRect,
                                         d3d::rowbands(&pool)));
        EXPECT_TRUE(single.bytes == banded.bytes);
        EXPECT_FALSE(single.bytes ==
                     Buffer(c.destW, c.destH, c.dest, palette.data(), 0).bytes); // it copied
    }
}

// The pool's threads exist only between its first job of several bands and its end; a pool of
// one thread never starts any.
TEST(BandPool, StartsWorkersLazilyAndJoinsThem) {
    const int before = threadcount();
    Tally tally(16);
    {
        d3d::BandPool single(1);
        single.run({countband, &tally, 16});
        EXPECT_EQ(settledthreadcount(before), before);
    }
    {
        d3d::BandPool pool(4, d3d::BandPool::Follow::Nothing);
        EXPECT_EQ(settledthreadcount(before), before);
        pool.run({countband, &tally, 1});
        EXPECT_EQ(settledthreadcount(before), before);
        pool.run({countband, &tally, 16});
        EXPECT_EQ(settledthreadcount(before + 3), before + 3);
    }
    EXPECT_EQ(settledthreadcount(before), before);
    { d3d::BandPool unused(8); }
    EXPECT_EQ(settledthreadcount(before), before);
}

// The scene drawn in bands over the records is the scene drawn on one thread, for targets whose
// heights do not divide evenly and pools of several sizes.
TEST(Bands, SceneInBandsMatchesOneThread) {
    struct Case {
        int width, height, threads;
    } cases[] = {{203, 157, 8}, {64, 48, 3}, {130, 301, 2}, {1, 97, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << ", " << c.threads << " threads");
        BandCanvas single(c.width, c.height, nullptr);
        single.draw();
        d3d::BandPool pool(c.threads, d3d::BandPool::Follow::Nothing);
        BandCanvas banded(c.width, c.height, &pool);
        banded.draw();
        EXPECT_GT(banded.largestBandCount, 1);
        EXPECT_EQ(single.largestBandCount, 1);
        EXPECT_TRUE(single.canvas.pixels == banded.canvas.pixels);
        EXPECT_TRUE(single.canvas.depth == banded.canvas.depth);
    }
}

// A draw whose work would not pay for a second thread stays on the calling thread even with a
// pool; a large one is split, over no more threads than bands.
TEST(Bands, SmallDrawStaysOnTheCaller) {
    d3d::BandPool pool(4, d3d::BandPool::Follow::Nothing);
    Canvas canvas(640, 480);
    canvas.context.bands = &pool;
    const D3DTLVERTEX small[] = {tl(10, 10, 0.5f, 0xFFFFFFFF), tl(40, 10, 0.5f, 0xFFFFFFFF),
                                 tl(10, 40, 0.5f, 0xFFFFFFFF)};
    const D3DTLVERTEX large[] = {tl(0, 0, 0.5f, 0xFFFFFFFF), tl(1280, 0, 0.5f, 0xFFFFFFFF),
                                 tl(0, 960, 0.5f, 0xFFFFFFFF)};
    const d3d::PipelineState p =
        d3d::resolvepipeline(canvas.device, canvas.viewport, canvas.target, nullptr);
    canvas.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, small, 3);
    EXPECT_EQ(d3d::drawplan(p, canvas.context).bands, 1);
    canvas.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, large, 3);
    const raster::BandPlan plan = d3d::drawplan(p, canvas.context);
    EXPECT_EQ(plan.threads, 4);
    EXPECT_GT(plan.bands, plan.threads);
    EXPECT_EQ(canvas.count(0xFFFFFF), 640 * 480);
}

namespace {

// Thin triangles whose least and greatest y fall just above, on and just below every row, so
// on every border of the bands a scene is binned by (where snapping to the subpixel grid moves
// a row across a border), in two draws with a clear between them: the first opaque and
// depth-tested, the second blended over it, so that a row drawn in the wrong band, twice, or out
// of order shows in colour or depth. Many chunks of the binning phase.
struct BorderScene {
    std::vector<D3DTLVERTEX> opaque, glass;
};

BorderScene borderscene(int width, int rows) {
    constexpr float kOffsets[] = {-0.999f, -0.001f, 0, 0.001f, 0.5f};
    constexpr float kHeights[] = {0.3f, 1, 1.002f, 9, 23.5f};
    BorderScene scene;
    std::vector<D3DTLVERTEX>&opaque = scene.opaque, &glass = scene.glass;
    int n = 0;
    for (int border = 1; border < rows; ++border)
        for (float offset : kOffsets)
            for (float height : kHeights) {
                const float x = float(n * 7 % (width - 8)), top = float(border) + offset;
                const D3DCOLOR c = 0xFF000000u | uint32_t(n) * 2654435761u >> 8;
                const float z = float(n % 11) / 11;
                // A flat top, a flat bottom, or neither: rows whose centres lie on an edge
                // along the rows count for the top edge and not for the bottom one.
                const float bottom = top + height;
                const float ys[3][3] = {
                    {top, top, bottom}, {top, bottom, bottom}, {top, top + height / 2, bottom}};
                const float(&y)[3] = ys[n % 3];
                opaque.insert(opaque.end(), {tl(x, y[0], z, c), tl(x + 6, y[1], z, c),
                                             tl(x + 2, y[2], 1 - z, ~c)});
                glass.insert(glass.end(), {tl(x + 3, top, 0, c & 0x80FFFFFF),
                                           tl(x + 7, top + height, 0, 0x40FFFFFF),
                                           tl(x, top + height / 3, 0, 0xC0000000)});
                ++n;
            }
    return scene;
}

void drawopaquepart(Canvas& canvas, const BorderScene& scene) {
    canvas.state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    canvas.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, scene.opaque.data(),
                DWORD(scene.opaque.size()));
}

// The clear and the blended draw after the opaque part; queued: the clear is queued and the
// scene written at the end.
void drawglasspart(Canvas& canvas, const BorderScene& scene, bool queued) {
    const std::vector<D3DTLVERTEX>& glass = scene.glass;
    d3d::QueuedClear clear;
    clear.target = canvas.target;
    clear.left = 10, clear.top = 19, clear.right = canvas.width / 2, clear.bottom = 47;
    clear.color = clear.depth = true;
    clear.raw = 0x00336699;
    clear.z = 0.25f;
    if (queued)
        d3d::queueclear(canvas.context, clear);
    else
        d3d::clearrows(clear, clear.top, clear.bottom);
    canvas.state(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    canvas.state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    canvas.state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    canvas.state(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    canvas.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, glass.data(), DWORD(glass.size()));
    if (queued) d3d::flushscene(canvas.context);
    canvas.state(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    canvas.state(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
}

void drawborderscene(Canvas& canvas, const BorderScene& scene, bool queued) {
    drawopaquepart(canvas, scene);
    drawglasspart(canvas, scene, queued);
}

// Jobs 10 ms apart, as from a program paced to the display, until the pool runs them on the
// caller alone (it looks every 25 ms); false if it has not after 3 s.
bool paceuntilgathered(d3d::BandPool& pool) {
    auto nothing = [](const void*, int) {};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!pool.gathered() && std::chrono::steady_clock::now() < until) {
        pool.run({nothing, nullptr, 16});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pool.gathered();
}

} // namespace

// A queued scene, its triangles set up once and binned by bands of rows, draws in bands what
// its draws and clear draw one after the other on one thread, at every band border.
TEST(Bands, QueuedSceneAtBandBordersMatchesOneThread) {
    for (int threads : {2, 5}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Canvas single(97, 165, true);
        const BorderScene scene = borderscene(single.width, single.height);
        drawborderscene(single, scene, false);
        d3d::BandPool pool(threads, d3d::BandPool::Follow::Nothing);
        Canvas banded(single.width, single.height, true);
        banded.context.bands = &pool;
        banded.context.queue = true;
        banded.context.workPerThread = 0;
        drawborderscene(banded, scene, true);
        EXPECT_TRUE(single.pixels == banded.pixels);
        EXPECT_TRUE(single.depth == banded.depth);
        EXPECT_EQ(single.depthat(11, 20), raster::depthvalue(0.25f, 16)) << "the clear's depth";
        EXPECT_LT(single.count(0), single.width * single.height / 2) << "the triangles show";
    }
}

// A scene that starts while the pool runs its jobs on the caller alone is drawn at once, as on
// one thread: nothing is queued, and what was queued before the pool gathered is written first,
// so the picture is the one-thread picture. A pool that spreads its jobs queues the next scene.
TEST(Bands, ScenesOfAGatheredPoolAreDrawnAtOnce) {
    Canvas single(97, 165, true);
    const BorderScene scene = borderscene(single.width, single.height);
    drawborderscene(single, scene, false);
    d3d::BandPool pool(4, d3d::BandPool::Follow::Caller);
    Canvas paced(single.width, single.height, true);
    paced.context.bands = &pool;
    paced.context.queue = true;
    paced.context.workPerThread = 0;
    d3d::startscene(paced.context);
    ASSERT_TRUE(d3d::queuesdraws(paced.context)) << "a pool not yet gathered";
    drawopaquepart(paced, scene);
    ASSERT_FALSE(paced.context.scene.draws.empty());
    ASSERT_TRUE(paceuntilgathered(pool));
    d3d::startscene(paced.context);
    EXPECT_FALSE(d3d::queuesdraws(paced.context));
    EXPECT_TRUE(paced.context.scene.draws.empty()) << "the queued part written at the change";
    drawglasspart(paced, scene, false);
    EXPECT_TRUE(paced.context.scene.draws.empty()) << "drawn at once";
    EXPECT_TRUE(single.pixels == paced.pixels);
    EXPECT_TRUE(single.depth == paced.depth);
    d3d::BandPool spreading(4, d3d::BandPool::Follow::Nothing);
    paced.context.bands = &spreading;
    d3d::startscene(paced.context);
    EXPECT_TRUE(d3d::queuesdraws(paced.context));
}

// The set-up records and the bins keep their memory from scene to scene: queueing and drawing
// the same scene again allocates nothing.
TEST(Bands, QueuedSceneAllocatesNothingTheSecondTime) {
    d3d::BandPool pool(3, d3d::BandPool::Follow::Nothing);
    Canvas canvas(97, 160, true);
    canvas.context.bands = &pool;
    canvas.context.queue = true;
    canvas.context.workPerThread = 0;
    if (allocationcount() < 0) GTEST_SKIP() << "allocations are not counted in this build";
    const BorderScene scene = borderscene(canvas.width, canvas.height);
    drawborderscene(canvas, scene, true);
    ASSERT_GT(canvas.context.scene.records.capacity, 0u);
    const int64_t before = allocationcount();
    drawborderscene(canvas, scene, true);
    EXPECT_EQ(allocationcount(), before);
}

namespace {

// The scene through the interfaces on a 320 x 240 target with a 16-bit z-buffer, on the device
// of the profile that is (or is not) hardware-class.
class BandDeviceTest : public DeviceTest {
  protected:
    static constexpr int kSceneWidth = 320, kSceneHeight = 240;

    int deviceindex(bool hardware) const {
        const auto& devices = host::profile().devices;
        for (size_t k = 0; k < devices.size(); ++k)
            if (devices[k].hardware == hardware) return int(k);
        return -1;
    }

    void makescenedevice(bool hardware) {
        const int k = deviceindex(hardware);
        ASSERT_GE(k, 0);
        makedevice(true, k, kSceneWidth, kSceneHeight);
    }

    ComPtr<IDirect3DTexture2> scenetexture() {
        DDPIXELFORMAT argb = xrgb8888();
        argb.dwFlags |= DDPF_ALPHAPIXELS;
        argb.dwRGBAlphaBitMask = 0xFF000000;
        ComPtr<IDirectDrawSurface4> s = surface(DDSCAPS_TEXTURE, kTextureSide, kTextureSide, argb);
        ddraw::SurfaceView view;
        EXPECT_TRUE(ddraw::viewsurface(s.get(), view));
        const std::vector<uint32_t> texels = scenetexels();
        for (int y = 0; y < kTextureSide; ++y)
            std::memcpy(view.pixels.pixels + y * view.pixels.pitch,
                        &texels[size_t(y) * kTextureSide], kTextureSide * 4);
        ComPtr<IDirect3DTexture2> t;
        EXPECT_EQ(s->QueryInterface(IID_IDirect3DTexture2, t.putvoid()), DD_OK);
        return t;
    }

    // The scene's colour and depth as drawn by the device.
    void drawdevicescene(std::vector<uint32_t>& pixels, std::vector<uint16_t>& depths) {
        ComPtr<IDirect3DTexture2> texture = scenetexture();
        D3DMATRIX projection = sceneprojection(kSceneWidth, kSceneHeight);
        ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
        D3DRECT all{0, 0, kSceneWidth, kSceneHeight};
        ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x203040, 1, 0),
                  D3D_OK);
        Drawer d;
        d.state = [&](D3DRENDERSTATETYPE s, DWORD v) {
            ASSERT_EQ(device->SetRenderState(s, v), D3D_OK);
        };
        d.texture = [&](bool on) {
            ASSERT_EQ(device->SetTexture(0, on ? texture.get() : nullptr), D3D_OK);
        };
        d.draw = [&](D3DPRIMITIVETYPE t, DWORD f, const void* v, DWORD n, const WORD* i, DWORD ni) {
            void* vertices = const_cast<void*>(v);
            if (i)
                ASSERT_EQ(
                    device->DrawIndexedPrimitive(t, f, vertices, n, const_cast<WORD*>(i), ni, 0),
                    D3D_OK);
            else
                ASSERT_EQ(device->DrawPrimitive(t, f, vertices, n, 0), D3D_OK);
        };
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        drawscene(d, kSceneWidth, kSceneHeight);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        pixels.clear();
        depths.clear();
        for (int y = 0; y < kSceneHeight; ++y)
            for (int x = 0; x < kSceneWidth; ++x) {
                pixels.push_back(pixel(x, y));
                depths.push_back(depth(x, y));
            }
    }

    void releasedevice() {
        viewport = nullptr;
        device = nullptr;
        zbuffer = nullptr;
        target = nullptr;
    }
};

} // namespace

// The hardware-class device draws the scene bit for bit as the software device does; any worker
// threads it starts (all of them, once a scene is split: on a crowded machine this small one may
// stay on the caller) end with it, while the software device starts none.
TEST_F(BandDeviceTest, HardwareClassDeviceDrawsWhatSoftwareDeviceDraws) {
    const int before = threadcount();
    std::vector<uint32_t> software, hardware;
    std::vector<uint16_t> softwareDepth, hardwareDepth;
    makescenedevice(false);
    drawdevicescene(software, softwareDepth);
    EXPECT_EQ(settledthreadcount(before), before);
    releasedevice();

    makescenedevice(true);
    drawdevicescene(hardware, hardwareDepth);
    const int withWorkers = before + d3d::defaultbandthreads() - 1;
    const int drawing = settledthreadcount(withWorkers);
    EXPECT_TRUE(drawing == withWorkers || drawing == before) << drawing;
    releasedevice();
    EXPECT_EQ(settledthreadcount(before), before);

    EXPECT_TRUE(software == hardware);
    EXPECT_TRUE(softwareDepth == hardwareDepth);
    // The scene is not trivially empty: most of the clear colour is drawn over.
    EXPECT_LT(std::count(software.begin(), software.end(), 0x203040u),
              kSceneWidth * kSceneHeight / 2);
}

// A clear between two draws of one scene comes between them on either device: what the first
// draw wrote inside the cleared rectangle is gone, the second draw is depth-tested against the
// cleared depth there and against the first draw's elsewhere.
TEST_F(BandDeviceTest, ClearInsideASceneComesBetweenItsDraws) {
    auto quad = [](float left, float top, float right, float bottom, float z, D3DCOLOR c) {
        return std::vector<D3DTLVERTEX>{tl(left, top, z, c), tl(right, top, z, c),
                                        tl(left, bottom, z, c), tl(right, bottom, z, c)};
    };
    std::vector<uint32_t> pictures[2];
    for (int hardware = 0; hardware < 2; ++hardware) {
        makescenedevice(hardware == 1);
        D3DRECT all{0, 0, kSceneWidth, kSceneHeight}, inner{10, 10, 100, 100};
        ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0), D3D_OK);
        std::vector<D3DTLVERTEX> white = quad(0, 0, kSceneWidth, kSceneHeight, 0.5f, 0xFFFFFFFF);
        std::vector<D3DTLVERTEX> red = quad(50, 50, 150, 150, 0.9f, 0xFFFF0000);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, white.data(), 4, 0),
                  D3D_OK);
        ASSERT_EQ(viewport->Clear2(1, &inner, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000080, 1, 0),
                  D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, red.data(), 4, 0),
                  D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(pixel(5, 5), 0xFFFFFFu);
        EXPECT_EQ(pixel(20, 20), 0x000080u) << "the clear after the white quad";
        EXPECT_EQ(pixel(60, 60), 0xFF0000u) << "red passes the cleared depth";
        EXPECT_EQ(pixel(120, 120), 0xFFFFFFu) << "red lies behind the white quad here";
        for (int y = 0; y < kSceneHeight; ++y)
            for (int x = 0; x < kSceneWidth; ++x)
                pictures[hardware].push_back(pixel(x, y));
        releasedevice();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// DirectDraw work on the surfaces inside a scene comes after the draws before it on either
// device: a texture filled after a draw that reads it, and released, leaves that draw as it was;
// a fill of the target lies over the draws before it and under the draws after it.
TEST_F(BandDeviceTest, SurfaceWorkInsideASceneComesAfterItsDraws) {
    auto quad = [](float left, float right, float z, D3DCOLOR c) {
        return std::vector<D3DTLVERTEX>{tl(left, 0, z, c, 0, 0), tl(right, 0, z, c, 4, 0),
                                        tl(left, kSceneHeight, z, c, 0, 4),
                                        tl(right, kSceneHeight, z, c, 4, 4)};
    };
    auto fill = [](IDirectDrawSurface4* s, RECT* r, DWORD colour) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = colour;
        return s->Blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    };
    std::vector<uint32_t> pictures[2];
    for (int hardware = 0; hardware < 2; ++hardware) {
        makescenedevice(hardware == 1);
        D3DRECT all{0, 0, kSceneWidth, kSceneHeight};
        ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0), D3D_OK);
        ComPtr<IDirect3DTexture2> texture = scenetexture();
        const std::vector<D3DTLVERTEX> textured = quad(0, 200, 0.5f, 0xFFFFFFFF);
        const std::vector<D3DTLVERTEX> green = quad(100, kSceneWidth, 0.2f, 0xFF00FF00);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->SetTexture(0, texture.get()), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX,
                                        const_cast<D3DTLVERTEX*>(textured.data()), 4, 0),
                  D3D_OK);
        ComPtr<IDirectDrawSurface4> texels;
        ASSERT_EQ(texture->QueryInterface(IID_IDirectDrawSurface4, texels.putvoid()), D3D_OK);
        ASSERT_EQ(fill(texels.get(), nullptr, 0xFFFF00FF), DD_OK);
        ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        texels = nullptr;
        texture = nullptr; // the last reference: the texture's memory is freed
        RECT band{0, 100, kSceneWidth, 140};
        ASSERT_EQ(fill(target.get(), &band, 0x0000FF), DD_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX,
                                        const_cast<D3DTLVERTEX*>(green.data()), 4, 0),
                  D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        const std::vector<uint32_t> original = scenetexels();
        bool texelsShow = false;
        for (uint32_t t : original)
            texelsShow |= pixel(50, 50) == (t & 0xFFFFFF);
        EXPECT_TRUE(texelsShow) << "the texture as it was when drawn";
        EXPECT_EQ(pixel(50, 120), 0x0000FFu) << "the fill over the textured quad";
        EXPECT_EQ(pixel(150, 120), 0x00FF00u) << "the green quad over the fill";
        EXPECT_EQ(pixel(250, 50), 0x00FF00u);
        for (int y = 0; y < kSceneHeight; ++y)
            for (int x = 0; x < kSceneWidth; ++x)
                pictures[hardware].push_back(pixel(x, y));
        releasedevice();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// Hardware-class devices created, drawn with and released over and over leave no threads behind.
TEST_F(BandDeviceTest, RepeatedHardwareDevicesLeaveNoThreads) {
    const int before = threadcount();
    std::vector<uint32_t> pixels;
    std::vector<uint16_t> depths;
    for (int round = 0; round < 25; ++round) {
        makescenedevice(true);
        drawdevicescene(pixels, depths);
        releasedevice();
        ASSERT_EQ(settledthreadcount(before), before) << "round " << round;
    }
}

namespace {

// The same scene with the thread setting given.
class ThreadSettingTest : public BandDeviceTest, public ::testing::WithParamInterface<int> {
  protected:
    ThreadSettingTest() { threads = GetParam(); }
};

} // namespace

// With the setting, both devices draw on that many threads (the caller and threads - 1 workers,
// none for 1; the workers start once a scene is split, which a crowded machine may not do for
// this small one) and give the same pixels and depths.
TEST_P(ThreadSettingTest, BothDevicesDrawOnTheSettingsThreads) {
    const int before = threadcount();
    const int withWorkers = before + GetParam() - 1;
    std::vector<uint32_t> pixels[2];
    std::vector<uint16_t> depths[2];
    for (int hardware = 0; hardware < 2; ++hardware) {
        makescenedevice(hardware == 1);
        drawdevicescene(pixels[hardware], depths[hardware]);
        const d3d::BandPool* pool = dynamic_cast<d3d::Device&>(*device.get()).bandpool();
        EXPECT_EQ(pool ? pool->threads() : 1, GetParam()) << "hardware " << hardware;
        const int drawing = settledthreadcount(withWorkers);
        EXPECT_TRUE(drawing == withWorkers || drawing == before)
            << "hardware " << hardware << ": " << drawing;
        releasedevice();
        EXPECT_EQ(settledthreadcount(before), before);
    }
    EXPECT_TRUE(pixels[0] == pixels[1]);
    EXPECT_TRUE(depths[0] == depths[1]);
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadSettingTest, ::testing::Values(1, 2, 5));

namespace {

// A hardware-class device's draws wait in its scene queue; whatever DirectDraw or GDI does to a
// surface or palette inside the scene must find the draws before it written. Each case draws a
// small quad (too small for its texture to be widened at queue time, so the queued draw reads
// the surface and palette themselves), changes something the draw reads or writes, and checks
// what the quad shows.
class QueuedDrawTest : public BandDeviceTest {
  protected:
    static constexpr int kSide = 16;
    static constexpr DWORD kRed = 0xFF0000, kBlue = 0x0000FF;

    // The hardware-class device on the scene's target, its colour and depth cleared.
    void makeclearedscenedevice(bool hardware = true) {
        makescenedevice(hardware);
        D3DRECT all{0, 0, kSceneWidth, kSceneHeight};
        ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0), D3D_OK);
    }
    // A texture of palette index 1 everywhere, with the palette holding red there, and a spare
    // palette holding blue.
    static DDPIXELFORMAT p8format() {
        DDPIXELFORMAT p8{};
        p8.dwSize = sizeof p8;
        p8.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        p8.dwRGBBitCount = 8;
        return p8;
    }
    void makepalettisedtexture() {
        texels = surface(DDSCAPS_TEXTURE, kSide, kSide, p8format());
        spare = makepalette(kBlue); // older than the texture's palette and its texels
        palette = makepalette(kRed);
        ASSERT_EQ(texels->SetPalette(palette.get()), DD_OK);
        ASSERT_EQ(fill(texels.get(), 1), DD_OK);
        ASSERT_EQ(texels->QueryInterface(IID_IDirect3DTexture2, texture.putvoid()), DD_OK);
        ASSERT_EQ(device->SetTexture(0, texture.get()), D3D_OK);
    }
    // A palette with entry1 at 1 and blue at 2.
    ComPtr<IDirectDrawPalette> makepalette(DWORD entry1) {
        PALETTEENTRY entries[256] = {};
        entries[1] = {BYTE(entry1 >> 16), BYTE(entry1 >> 8), BYTE(entry1), 0};
        entries[2] = {0, 0, 255, 0};
        ComPtr<IDirectDrawPalette> p;
        EXPECT_EQ(dd4->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, p.put(), nullptr),
                  DD_OK);
        return p;
    }
    // A side x side quad at (x, y), textured when a texture is set.
    void drawquad(float x, float y, float side = 10) {
        std::vector<D3DTLVERTEX> q = {tl(x, y, 0.5f, 0xFFFFFFFF, 0, 0),
                                      tl(x + side, y, 0.5f, 0xFFFFFFFF, 1, 0),
                                      tl(x, y + side, 0.5f, 0xFFFFFFFF, 0, 1),
                                      tl(x + side, y + side, 0.5f, 0xFFFFFFFF, 1, 1)};
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, q.data(), 4, 0),
                  D3D_OK);
    }
    // In one scene a quad at (10, 10), then change, then a quad at (40, 10): the first shows
    // red, what the texture held before, and the second blue.
    void expectchangebetweendraws(const std::function<void()>& change) {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        drawquad(10, 10);
        ASSERT_NO_FATAL_FAILURE(change());
        drawquad(40, 10);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(pixel(15, 15), kRed);
        EXPECT_EQ(pixel(45, 15), kBlue);
    }
    // Every texel of the texture set to index straight into its memory, behind the layer's back
    // (no change is marked).
    void writebehindthelayer(uint8_t index) {
        ddraw::SurfaceView view;
        ASSERT_TRUE(ddraw::viewsurface(texels.get(), view));
        for (int y = 0; y < kSide; ++y)
            std::memset(view.pixels.pixels + y * view.pixels.pitch, index, kSide);
    }
    static HRESULT fill(IDirectDrawSurface4* s, DWORD colour) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = colour;
        return s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }
    void releasetexture() {
        if (device) device->SetTexture(0, nullptr);
        texture = nullptr;
        texels = nullptr;
        palette = nullptr;
        spare = nullptr;
    }
    void TearDown() override {
        releasetexture();
        BandDeviceTest::TearDown();
    }

    ComPtr<IDirectDrawSurface4> texels;
    ComPtr<IDirectDrawPalette> palette, spare;
    ComPtr<IDirect3DTexture2> texture;
};

} // namespace

// A palette entry changed between two draws: the first draw keeps the old colour.
TEST_F(QueuedDrawTest, PaletteEntriesChangeAfterTheDrawsBefore) {
    ASSERT_NO_FATAL_FAILURE(makeclearedscenedevice());
    ASSERT_NO_FATAL_FAILURE(makepalettisedtexture());
    expectchangebetweendraws([&] {
        PALETTEENTRY blue{0, 0, 255, 0};
        ASSERT_EQ(palette->SetEntries(0, 1, 1, &blue), DD_OK);
    });
}

// The texture's palette replaced between two draws, the old one released: the first draw was
// written with the old palette before its memory went (and was, likely, taken by the new one).
TEST_F(QueuedDrawTest, SetPaletteComesAfterTheDrawsBefore) {
    ASSERT_NO_FATAL_FAILURE(makeclearedscenedevice());
    ASSERT_NO_FATAL_FAILURE(makepalettisedtexture());
    expectchangebetweendraws([&] {
        ASSERT_EQ(texels->SetPalette(nullptr), DD_OK);
        palette = nullptr;
        palette = makepalette(kBlue);
        ASSERT_EQ(texels->SetPalette(palette.get()), DD_OK);
    });
}

// A bitmap copied through the target's device context over a quad drawn before it covers it.
TEST_F(QueuedDrawTest, DeviceContextWritesAfterTheDrawsBefore) {
    ASSERT_NO_FATAL_FAILURE(makeclearedscenedevice());
    auto [memory, bitmap] = solidbitmapdc(4, {0, 0, 255});
    ASSERT_NE(bitmap, nullptr);

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    drawquad(10, 10); // white
    HDC dc = nullptr;
    ASSERT_EQ(target->GetDC(&dc), DD_OK);
    EXPECT_TRUE(BitBlt(dc, 12, 12, 4, 4, memory, 0, 0, SRCCOPY));
    ASSERT_EQ(target->ReleaseDC(dc), DD_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    DeleteDC(memory);
    DeleteObject(bitmap);
    EXPECT_EQ(pixel(13, 13), kBlue);
    EXPECT_EQ(pixel(18, 18), 0xFFFFFFu);
}

// A flip inside a scene presents the clear before the scene and the draws made before it.
TEST_F(QueuedDrawTest, FlipPresentsTheDrawsBefore) {
    HWND window = host::createwindow(host::WindowSpec{"test", 0, 0, 800, 600, false, false});
    ASSERT_EQ(dd4->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd4->SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    desc.dwBackBufferCount = 1;
    ComPtr<IDirectDrawSurface4> primary;
    ASSERT_EQ(dd4->CreateSurface(&desc, primary.put(), nullptr), DD_OK);
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    ASSERT_EQ(primary->GetAttachedSurface(&caps, target.put()), DD_OK);
    ASSERT_EQ(d3d->CreateDevice(deviceguid(deviceindex(true)), target.get(), device.put(), nullptr),
              D3D_OK);
    ASSERT_EQ(d3d->CreateViewport(viewport.put(), nullptr), D3D_OK);
    ASSERT_EQ(device->AddViewport(viewport.get()), D3D_OK);
    D3DVIEWPORT2 vp = fullviewport(800, 600);
    ASSERT_EQ(viewport->SetViewport2(&vp), D3D_OK);
    ASSERT_EQ(device->SetCurrentViewport(viewport.get()), D3D_OK);

    uint32_t presented = 0, cleared = 0;
    host::setpresentobserver([&](int) {
        ddraw::SurfaceView v;
        if (!ddraw::viewsurface(primary.get(), v)) return;
        std::memcpy(&presented, v.pixels.pixels + 15 * v.pixels.pitch + 15 * 4, 4);
        std::memcpy(&cleared, v.pixels.pixels + 300 * v.pixels.pitch + 400 * 4, 4);
    });
    D3DRECT all{0, 0, 800, 600};
    ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET, kBlue, 1, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    drawquad(10, 10);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    host::setpresentobserver({});
    EXPECT_EQ(presented & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(cleared & 0xFFFFFF, kBlue);
    viewport = nullptr;
    device = nullptr;
    target = nullptr;
    primary = nullptr;
}

// A palettised texture is sampled through the widened copy its surface keeps (the quads are
// large enough for one to be made). Every way of writing the texture makes the copy again: in
// one scene on either device, the quad drawn before the change shows the old texels and the one
// after it the new ones, as does a quad in the next scene.
TEST_F(QueuedDrawTest, WidenedCopyFollowsEveryWriteOfTheTexture) {
    struct Case {
        const char* name;
        std::function<void()> change; // index 1 to blue, or the texels to 2
    } cases[] = {
        {"palette entries",
         [this] {
             PALETTEENTRY blue{0, 0, 255, 0};
             ASSERT_EQ(palette->SetEntries(0, 1, 1, &blue), DD_OK);
         }},
        {"another palette", [this] { ASSERT_EQ(texels->SetPalette(spare.get()), DD_OK); }},
        {"colour fill", [this] { ASSERT_EQ(fill(texels.get(), 2), DD_OK); }},
        {"blit",
         [this] {
             ComPtr<IDirectDrawSurface4> source =
                 surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, kSide, kSide, p8format());
             ASSERT_EQ(fill(source.get(), 2), DD_OK);
             ASSERT_EQ(texels->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
         }},
        {"device context",
         [this] {
             auto [memory, bitmap] = solidbitmapdc(4, {0, 0, 255});
             ASSERT_NE(bitmap, nullptr);
             HDC dc = nullptr;
             ASSERT_EQ(texels->GetDC(&dc), DD_OK);
             EXPECT_TRUE(StretchBlt(dc, 0, 0, kSide, kSide, memory, 0, 0, 4, 4, SRCCOPY));
             ASSERT_EQ(texels->ReleaseDC(dc), DD_OK);
             DeleteDC(memory);
             DeleteObject(bitmap);
         }},
    };
    for (bool hardware : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (hardware ? ", hardware" : ", software"));
            ASSERT_NO_FATAL_FAILURE(makeclearedscenedevice(hardware));
            ASSERT_NO_FATAL_FAILURE(makepalettisedtexture());
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            drawquad(0, 0, 40);
            ASSERT_NO_FATAL_FAILURE(c.change());
            drawquad(60, 0, 40);
            ASSERT_EQ(device->EndScene(), D3D_OK);
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            drawquad(120, 0, 40);
            ASSERT_EQ(device->EndScene(), D3D_OK);
            EXPECT_EQ(pixel(20, 20), kRed);
            EXPECT_EQ(pixel(80, 20), kBlue);
            EXPECT_EQ(pixel(140, 20), kBlue);
            releasetexture();
            releasedevice();
        }
}

// The copy is kept while nothing writes the texture through the layer: texels changed behind
// the layer's back (straight into the memory) do not show, since the copy is not made again.
TEST_F(QueuedDrawTest, WidenedCopyIsKeptWhileTheTextureIsUnchanged) {
    ASSERT_NO_FATAL_FAILURE(makeclearedscenedevice(false));
    ASSERT_NO_FATAL_FAILURE(makepalettisedtexture());
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    drawquad(0, 0, 40);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_NO_FATAL_FAILURE(writebehindthelayer(2));
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    drawquad(60, 0, 40);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(pixel(20, 20), kRed);
    EXPECT_EQ(pixel(80, 20), kRed);
}

// Quads each too small to pay for a copy make one once together they have drawn as many pixels
// as the texture has texels, frame after frame: texels then changed behind the layer's back no
// longer show. One such quad alone still reads the surface itself.
TEST_F(QueuedDrawTest, SmallDrawsOfAnUnchangedTextureTogetherMakeItsCopy) {
    for (int quads : {1, 8}) {
        SCOPED_TRACE(testing::Message() << quads << " small quads");
        ASSERT_NO_FATAL_FAILURE(makeclearedscenedevice(false));
        ASSERT_NO_FATAL_FAILURE(makepalettisedtexture());
        for (int k = 0; k < quads; ++k) {
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            drawquad(float(12 * k), 0);
            ASSERT_EQ(device->EndScene(), D3D_OK);
        }
        ASSERT_NO_FATAL_FAILURE(writebehindthelayer(2));
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        drawquad(0, 60);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(pixel(5, 65), quads == 1 ? kBlue : kRed);
        releasetexture();
        releasedevice();
    }
}

namespace {

// Two DirectDraw objects, each with a hardware-class device drawing on two threads into a
// target of its own: the fixture's (A) and a second one (B).
class TwoDriversTest : public QueuedDrawTest {
  protected:
    TwoDriversTest() { threads = 2; }

    struct Driver {
        ComPtr<IDirectDraw> dd;
        ComPtr<IDirectDraw4> dd4;
        ComPtr<IDirect3D3> d3d;
        ComPtr<IDirectDrawSurface4> target, plain;
        ComPtr<IDirect3DDevice3> device;
    };

    void makeother() {
        ASSERT_EQ(DirectDrawCreate(nullptr, other.dd.put(), nullptr), DD_OK);
        ASSERT_EQ(other.dd->QueryInterface(IID_IDirectDraw4, other.dd4.putvoid()), DD_OK);
        ASSERT_EQ(other.dd4->QueryInterface(IID_IDirect3D3, other.d3d.putvoid()), DD_OK);
        other.target = othersurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, xrgb8888());
        other.plain = othersurface(DDSCAPS_OFFSCREENPLAIN, xrgb8888());
        ASSERT_EQ(other.d3d->CreateDevice(deviceguid(deviceindex(true)), other.target.get(),
                                          other.device.put(), nullptr),
                  D3D_OK);
    }
    ComPtr<IDirectDrawSurface4> othersurface(DWORD caps, const DDPIXELFORMAT& format) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = caps | DDSCAPS_SYSTEMMEMORY;
        desc.dwWidth = desc.dwHeight = kSide;
        desc.ddpfPixelFormat = format;
        ComPtr<IDirectDrawSurface4> s;
        EXPECT_EQ(other.dd4->CreateSurface(&desc, s.put(), nullptr), DD_OK);
        return s;
    }
    void TearDown() override {
        other = Driver{};
        QueuedDrawTest::TearDown();
    }

    // The first pixel of one of B's surfaces, as 0x00RRGGBB.
    static uint32_t firstpixel(IDirectDrawSurface4* s) {
        ddraw::SurfaceView v;
        EXPECT_TRUE(ddraw::viewsurface(s, v));
        uint32_t p;
        std::memcpy(&p, v.pixels.pixels, 4);
        return p & 0xFFFFFF;
    }

    Driver other;
};

} // namespace

// A draw queued on A's device stays queued through work on B's surfaces, and is written first
// by whatever touches A's surfaces, or reads them from B (a blit out of A's target). B's device
// joining and leaving changes none of A's wiring.
TEST_F(TwoDriversTest, QueuedDrawIsWrittenOnlyByItsOwnDriversSurfaces) {
    struct Case {
        const char* name;
        std::function<void()> touch;
        bool writes; // whether the quad must be written by then
    } cases[] = {
        {"fill of B's surface", [this] { ASSERT_EQ(fill(other.plain.get(), 0), DD_OK); }, false},
        {"B's device context",
         [this] {
             HDC dc = nullptr;
             ASSERT_EQ(other.plain->GetDC(&dc), DD_OK);
             ASSERT_EQ(other.plain->ReleaseDC(dc), DD_OK);
         },
         false},
        {"B's device made and released",
         [this] {
             other.device = nullptr;
             ASSERT_NO_FATAL_FAILURE(makeother());
             other = Driver{};
         },
         false},
        {"fill of A's surface",
         [this] {
             ComPtr<IDirectDrawSurface4> s =
                 surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, kSide, kSide, xrgb8888());
             ASSERT_EQ(fill(s.get(), 0), DD_OK);
         },
         true},
        {"blit from A's target into B's surface",
         [this] {
             RECT quad{10, 10, 10 + kSide, 10 + kSide};
             ASSERT_EQ(other.plain->Blt(nullptr, target.get(), &quad, DDBLT_WAIT, nullptr), DD_OK);
             EXPECT_EQ(firstpixel(other.plain.get()), 0xFFFFFFu) << "B's copy of the quad";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makeclearedscenedevice());
        ASSERT_NO_FATAL_FAILURE(makeother());
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(other.device->BeginScene(), D3D_OK);
        drawquad(10, 10); // white, on A
        ASSERT_NO_FATAL_FAILURE(c.touch());
        EXPECT_EQ(pixel(15, 15), c.writes ? 0xFFFFFFu : 0u);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(pixel(15, 15), 0xFFFFFFu);
        // A's wiring is whole after whatever B did: its next queued draw is written by a fill.
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        drawquad(40, 10);
        ASSERT_EQ(fill(target.get(), 0), DD_OK);
        EXPECT_EQ(pixel(45, 15), 0u) << "the fill over the second quad";
        ASSERT_EQ(device->EndScene(), D3D_OK);
        if (other.device) {
            ASSERT_EQ(other.device->EndScene(), D3D_OK);
        }
        other = Driver{};
        releasedevice();
    }
}

// A's draws that read B's texture or palette are not left queued past them: B's surfaces write
// only B's devices' draws, so changing the texture or its palette right after the draw leaves
// the draw as it was.
TEST_F(TwoDriversTest, DrawReadingAnotherDriversTextureIsNotLeftQueued) {
    ASSERT_NO_FATAL_FAILURE(makeclearedscenedevice());
    ASSERT_NO_FATAL_FAILURE(makeother());
    ComPtr<IDirectDrawSurface4> othertexels = othersurface(DDSCAPS_TEXTURE, xrgb8888());
    ASSERT_EQ(fill(othertexels.get(), kRed), DD_OK);
    ComPtr<IDirect3DTexture2> othertexture;
    ASSERT_EQ(othertexels->QueryInterface(IID_IDirect3DTexture2, othertexture.putvoid()), DD_OK);
    ASSERT_EQ(device->SetTexture(0, othertexture.get()), D3D_OK);
    expectchangebetweendraws([&] { ASSERT_EQ(fill(othertexels.get(), kBlue), DD_OK); });
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
}

// A palette made by B and attached to A's texture: changing its entries writes A's draws first.
TEST_F(TwoDriversTest, AnotherDriversPaletteWritesTheDrawsThatReadIt) {
    ASSERT_NO_FATAL_FAILURE(makeclearedscenedevice());
    ASSERT_NO_FATAL_FAILURE(makeother());
    texels = surface(DDSCAPS_TEXTURE, kSide, kSide, p8format());
    PALETTEENTRY entries[256] = {};
    entries[1] = {255, 0, 0, 0};
    ASSERT_EQ(
        other.dd4->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, palette.put(), nullptr),
        DD_OK);
    ASSERT_EQ(texels->SetPalette(palette.get()), DD_OK);
    ASSERT_EQ(fill(texels.get(), 1), DD_OK);
    ASSERT_EQ(texels->QueryInterface(IID_IDirect3DTexture2, texture.putvoid()), DD_OK);
    ASSERT_EQ(device->SetTexture(0, texture.get()), D3D_OK);
    expectchangebetweendraws([&] {
        PALETTEENTRY blue{0, 0, 255, 0};
        ASSERT_EQ(palette->SetEntries(0, 1, 1, &blue), DD_OK);
    });
}
