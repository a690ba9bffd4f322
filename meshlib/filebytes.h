// A file's bytes for the reader: a regular file mapped read-only (already in memory when it is in
// the page cache, so nothing is copied), unmapped when the record goes.
#pragma once

#include "meshlib/xfile.h"

struct FileBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    // Throws XFileError ("cannot be read: " and the reason readregularfile gives) when path is
    // not a regular file that can be read whole.
    explicit FileBytes(const char* path);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    ByteSpan bytes() const { return {data, size}; }
};

// Files larger than this are refused before reading: no mesh the library can return comes near.
constexpr size_t maxFileBytes = size_t(256) << 20;
