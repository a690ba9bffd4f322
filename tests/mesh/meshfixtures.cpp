#include "tests/mesh/meshfixtures.h"

#include "common/scene/meshlibrary.h"
#include "meshlib/matrixlib.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

void appendle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

} // namespace

LoadOutcome loadxfile(const std::string& path) {
    static auto load = reinterpret_cast<LoadMeshFromXFileFunction>(
        bindmeshexport(meshlibrarypath(), "LoadMeshFromXFile"));
    LoadOutcome outcome;
    void* vertexBlock = reinterpret_cast<void*>(1);
    void* indexBlock = reinterpret_cast<void*>(1);
    int32_t vertexCount = -1, indexCount = -1;
    testing::internal::CaptureStderr();
    outcome.result = load(path.c_str(), &vertexBlock, &vertexCount, &indexBlock, &indexCount);
    outcome.errorOutput = testing::internal::GetCapturedStderr();
    outcome.blocksNull = vertexBlock == nullptr && indexBlock == nullptr;
    if (vertexCount > 0 && vertexBlock) {
        outcome.vertices.resize(size_t(vertexCount));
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
    return lines + (!text.empty() && text.back() != '\n');
}

BinaryWriter& BinaryWriter::token(uint16_t code) {
    appendle(bytes, code, 2);
    return *this;
}
BinaryWriter& BinaryWriter::name(const std::string& text) {
    token(1);
    appendle(bytes, uint32_t(text.size()), 4);
    bytes += text;
    return *this;
}
BinaryWriter& BinaryWriter::string(const std::string& text) {
    token(2);
    appendle(bytes, uint32_t(text.size()), 4);
    bytes += text;
    return token(0x14);
}
BinaryWriter& BinaryWriter::integers(const std::vector<uint32_t>& values) {
    token(6);
    appendle(bytes, uint32_t(values.size()), 4);
    for (uint32_t v : values)
        appendle(bytes, v, 4);
    return *this;
}
BinaryWriter& BinaryWriter::floats(const std::vector<float>& values) {
    token(7);
    appendle(bytes, uint32_t(values.size()), 4);
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        appendle(bytes, bits, 4);
    }
    return *this;
}

std::string mszipcompress(const std::string& file, size_t chunkSize) {
    std::string header = file.substr(0, 16);
    if (header.compare(8, 4, "bin ") == 0) header.replace(8, 4, "bzip");
    if (header.compare(8, 4, "txt ") == 0) header.replace(8, 4, "tzip");
    std::string out = header;
    appendle(out, uint32_t(file.size()), 4);
    std::string body = file.substr(16);
    std::string previous;
    for (size_t at = 0; at < body.size(); at += chunkSize) {
        std::string chunk = body.substr(at, chunkSize);
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (!previous.empty())
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(previous.data()),
                                 uInt(previous.size()));
        std::string packed(deflateBound(&z, uLong(chunk.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_in = uInt(chunk.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        appendle(out, uint32_t(chunk.size()), 2);
        appendle(out, uint32_t(packed.size() + 2), 2);
        out += "CK" + packed;
        previous = chunk;
    }
    return out;
}
