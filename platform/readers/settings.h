// The environment settings that steer the host: headless runs, windowed full-screen programs,
// captures, scripts, the stepped clock, the machine profile, pacing, the frame-rate line, the
// device's threads and the instruction set its span loops use.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct Settings {
    bool headless = false;      // DEMO3D_HEADLESS=1: no window, no display
    bool windowed = false;      // DEMO3D_WINDOWED=1: full-screen programs get a mode-sized window
    std::string captureDir;     // DEMO3D_CAPTURE: where pictures go as PNG ("" = no capture)
    std::string scriptPath;     // DEMO3D_SCRIPT: the event script ("" = none)
    std::string profilePath;    // DEMO3D_PROFILE: the machine profile ("" = the built-in one)
    bool steppedClock = false;  // DEMO3D_CLOCK=step:MS
    uint32_t stepMs = 0;        // milliseconds added per presented picture when steppedClock
    bool vsync = true;          // DEMO3D_VSYNC (default on): real windows wait for the refresh
    bool showFps = false;       // DEMO3D_FPS=1: frame rate and frame time once a second
    int threads = 0;            // DEMO3D_THREADS: threads the device draws on (0 = not set)
    bool baselineSpans = false; // DEMO3D_SIMD=sse2: the span loops' SSE2 build, whatever the CPU
};

// The most threads DEMO3D_THREADS may ask for.
constexpr int kMaxThreads = 64;

// Fills settings from the environment. A switch is "1" (on) or "0" (off); unset or empty is its
// default (off, but on for DEMO3D_VSYNC).
// DEMO3D_CAPTURE's folder is created when missing. On a value that cannot be used, returns false
// with error = "VARIABLE: what is wrong".
bool readsettings(Settings& settings, std::string& error);

// The same, reading variables through lookup (name -> value, nullptr when unset), for tests.
bool readsettingsfrom(const char* (*lookup)(const char* name), Settings& settings,
                      std::string& error);

} // namespace host
