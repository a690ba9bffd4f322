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

} // namespace

std::string inflateraw(ByteSpan deflated, ByteSpan dictionary, std::span<uint8_t> out) {
    char fault[256] = {};
    int got = pakoinflate(deflated.data(), int(deflated.size()), dictionary.data(),
                          int(dictionary.size()), out.data(), int(out.size()), fault, sizeof fault);
    if (got < 0) return fault;
    if (size_t(got) != out.size())
        return "chunk inflates to " + std::to_string(got) + " bytes, its header says " +
               std::to_string(out.size());
    return "";
}
