/*
 * Fills a Settings from environment variables, each fetched through a lookup function so that the
 * source can be swapped. readsettingsfrom resets the settings and then runs the readers one after
 * another; the first value that cannot be used ends the chain, and its message is the one
 * returned. Reading also touches the disk, since the capture folder is created and tried out with
 * a probe file.
 */
#include "platform/readers/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace host {
namespace {

using Lookup = const char* (*)(const char*);

// Folds null into "", which is why the readers treat an unset variable and an empty one alike.
std::string valueof(Lookup lookup, const char* name) {
    const char* value = lookup(name);
    return value ? value : "";
}

// Only the exact texts "0" and "1" count, so "true" or "1 " is an error, and then the switch keeps
// its earlier value.
bool readswitch(Lookup lookup, const char* name, bool& on, std::string& error,
                bool byDefault = false) {
    std::string value = valueof(lookup, name);
    if (value.empty()) {
        on = byDefault;
        return true;
    }
    if (value == "0") {
        on = false;
        return true;
    }
    if (value == "1") {
        on = true;
        return true;
    }
    error = std::string(name) + ": '" + value + "' is neither 1 (on) nor 0 (off)";
    return false;
}

// Whether a file can be made in dir: a probe file is created and removed again, so the answer is
// the system's, permissions, read-only mounts and full inode tables included.
bool canwritein(const std::string& dir, std::string& reason) {
    // mkstemp replaces the six X's in this string with a unique ending, so the buffer must be
    // writable, and unlink below finds the real name in it.
    std::string probe = dir + "/.demo3d-probe-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

bool readcapturedir(Lookup lookup, std::string& dir, std::string& error) {
    dir = valueof(lookup, "DEMO3D_CAPTURE");
    if (dir.empty()) return true;
    std::error_code made, checked;
    // Makes missing parent folders too. A failure is not acted on here, because what counts is
    // whether the folder exists afterwards.
    std::filesystem::create_directories(dir, made);
    std::string reason;
    if (!std::filesystem::is_directory(dir, checked)) {
        // The creation's error is the cause; the check's would only say the folder is missing.
        const std::error_code& cause = made ? made : checked;
        reason = cause ? cause.message() : "not a folder";
    } else if (canwritein(dir, reason)) {
        return true;
    }
    error = "DEMO3D_CAPTURE: cannot use or create the folder '" + dir + "': " + reason;
    return false;
}

// "step:MS" with MS a whole number from 1 to 2^32-1.
bool readclock(Lookup lookup, Settings& settings, std::string& error) {
    std::string value = valueof(lookup, "DEMO3D_CLOCK");
    if (value.empty()) return true;
    const std::string prefix = "step:";
    std::string digits =
        value.compare(0, prefix.size(), prefix) == 0 ? value.substr(prefix.size()) : "";
    // Ten digits are enough for 4294967295, and the cap keeps stoull from throwing on a huge
    // number. 4294967296 also has ten digits and is caught by the UINT32_MAX test below. Extra
    // leading zeros count towards the ten.
    bool valid = !digits.empty() && digits.size() <= 10 &&
                 digits.find_first_not_of("0123456789") == std::string::npos;
    unsigned long long ms = valid ? std::stoull(digits) : 0;
    if (!valid || ms == 0 || ms > UINT32_MAX) {
        error = "DEMO3D_CLOCK: '" + value +
                "' is not step:MS with MS a positive whole number of milliseconds";
        return false;
    }
    settings.steppedClock = true;
    settings.stepMs = static_cast<uint32_t>(ms);
    return true;
}

// A whole number from 1 to kMaxThreads.
bool readthreads(Lookup lookup, int& threads, std::string& error) {
    const std::string value = valueof(lookup, "DEMO3D_THREADS");
    if (value.empty()) return true;
    // Two digits cover kMaxThreads and keep stoi within range; a limit above 99 would need a
    // longer cap here. Text that fails becomes 0, which the range test below refuses.
    const bool digits =
        value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
    const int count = digits ? std::stoi(value) : 0;
    if (count < 1 || count > kMaxThreads) {
        error = "DEMO3D_THREADS: '" + value + "' is not a whole number of threads from 1 to " +
                std::to_string(kMaxThreads);
        return false;
    }
    threads = count;
    return true;
}

// "sse2" (the baseline build), or unset or empty for the best the CPU has.
bool readsimd(Lookup lookup, bool& baseline, std::string& error) {
    const std::string value = valueof(lookup, "DEMO3D_SIMD");
    baseline = value == "sse2";
    if (value.empty() || baseline) return true;
    error = "DEMO3D_SIMD: '" + value + "' is not sse2 (or empty for the best the CPU has)";
    return false;
}

const char* environmentlookup(const char* name) {
    return std::getenv(name);
}

} // namespace

bool readsettingsfrom(Lookup lookup, Settings& settings, std::string& error) {
    // Readers of unset variables may return without writing anything, so the defaults must be in
    // place first, and nothing from an earlier call survives.
    settings = Settings{};
    settings.scriptPath = valueof(lookup, "DEMO3D_SCRIPT");
    settings.profilePath = valueof(lookup, "DEMO3D_PROFILE");
    // The order matters on failure: a bad switch stops the chain before the capture folder is
    // created. Settings read before the failing one stay filled in.
    return readswitch(lookup, "DEMO3D_HEADLESS", settings.headless, error) &&
           readswitch(lookup, "DEMO3D_WINDOWED", settings.windowed, error) &&
           readswitch(lookup, "DEMO3D_VSYNC", settings.vsync, error, true) &&
           readswitch(lookup, "DEMO3D_FPS", settings.showFps, error) &&
           readcapturedir(lookup, settings.captureDir, error) &&
           readclock(lookup, settings, error) && readthreads(lookup, settings.threads, error) &&
           readsimd(lookup, settings.baselineSpans, error);
}

bool readsettings(Settings& settings, std::string& error) {
    return readsettingsfrom(environmentlookup, settings, error);
}

} // namespace host
