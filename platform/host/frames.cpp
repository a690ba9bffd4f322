// Frame accounting: what follows each picture shown. Pacing to the refresh, the frame-rate
// meter, the pictures' count and captures, the stepped clock, and the script's next events.
#include "platform/host/display.h"
#include "platform/host/hoststate.h"
#include "platform/host/stopsignals.h"
#include "platform/win32/process.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace host {
namespace {

double steadyms() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

// Waits for the refresh after a present into a real window (unless DEMO3D_VSYNC=0).
void pace(Window& w) {
    State& s = state();
#ifdef __EMSCRIPTEN__
    return; // the page's present has waited for the browser's next frame
#endif
    if (!w.real || !s.settings.vsync) return;
    Frames& f = s.frames;
    if (!f.pacerReady) {
        f.pacer = makepacer(display::refreshrate(w.real), display::renderervsync(w.real));
        f.pacerReady = true;
    }
    const bool rendererWaited = f.pacer.rendererWaits;
    const double wait = pacingwait(f.pacer, steadyms());
    if (rendererWaited && !f.pacer.rendererWaits) display::stoprenderervsync(w.real);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
}

// DEMO3D_FPS: once a second, the frame rate and the mean frame time.
void countframe() {
    State& s = state();
    if (!s.settings.showFps) return;
    auto now = std::chrono::steady_clock::now();
    FrameMeter& m = s.frames.meter;
    if (m.since == std::chrono::steady_clock::time_point{}) {
        m = FrameMeter{now, 0};
        return;
    }
    ++m.frames;
    const double spanMs = std::chrono::duration<double, std::milli>(now - m.since).count();
    if (spanMs < 1000) return;
    char line[64];
    std::snprintf(line, sizeof line, "%.1f frames/s, %.2f ms a frame", 1000.0 * m.frames / spanMs,
                  spanMs / m.frames);
    printline(line);
    m = FrameMeter{now, 0};
}

// DEMO3D_CAPTURE: the picture just counted as a PNG file, when the script asks for it (or asks
// for none in particular).
void capture(const Picture& picture) {
    State& s = state();
    const Frames& f = s.frames;
    if (s.settings.captureDir.empty()) return;
    if (!f.captureFrames.empty() && !f.captureFrames.count(f.pictures)) return;
    std::string error;
    if (!savepicture(capturepath(s.settings.captureDir, f.pictures), picture, error)) {
        // The run was asked for its pictures: one that cannot save them ends, unwinding as every
        // other end does.
        printline(error);
        throw ProgramEnd{1};
    }
}

// The stepped clock (DEMO3D_CLOCK=step:MS) moves on by one step a picture.
void stepclock() {
    State& s = state();
    if (s.settings.steppedClock) s.frames.steppedMs += s.settings.stepMs;
}

} // namespace

void endframe(HWND window, const Picture& picture) {
    State& s = state();
    Window* w = findwindow(window);
    if (w && w->real) pace(*w);
    countframe();
    ++s.frames.pictures;
    capture(picture);
    stepclock();
    endscriptframe();
    if (s.frames.presentObserver) s.frames.presentObserver(s.frames.pictures);
    pumpevents(); // fires the script events now due, then takes the display's events
}

int picturecount() {
    return state().frames.pictures;
}

void setpresentobserver(std::function<void(int picture)> observer) {
    state().frames.presentObserver = std::move(observer);
}

uint32_t milliseconds() {
    State& s = state();
    if (s.settings.steppedClock) return s.frames.steppedMs;
    auto elapsed = std::chrono::steady_clock::now() - s.frames.startTime;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace host
