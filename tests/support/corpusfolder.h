// The corpus of real files made by others (bitmaps, X files), kept outside the repository. The
// build is told where it lies (the DEMO3D_CORPUS_DIR cache setting); a checkout without it runs
// the corpus tests as skipped, each saying where it looked.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The corpus folder the build was configured with.
inline std::string corpusroot() {
    return DEMO3D_CORPUS_DIR;
}

// Whether the corpus folder `part` (e.g. "bmp", "xfiles") is there.
inline bool corpuspresent(const std::string& part) {
    std::error_code ec;
    return std::filesystem::is_directory(corpusroot() + "/" + part, ec);
}

// Ends the current test as skipped when the corpus folder `part` is missing.
#define SKIP_WITHOUT_CORPUS(part)                                                                  \
    if (!corpuspresent(part))                                                                      \
    GTEST_SKIP() << "corpus test skipped: no corpus folder at " << corpusroot() << "/" << (part)
