/*
 * Answers questions about a pixel format known only at run time, by dispatching to the templated
 * traits and carrying the result out through a captured variable. That variable's initial zero is
 * the answer when no format matches. Packing to a palette has no direct conversion and searches
 * for the nearest entry instead.
 */
#include "platform/raster/pixelformat.h"

namespace raster {

int bytesperpixel(Format f) {
    int bytes = 0;
    withformat(f, [&](auto tag) { bytes = PixelTraits<tag.value>::bytes; });
    return bytes;
}

Format formatfrommasks(uint32_t flags, uint32_t bitCount, uint32_t r, uint32_t g, uint32_t b,
                       uint32_t a) {
    // The palette flag is tested first and wins if the RGB flag is set as well.
    if (flags & kPixelFlagPaletteIndexed8) return bitCount == 8 ? Format::P8 : Format::Unknown;
    if (!(flags & kPixelFlagRGB)) return Format::Unknown;
    // Without the alpha flag, 1555 masks match XRGB1555 even if a is 0x8000, while 4444 masks
    // match no row and give Unknown.
    const uint32_t alpha = (flags & kPixelFlagAlphaPixels) ? a : 0;
    struct Layout {
        uint32_t bits, r, g, b, a;
        Format format;
    };
    static constexpr Layout layouts[] = {
        {16, 0xF800, 0x07E0, 0x001F, 0, Format::RGB565},
        {16, 0x7C00, 0x03E0, 0x001F, 0, Format::XRGB1555},
        {16, 0x7C00, 0x03E0, 0x001F, 0x8000, Format::ARGB1555},
        {16, 0x0F00, 0x00F0, 0x000F, 0xF000, Format::ARGB4444},
        {24, 0xFF0000, 0x00FF00, 0x0000FF, 0, Format::RGB888},
        {32, 0xFF0000, 0x00FF00, 0x0000FF, 0, Format::XRGB8888},
        {32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000, Format::ARGB8888},
    };
    for (const Layout& l : layouts)
        if (l.bits == bitCount && l.r == r && l.g == g && l.b == b && l.a == alpha) return l.format;
    return Format::Unknown;
}

uint8_t nearestpaletteindex(const uint32_t* palette, uint32_t argb) {
    if (!palette) return 0;
    auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0 is always accepted
    // first.
    int bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const int dr = channel(palette[i], 16) - channel(argb, 16);
        const int dg = channel(palette[i], 8) - channel(argb, 8);
        const int db = channel(palette[i], 0) - channel(argb, 0);
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return uint8_t(best);
}

uint32_t packargb(Format f, uint32_t argb, const uint32_t* palette) {
    if (f == Format::P8) return nearestpaletteindex(palette, argb);
    uint32_t raw = 0;
    // For RGB565 a red of 128 becomes (128 * 31 + 127) / 255 = 16 before shifting.
    withdirectformat(f, [&](auto tag) { raw = PixelTraits<tag.value>::fromargb(argb); });
    return raw;
}

uint32_t unpackargb(Format f, uint32_t raw, const uint32_t* palette) {
    uint32_t argb = 0;
    withformat(f, [&](auto tag) { argb = PixelTraits<tag.value>::toargb(raw, palette); });
    return argb;
}

} // namespace raster
