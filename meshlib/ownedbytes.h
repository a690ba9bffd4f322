// Large byte buffers for the reader (a file's bytes, a compressed file's inflated body), left as
// they are until written: no zero fill before a read or an inflate overwrites them. On Linux a
// buffer of several megabytes is asked for in huge pages, which it fills with a handful of page
// faults instead of one for every 4 KB (a quarter of the time of a large compressed file went to
// those).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

using ByteSpan = std::span<const uint8_t>;

struct OwnedBytes {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t mappedBytes = 0; // > 0: data is a mapping of this length, else from new[]

    OwnedBytes() = default;
    OwnedBytes(OwnedBytes&& other) noexcept;
    OwnedBytes& operator=(OwnedBytes&& other) noexcept;
    ~OwnedBytes();

    ByteSpan span() const { return {data, size}; }
};

// size uninitialised bytes. Throws std::bad_alloc when they cannot be had.
OwnedBytes ownedbytes(size_t size);
