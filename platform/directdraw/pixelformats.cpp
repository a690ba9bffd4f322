/*
 * Translates both ways between DDPIXELFORMAT records and the raster layer's formats. Colour
 * formats are described from one constant table, while the reverse direction first refuses the
 * record kinds that are not plain colour and leaves the mask matching to the raster layer.
 * Z-buffer formats bypass the table and are handled by bit depth alone. Nothing here keeps state,
 * and failure is reported as Unknown or 0.
 */
#include "platform/directdraw/pixelformats.h"

namespace ddraw {

namespace {

struct FormatDescription {
    raster::Format format;
    DWORD flags, bits, r, g, b, a;
};

constexpr FormatDescription kFormats[] = {
    {raster::Format::P8, DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0},
    {raster::Format::RGB565, DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
    {raster::Format::XRGB1555, DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0},
    {raster::Format::ARGB1555, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {raster::Format::ARGB4444, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {raster::Format::RGB888, DDPF_RGB, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {raster::Format::XRGB8888, DDPF_RGB, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {raster::Format::ARGB8888, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0x00FF00, 0x0000FF,
     0xFF000000},
};

} // namespace

// A format missing from the table, Unknown included, gives a record with only dwSize set.
DDPIXELFORMAT describeformat(raster::Format format) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof(DDPIXELFORMAT);
    for (const FormatDescription& d : kFormats) {
        if (d.format != format) continue;
        pf.dwFlags = d.flags;
        pf.dwRGBBitCount = d.bits;
        pf.dwRBitMask = d.r;
        pf.dwGBitMask = d.g;
        pf.dwBBitMask = d.b;
        pf.dwRGBAlphaBitMask = d.a;
    }
    return pf;
}

raster::Format modeformat(int bits) {
    switch (bits) {
    case 16:
        return raster::Format::RGB565;
    case 24:
        return raster::Format::RGB888;
    case 32:
        return raster::Format::XRGB8888;
    default:
        return raster::Format::Unknown;
    }
}

// These flags are refused before the masks are looked at, because the bit count and mask fields
// mean something else, or nothing, for such records.
raster::Format formatof(const DDPIXELFORMAT& pf) {
    if (pf.dwFlags & (DDPF_ZBUFFER | DDPF_FOURCC | DDPF_LUMINANCE | DDPF_BUMPDUDV |
                      DDPF_BUMPLUMINANCE | DDPF_ALPHA | DDPF_PALETTEINDEXED4))
        return raster::Format::Unknown;
    return raster::formatfrommasks(pf.dwFlags, pf.dwRGBBitCount, pf.dwRBitMask, pf.dwGBitMask,
                                   pf.dwBBitMask, pf.dwRGBAlphaBitMask);
}

int zdepthof(const DDPIXELFORMAT& pf) {
    if (!(pf.dwFlags & DDPF_ZBUFFER)) return 0;
    // A stencil flag is accepted but does not change the returned depth; any other flag beside
    // DDPF_ZBUFFER makes the result 0.
    if (pf.dwFlags & ~(DDPF_ZBUFFER | DDPF_STENCILBUFFER)) return 0;
    const DWORD bits = pf.dwZBufferBitDepth;
    return bits == 16 || bits == 24 || bits == 32 ? int(bits) : 0;
}

DDPIXELFORMAT describezformat(int bits) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof(DDPIXELFORMAT);
    pf.dwFlags = DDPF_ZBUFFER;
    pf.dwZBufferBitDepth = DWORD(bits);
    // Shifting a 32-bit value by 32 is undefined, so that depth has its own case; 16 gives 0xFFFF
    // and 24 gives 0xFFFFFF.
    pf.dwZBitMask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return pf;
}

} // namespace ddraw
