// PNG files written with the browser's own encoder (OffscreenCanvas.convertToBlob) into the
// in-memory file system, where the page can hand them out.
#include "platform/codecs/pngfile.h"

#include "platform/codecs/browserpixels.h"

#include <emscripten.h>

#include <vector>

namespace host {

namespace {

// clang-format off
// 1 when written; 0 with the reason in reason.
EM_ASYNC_JS(int, pagewritepng, (const char* path, const uint8_t* rgba, int width, int height,
                                char* reason, int reasonBytes), {
    const why = await demo3d.writepng(UTF8ToString(path),
                                      HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
    stringToUTF8(why, reason, reasonBytes);
    return why ? 0 : 1;
});
// clang-format on

} // namespace

bool writepng(const std::string& path, const uint32_t* xrgb, int width, int height,
              int pitchInPixels, std::string& error) {
    if (!haspicture(path, width, height, pitchInPixels, error)) return false;
    std::vector<uint8_t> rgba;
    torgba(xrgb, width, height, pitchInPixels, rgba);
    char reason[256] = {};
    if (pagewritepng(path.c_str(), rgba.data(), width, height, reason, sizeof reason)) return true;
    error = path + ": " + reason;
    return false;
}

} // namespace host
