// MSZIP bodies of compressed X files: after the 16-byte header a 4-byte size of the whole
// uncompressed file, then chunks of [uint16 uncompressed size][uint16 compressed size]"CK" and raw
// deflate data. Each chunk may refer back into the previous chunk's output, so that output is the
// dictionary of the next chunk.
#include "meshlib/rawinflate.h"
#include "meshlib/xfile.h"

namespace {

constexpr size_t sizeFieldBytes = 4;
constexpr size_t chunkHeaderBytes = 4;
constexpr size_t chunkSignatureBytes = 2;
constexpr size_t maxDictionary = 32768;

uint32_t readle(ByteSpan bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= uint32_t(bytes[at + i]) << (8 * i);
    return value;
}

[[noreturn]] void failat(size_t offset, const std::string& what) {
    throw XFileError("compressed byte " + std::to_string(offset) + ": " + what);
}

} // namespace

std::vector<uint8_t> inflatemszip(ByteSpan bytes) {
    size_t at = xheaderSize;
    if (bytes.size() < at + sizeFieldBytes) failat(at, "missing uncompressed size");
    uint32_t declared = readle(bytes, at, sizeFieldBytes);
    if (declared < xheaderSize) failat(at, "uncompressed size smaller than the header");
    const size_t bodySize = declared - xheaderSize;
    at += sizeFieldBytes;

    std::vector<uint8_t> body;
    size_t previousChunk = 0; // offset in body of the previous chunk's output
    while (at < bytes.size()) {
        if (bytes.size() - at < chunkHeaderBytes + chunkSignatureBytes)
            failat(at, "truncated chunk header");
        size_t chunkSize = readle(bytes, at, 2);
        size_t packedSize = readle(bytes, at + 2, 2);
        if (bytes[at + 4] != 'C' || bytes[at + 5] != 'K')
            failat(at + 4, "missing \"CK\" signature");
        if (packedSize < chunkSignatureBytes || packedSize > bytes.size() - at - chunkHeaderBytes)
            failat(at, "chunk size beyond the end of the file");
        if (chunkSize > bodySize - body.size())
            failat(at, "chunks inflate to more than the " + std::to_string(declared) +
                           " bytes the header says");
        ByteSpan deflated = bytes.subspan(at + chunkHeaderBytes + chunkSignatureBytes,
                                          packedSize - chunkSignatureBytes);
        size_t start = body.size();
        body.resize(start + chunkSize);
        size_t dictionaryStart =
            std::max(previousChunk, start > maxDictionary ? start - maxDictionary : 0);
        ByteSpan dictionary(body.data() + dictionaryStart, start - dictionaryStart);
        std::string fault =
            inflateraw(deflated, dictionary, std::span<uint8_t>(body.data() + start, chunkSize));
        if (!fault.empty()) failat(at, fault);
        previousChunk = start;
        at += chunkHeaderBytes + packedSize;
    }
    if (body.size() != bodySize)
        throw XFileError("compressed data inflates to " +
                         std::to_string(body.size() + xheaderSize) + " bytes, the header says " +
                         std::to_string(declared));
    return body;
}
