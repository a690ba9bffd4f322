// In the browser: pako's raw inflate (loaded by the page), whose dictionary option presets the
// window as inflateSetDictionary does.
#include "meshlib/rawinflate.h"

#include <emscripten.h>

namespace {

// clang-format off
// The inflated size (> 0 copied into out, at most outBytes), or -1 with the fault in fault.
EM_JS(int, pakoinflate, (const uint8_t* data, int dataBytes, const uint8_t* dictionary,
                         int dictionaryBytes, uint8_t* out, int outBytes, char* fault,
                         int faultBytes), {
    try {
        if (typeof pako != "object") throw "pako is not loaded";
        const options = dictionaryBytes > 0
            ? {dictionary: HEAPU8.slice(dictionary, dictionary + dictionaryBytes)} : {};
        const result = pako.inflateRaw(HEAPU8.subarray(data, data + dataBytes), options);
        if (!result) throw "truncated";
        HEAPU8.set(result.subarray(0, outBytes), out);
        return result.length;
    } catch (e) {
        stringToUTF8("corrupt deflate data (" + e + ")", fault, faultBytes);
        return -1;
    }
});
// clang-format on

// One chunk; "" or the fault.
std::string inflatechunk(const DeflateChunk& chunk, ByteSpan dictionary, uint8_t* out) {
    char fault[256] = {};
    int got = pakoinflate(chunk.deflated.data(), int(chunk.deflated.size()), dictionary.data(),
                          int(dictionary.size()), out + chunk.start, int(chunk.size), fault,
                          sizeof fault);
    if (got < 0) return fault;
    if (size_t(got) < chunk.size)
        return "chunk inflates to " + std::to_string(got) + " bytes, its header says " +
               std::to_string(chunk.size);
    return "";
}

} // namespace

std::string inflatechunks(std::span<const DeflateChunk> chunks, std::span<uint8_t> out,
                          size_t& failedChunk) {
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].size == 0) continue;
        const ByteSpan dictionary = chunkdictionary(chunks, i, out);
        std::string fault = inflatechunk(chunks[i], dictionary, out.data());
        if (!fault.empty()) {
            failedChunk = i;
            return fault;
        }
    }
    return "";
}
