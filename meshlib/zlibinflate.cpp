/*
 * Inflates one raw deflate chunk with zlib into a buffer of exactly the expected size. Faults come
 * back as text instead of being thrown.
 */
#include "meshlib/rawinflate.h"

#include <zlib.h>

namespace {

// Ends the stream on every return path. A copy would end the same zlib state twice.
struct InflateStream {
    z_stream stream{};
    bool started = false;
    // Negative window bits select raw deflate, without zlib header or checksum.
    InflateStream() { started = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~InflateStream() {
        if (started) inflateEnd(&stream);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

} // namespace

std::string inflateraw(ByteSpan deflated, ByteSpan dictionary, std::span<uint8_t> out) {
    InflateStream z;
    if (!z.started) return "cannot start inflate";
    // Must precede inflate, as the chunk's back-references may reach into the dictionary.
    if (!dictionary.empty() &&
        inflateSetDictionary(&z.stream, dictionary.data(), uInt(dictionary.size())) != Z_OK)
        return "cannot set the inflate dictionary";
    z.stream.next_in = const_cast<Bytef*>(deflated.data());
    z.stream.avail_in = uInt(deflated.size());
    z.stream.next_out = out.data();
    z.stream.avail_out = uInt(out.size());
    int status = inflate(&z.stream, Z_FINISH);
    // Z_BUF_ERROR is accepted once out is full.
    if (status != Z_STREAM_END && !(status == Z_BUF_ERROR && z.stream.avail_out == 0))
        return std::string("corrupt deflate data (") + (z.stream.msg ? z.stream.msg : "truncated") +
               ")";
    if (z.stream.avail_out != 0)
        return "chunk inflates to " + std::to_string(out.size() - z.stream.avail_out) +
               " bytes, its header says " + std::to_string(out.size());
    return "";
}
