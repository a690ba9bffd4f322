#include "meshlib/ownedbytes.h"

#include <new>
#include <utility>
#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#endif

namespace {

#ifndef __EMSCRIPTEN__
constexpr size_t hugePageBytes = size_t(2) << 20;

// A private anonymous mapping of size rounded up to whole huge pages, which the kernel may back
// with them; nullptr when the mapping fails.
uint8_t* maphuge(size_t size, size_t& mappedBytes) {
    mappedBytes = (size + hugePageBytes - 1) & ~(hugePageBytes - 1);
    void* mapped =
        mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    // Only advice: where huge pages are off, the mapping still works with small ones.
    madvise(mapped, mappedBytes, MADV_HUGEPAGE);
    return static_cast<uint8_t*>(mapped);
}
#endif

void release(OwnedBytes& bytes) {
#ifndef __EMSCRIPTEN__
    if (bytes.mappedBytes) {
        munmap(bytes.data, bytes.mappedBytes);
        return;
    }
#endif
    delete[] bytes.data;
}

} // namespace

OwnedBytes::OwnedBytes(OwnedBytes&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)),
      mappedBytes(std::exchange(other.mappedBytes, 0)) {}

OwnedBytes& OwnedBytes::operator=(OwnedBytes&& other) noexcept {
    if (this != &other) {
        release(*this);
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
        mappedBytes = std::exchange(other.mappedBytes, 0);
    }
    return *this;
}

OwnedBytes::~OwnedBytes() {
    release(*this);
}

OwnedBytes ownedbytes(size_t size) {
    OwnedBytes bytes;
    bytes.size = size;
#ifndef __EMSCRIPTEN__
    // Below a huge page the heap is as quick and wastes nothing.
    if (size >= hugePageBytes) {
        bytes.data = maphuge(size, bytes.mappedBytes);
        if (!bytes.data) throw std::bad_alloc();
        return bytes;
    }
#endif
    bytes.data = new uint8_t[size];
    return bytes;
}
