// On Linux: Intel's ISA-L inflate, which decodes about twice as fast as zlib on the text bodies
// and a quarter faster on the binary ones. One stream serves every chunk: reset, primed with the
// previous chunk's output, then run straight into the chunk's place in the buffer.
#include "meshlib/rawinflate.h"

#include <isa-l/igzip_lib.h>

#include <memory>

namespace {

std::string faulttext(int status) {
    switch (status) {
    case ISAL_INVALID_BLOCK:
        return "corrupt deflate data (invalid block)";
    case ISAL_INVALID_SYMBOL:
        return "corrupt deflate data (invalid code)";
    case ISAL_INVALID_LOOKBACK:
        return "corrupt deflate data (distance too far back)";
    default:
        return "corrupt deflate data (status " + std::to_string(status) + ")";
    }
}

// One chunk through the stream; "" or the fault.
std::string inflatechunk(inflate_state& stream, const DeflateChunk& chunk, ByteSpan dictionary,
                         uint8_t* out) {
    isal_inflate_reset(&stream);
    // The library takes the dictionary through a non-const pointer but only copies from it.
    if (!dictionary.empty() &&
        isal_inflate_set_dict(&stream, const_cast<uint8_t*>(dictionary.data()),
                              uint32_t(dictionary.size())) != ISAL_DECOMP_OK)
        return "cannot set the inflate dictionary";
    stream.next_in = const_cast<uint8_t*>(chunk.deflated.data());
    stream.avail_in = uint32_t(chunk.deflated.size());
    stream.next_out = out + chunk.start;
    stream.avail_out = uint32_t(chunk.size);
    int status = isal_inflate(&stream);
    if (status < 0) return faulttext(status);
    // Output that fills the chunk is what its header promises; more data after it is ignored.
    if (stream.avail_out != 0)
        return "chunk inflates to " + std::to_string(chunk.size - stream.avail_out) +
               " bytes, its header says " + std::to_string(chunk.size);
    return "";
}

} // namespace

std::string inflatechunks(std::span<const DeflateChunk> chunks, std::span<uint8_t> out,
                          size_t& failedChunk) {
    // Left uninitialised (the state is about 100 KB): isal_inflate_init sets what it reads.
    std::unique_ptr<inflate_state> stream(new inflate_state);
    isal_inflate_init(stream.get());
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].size == 0) continue;
        const ByteSpan dictionary = chunkdictionary(chunks, i, out);
        std::string fault = inflatechunk(*stream, chunks[i], dictionary, out.data());
        if (!fault.empty()) {
            failedChunk = i;
            return fault;
        }
    }
    return "";
}
