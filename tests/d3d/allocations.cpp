/*
 * Replaces the global operator new and delete so that each request, even a failing one, bumps one
 * atomic counter that a test can read before and after the work it measures; sanitizer builds
 * replace nothing.
 */
#include "allocations.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define DEMO3D_SANITIZER_NEW 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DEMO3D_SANITIZER_NEW 1
#endif

#ifdef DEMO3D_SANITIZER_NEW

int64_t allocationcount() {
    return -1;
}

#else

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialised, so allocations made by static constructors count too.
std::atomic<int64_t> allocations{0};
} // namespace

int64_t allocationcount() {
    return allocations.load(std::memory_order_relaxed);
}

// The replacements the whole test program uses: counted, otherwise malloc (or aligned_alloc) and
// free. The array forms call these.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for exhausted memory here.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void* operator new(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // aligned_alloc wants a multiple of the alignment: 40 bytes at 32 become 64, and 0 becomes 32.
    const std::size_t a = std::size_t(align), rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p, std::align_val_t) noexcept {
    // free also takes aligned_alloc's memory, so the alignment goes unused.
    std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

#endif
