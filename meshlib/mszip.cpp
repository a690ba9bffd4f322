// MSZIP bodies of compressed X files: after the 16-byte header a 4-byte size of the whole
// uncompressed file, then chunks of [uint16 uncompressed size][uint16 compressed size]"CK" and raw
// deflate data. Each chunk may refer back into the previous chunk's output, so that output is the
// dictionary of the next chunk.
//
// The declared size bounds everything: above the file cap it is refused before anything is
// inflated, the output buffer is made once at that size, and chunks that would outgrow it are
// refused while their headers are read, so a hostile file can never make the reader hold more.
#include "meshlib/filebytes.h"
#include "meshlib/rawinflate.h"
#include "meshlib/xfile.h"

namespace {

constexpr size_t sizeFieldBytes = 4;
constexpr size_t chunkHeaderBytes = 4;
constexpr size_t chunkSignatureBytes = 2;

uint32_t readle(ByteSpan bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= uint32_t(bytes[at + i]) << (8 * i);
    return value;
}

[[noreturn]] void failat(size_t offset, const std::string& what) {
    throw XFileError("compressed byte " + std::to_string(offset) + ": " + what);
}

// The chunks after the size field, checked against the file's end and the body's size; fileAt
// receives the file offset of each chunk's header, for messages.
std::vector<DeflateChunk> readchunks(ByteSpan bytes, size_t at, uint32_t declared, size_t bodySize,
                                     std::vector<size_t>& fileAt) {
    std::vector<DeflateChunk> chunks;
    size_t inflated = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < chunkHeaderBytes + chunkSignatureBytes)
            failat(at, "truncated chunk header");
        size_t chunkSize = readle(bytes, at, 2);
        size_t packedSize = readle(bytes, at + 2, 2);
        if (bytes[at + 4] != 'C' || bytes[at + 5] != 'K')
            failat(at + 4, "missing \"CK\" signature");
        if (packedSize < chunkSignatureBytes || packedSize > bytes.size() - at - chunkHeaderBytes)
            failat(at, "chunk size beyond the end of the file");
        if (chunkSize > bodySize - inflated)
            failat(at, "chunks inflate to more than the " + std::to_string(declared) +
                           " bytes the header says");
        chunks.push_back({bytes.subspan(at + chunkHeaderBytes + chunkSignatureBytes,
                                        packedSize - chunkSignatureBytes),
                          inflated, chunkSize});
        fileAt.push_back(at);
        inflated += chunkSize;
        at += chunkHeaderBytes + packedSize;
    }
    if (inflated != bodySize)
        throw XFileError("compressed data inflates to " + std::to_string(inflated + xheaderSize) +
                         " bytes, the header says " + std::to_string(declared));
    return chunks;
}

} // namespace

OwnedBytes inflatemszip(ByteSpan bytes) {
    size_t at = xheaderSize;
    if (bytes.size() < at + sizeFieldBytes) failat(at, "missing uncompressed size");
    uint32_t declared = readle(bytes, at, sizeFieldBytes);
    if (declared < xheaderSize) failat(at, "uncompressed size smaller than the header");
    if (declared > maxFileBytes)
        failat(at, "uncompressed size of " + std::to_string(declared) +
                       " bytes is larger than the " + std::to_string(maxFileBytes >> 20) +
                       " MiB a file may have");
    const size_t bodySize = declared - xheaderSize;
    std::vector<size_t> fileAt;
    std::vector<DeflateChunk> chunks =
        readchunks(bytes, at + sizeFieldBytes, declared, bodySize, fileAt);

    OwnedBytes body = ownedbytes(bodySize);
    size_t failedChunk = 0;
    std::string fault = inflatechunks(chunks, {body.data, body.size}, failedChunk);
    if (!fault.empty()) failat(fileAt[failedChunk], fault);
    return body;
}
