// A file's bytes for the reader: a regular file read whole into memory (files are capped at
// maxFileBytes).
#pragma once

#include "meshlib/xfile.h"

struct FileBytes {
    OwnedBytes stored;

    // Throws XFileError ("cannot be read: " and the reason readregularfile gives) when path is
    // not a regular file that can be read whole.
    explicit FileBytes(const char* path);

    ByteSpan bytes() const { return stored.span(); }
};

// Files larger than this are refused before reading: no mesh the library can return comes near.
constexpr size_t maxFileBytes = size_t(256) << 20;
