// Under ThreadSanitizer the run-time starts a service thread of its own along with the process's
// first thread. Starting (and joining) that first thread before any test runs keeps the thread
// counts the band tests take about the device's own threads.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#include <thread>

namespace {
const bool serviceThreadStarted = [] {
    std::thread([] {}).join();
    return true;
}();
} // namespace
#endif
#endif
