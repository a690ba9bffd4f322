/*
 * Runs a program under the host with scripted input and measures the time between its presented
 * pictures. The run's settings become a display profile and an event script, both handed to the
 * host before the program's main starts. A present observer then collects one interval per picture
 * once the warm-up is over, and the script's Escape ends the program. The median of those
 * intervals is the result.
 */
#include "bench/framerun.h"

#include "platform/directinput/dinput.h"
#include "platform/forms/forms.h"
#include "platform/host/host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kStepMs = 16;

// The mode selection keeps the second-to-last mode accepted, so each profile offers the size
// wanted and one larger.
host::Profile profilefor(const Size& size) {
    host::Profile profile = host::builtinprofile();
    profile.modes = {{size.width, size.height, 32}, {size.width + 256, size.height + 256, 32}};
    return profile;
}

std::vector<host::ScriptEvent> scriptfor(const FrameRun& run) {
    std::vector<host::ScriptEvent> script;
    if (run.windowed) {
        host::ScriptEvent resize;
        resize.kind = host::EventKind::Resize;
        resize.width = run.size.width;
        resize.height = run.size.height;
        script.push_back(resize);
    }
    if (!run.captureDir.empty()) {
        host::ScriptEvent capture;
        capture.frame = run.capturePicture;
        capture.kind = host::EventKind::Capture;
        script.push_back(capture);
    }
    host::ScriptEvent escape;
    // With warmup 10 and timed 200, pictures 11 to 210 are timed and Escape is tapped at frame
    // 211.
    escape.frame = run.warmup + run.timed + 1;
    escape.kind = host::EventKind::Tap;
    escape.key = DIK_ESCAPE;
    script.push_back(escape);
    return script;
}

} // namespace

const std::vector<Size>& sizes() {
    static const std::vector<Size> list = {{800, 600}, {1024, 768}};
    return list;
}

std::string sizetext(const Size& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Takes a copy because it sorts; an even count averages the two middle values, and no values give
// 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double medianframems(const FrameRun& run) {
    host::Settings settings;
    settings.headless = true;
    settings.steppedClock = true;
    settings.stepMs = kStepMs;
    settings.threads = run.threads;
    settings.captureDir = run.captureDir;
    if (!run.captureDir.empty()) std::filesystem::create_directories(run.captureDir);
    host::startwith(run.name, settings, profilefor(run.size), scriptfor(run));

    std::vector<double> frameMs;
    Clock::time_point previous = Clock::now();
    host::setpresentobserver([&](int picture) {
        const Clock::time_point now = Clock::now();
        if (picture > run.warmup)
            frameMs.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
        if (run.onpicture) run.onpicture(picture);
        // Read again after the callback, so time spent in onpicture is not charged to the next
        // picture.
        previous = Clock::now();
    });
    const int status = forms::runstarted(run.main);
    // The observer refers to this function's locals, so it is removed before they go out of scope.
    host::setpresentobserver({});
    host::finish();
    // A short or failed run is only reported; the median of what was collected is still returned.
    if (status != 0 || int(frameMs.size()) != run.timed)
        std::fprintf(stderr, "%s at %s ended with status %d after %zu timed pictures\n", run.name,
                     sizetext(run.size).c_str(), status, frameMs.size());
    return median(frameMs);
}

} // namespace bench
