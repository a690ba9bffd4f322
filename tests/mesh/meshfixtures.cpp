/*
 * Runs the mesh library's LoadMeshFromXFile export on a file and gathers all it returns into a
 * LoadOutcome that the tests can inspect. Bytes go the same way: they are written to a temporary
 * file, loaded from there, and the file is removed. The export is bound on the first load and kept
 * for later ones.
 */
#include "tests/mesh/meshfixtures.h"

#include "common/scene/meshlibrary.h"
#include "meshlib/matrixlib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

LoadOutcome loadxfile(const std::string& path) {
    static auto load = reinterpret_cast<LoadMeshFromXFileFunction>(
        bindmeshexport(meshlibrarypath(), "LoadMeshFromXFile"));
    LoadOutcome outcome;
    // Null and zero are possible answers of the library, so the outputs start at other values;
    // blocksNull then proves that the library itself wrote the nulls.
    void* vertexBlock = reinterpret_cast<void*>(1);
    void* indexBlock = reinterpret_cast<void*>(1);
    int32_t vertexCount = -1, indexCount = -1;
    testing::internal::CaptureStderr();
    outcome.result = load(path.c_str(), &vertexBlock, &vertexCount, &indexBlock, &indexCount);
    outcome.errorOutput = testing::internal::GetCapturedStderr();
    outcome.blocksNull = vertexBlock == nullptr && indexBlock == nullptr;
    if (vertexCount > 0 && vertexBlock) {
        outcome.vertices.resize(size_t(vertexCount));
        // A vertex is eight floats, hence 32 bytes; an index takes 2.
        std::memcpy(outcome.vertices.data(), vertexBlock, 32 * size_t(vertexCount));
    }
    if (indexCount > 0 && indexBlock) {
        outcome.indices.resize(size_t(indexCount));
        std::memcpy(outcome.indices.data(), indexBlock, 2 * size_t(indexCount));
    }
    return outcome;
}

LoadOutcome loadxbytes(const std::string& bytes, const std::string& name) {
    // The process id keeps the tests' files apart when ctest runs them side by side.
    std::filesystem::path path =
        std::filesystem::path(testing::TempDir()) / (std::to_string(getpid()) + "-" + name);
    {
        // The inner block closes the stream, so all bytes are on disk before the library opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    LoadOutcome outcome = loadxfile(path.string());
    std::filesystem::remove(path);
    return outcome;
}

int linecount(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    // "a\nb" has one newline and an unfinished last line, so it counts 2; "a\n" counts 1 and empty
    // text 0.
    return lines + (!text.empty() && text.back() != '\n');
}
