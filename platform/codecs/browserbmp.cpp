// .bmp files decoded by the browser's own image decoder (createImageBitmap). The decoder gives
// colours only, so for a palettised file it decodes a copy whose colour table is replaced by
// entries that name their own index (index i -> red i): the red channel of that picture is the
// index picture, and the file's own table is kept as it is.
#include "platform/codecs/bmpdecode.h"

#include <emscripten.h>

#include <vector>

namespace host {

namespace {

// clang-format off
// Decodes the file into the page's scratch picture (demo3d.bmp); 0 with the reason there.
EM_ASYNC_JS(int, pagedecodebmp, (const uint8_t* file, int fileBytes, int tableOffset,
                                 int tableEntries, int entryBytes), {
    return await demo3d.decodebmp(HEAPU8.slice(file, file + fileBytes), tableOffset, tableEntries,
                                  entryBytes);
});
EM_JS(int, pagebmpwidth, (), { return demo3d.bmp.width; });
EM_JS(int, pagebmpheight, (), { return demo3d.bmp.height; });
EM_JS(void, pagebmpreason, (char* reason, int bytes),
      { stringToUTF8(demo3d.bmp.reason || "", reason, bytes); });
// The decoded RGBA pixels (top row first), and the original colour table as 0x00RRGGBB.
EM_JS(void, pagebmppixels, (uint8_t* rgba), { HEAPU8.set(demo3d.bmp.rgba, rgba); });
EM_JS(void, pagebmptable, (uint32_t* table), { HEAPU32.set(demo3d.bmp.table, table >> 2); });
EM_JS(int, pagebmptablesize, (), { return demo3d.bmp.table.length; });
// clang-format on

// Where the colour table is and how many entries it has (the headers were checked already).
void colortable(const std::vector<uint8_t>& file, const BmpHeader& h, int& offset, int& entries,
                int& entryBytes) {
    const bool os2 = h.infoSize == 12;
    offset = 14 + int(h.infoSize);
    entryBytes = os2 ? 3 : 4;
    entries = 1 << h.bitCount;
    constexpr size_t colorsUsedAt = 46; // biClrUsed: fewer entries than the depth allows
    if (os2 || h.infoSize < 36 || file.size() < colorsUsedAt + 4) return;
    const uint8_t* used = file.data() + colorsUsedAt;
    const uint32_t n = uint32_t(used[0]) | uint32_t(used[1]) << 8 | uint32_t(used[2]) << 16 |
                       uint32_t(used[3]) << 24;
    if (n > 0 && n < uint32_t(entries)) entries = int(n);
}

} // namespace

bool decodebmp(const std::vector<uint8_t>& file, const BmpHeader& h, BmpImage& image,
               std::string& reason) {
    const bool indexed = h.bitCount > 0 && h.bitCount <= 8;
    int offset = 0, entries = 0, entryBytes = 0;
    if (indexed) colortable(file, h, offset, entries, entryBytes);
    if (!pagedecodebmp(file.data(), int(file.size()), offset, entries, entryBytes)) {
        char text[256] = {};
        pagebmpreason(text, sizeof text);
        reason = text;
        return false;
    }
    image.width = pagebmpwidth();
    image.height = pagebmpheight();
    image.bitsPerPixel = h.bitCount;
    image.indexed = indexed;
    const size_t count = size_t(image.width) * size_t(image.height);
    std::vector<uint8_t> rgba(count * 4);
    pagebmppixels(rgba.data());
    if (indexed) {
        image.indices.resize(count);
        for (size_t i = 0; i < count; ++i)
            image.indices[i] = rgba[i * 4];
        image.colorTable.resize(size_t(pagebmptablesize()));
        pagebmptable(image.colorTable.data());
    } else {
        image.pixels.resize(count);
        for (size_t i = 0; i < count; ++i)
            image.pixels[i] =
                uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    }
    return true;
}

} // namespace host
