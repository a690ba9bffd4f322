/*
 * Drives windowed programs by script and judges what they produce. The resize-storm check builds a
 * short and a long script, passes each to the measuring run, then compares exit status, picture
 * count and peak memory. The measuring run forks a helper, which starts the program under a
 * limited stack and sends its figures back through a pipe. The other functions are stateless
 * arithmetic on pictures and points.
 */
#include "windowedrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

ProgramRun runscript(const std::string& program, const std::string& script, int stepMs,
                     const std::string& folder) {
    RunOptions options;
    options.script = script;
    options.clockStepMs = stepMs;
    options.folder = folder;
    return runprogram(program, options);
}

long countfar(const Picture& a, const Picture& b, int tolerance) {
    if (a.width != b.width || a.height != b.height)
        return long(std::max(a.rgb.size(), b.rgb.size()));
    long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += std::abs(a.red(x, y) - b.red(x, y)) > tolerance ||
                 std::abs(a.green(x, y) - b.green(x, y)) > tolerance ||
                 std::abs(a.blue(x, y) - b.blue(x, y)) > tolerance;
    return n;
}

ScreenPoint projectpoint(int width, int height, double x, double y, double z) {
    // With a cotangent of about 1.732, the point (1, 0, 2) in a 300 x 200 client gets ndcX 0.577
    // and shows near (236.6, 100).
    const double cotangent = 1 / std::tan(M_PI / 6);
    const double ndcX = double(height) / width * cotangent * x / z;
    const double ndcY = cotangent * y / z;
    return {(ndcX + 1) / 2 * width, (1 - ndcY) / 2 * height};
}

Turned turnz(double x, double y, double angle) {
    return {x * std::cos(angle) + y * std::sin(angle), -x * std::sin(angle) + y * std::cos(angle)};
}

bool isblack(const Picture& picture, int x, int y) {
    return picture.red(x, y) <= 8 && picture.green(x, y) <= 8 && picture.blue(x, y) <= 8;
}

std::string resizestorm(int first, int count) {
    std::string script;
    for (int i = 0; i < count; ++i)
        script +=
            "at " + std::to_string(first + i) + (i % 2 ? " resize 320 240\n" : " resize 300 200\n");
    return script;
}

void expectresizestormendscleanly(const std::string& program, const std::string& endKey) {
    constexpr long stack = 512 * 1024;
    RunOptions options;
    options.clockStepMs = 10;
    // The 50 resizes fall at 2 to 51, so the capture shares its number with the last one, and the
    // key follows at 52.
    options.script = resizestorm(2, 50) + "at 51 capture\nat 52 tap " + endKey + "\n";
    const MeasuredRun few = runmeasured(program, options, stack);
    options.script = resizestorm(2, 1000) + "at 1001 capture\nat 1002 tap " + endKey + "\n";
    const MeasuredRun many = runmeasured(program, options, stack);
    ASSERT_EQ(few.status, 0);
    ASSERT_EQ(many.status, 0);
    EXPECT_EQ(few.pictures, 1);
    EXPECT_EQ(many.pictures, 1);
    EXPECT_GT(few.peakKilobytes, 0);
    // The 2048 KiB floor applies while the short run peaks below 20480 KiB.
    EXPECT_LT(many.peakKilobytes, few.peakKilobytes + std::max(few.peakKilobytes / 10, 2048L));
}

MeasuredRun runmeasured(const std::string& program, const RunOptions& options, long stackBytes) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t helper = fork();
    if (helper == 0) {
        close(channel[0]);
        // Limits pass to child processes, so setting this in the helper leaves the test process's
        // own stack limit alone.
        rlimit stack{rlim_t(stackBytes), rlim_t(stackBytes)};
        setrlimit(RLIMIT_STACK, &stack);
        MeasuredRun measured;
        const ProgramRun run = runprogram(program, options);
        rusage usage{};
        // Counts only children already waited for, so it must follow the run.
        getrusage(RUSAGE_CHILDREN, &usage);
        measured.status = run.status;
        measured.peakKilobytes = usage.ru_maxrss;
        measured.pictures = int(run.pictures.size());
        // _exit skips exit handlers and static destructors, so cleanup is called explicitly.
        removescratchfolders();
        const bool written = write(channel[1], &measured, sizeof measured) == sizeof measured;
        _exit(written ? 0 : 1);
    }
    // Without this close, the read below would never see end of file if the helper died before
    // writing.
    close(channel[1]);
    MeasuredRun measured;
    if (read(channel[0], &measured, sizeof measured) != sizeof measured) measured = MeasuredRun{};
    close(channel[0]);
    waitpid(helper, nullptr, 0);
    return measured;
}
