// Palettes: 256 entries kept as 0xAARRGGBB (alpha FF) for the raster and the blitter.
#include "platform/directdraw/objects.h"
#include "platform/directdraw/surfaceview.h"

namespace ddraw {

namespace {

// Red 0x12, green 0x34 and blue 0x56 become 0xFF123456; peFlags is dropped.
uint32_t argbof(const PALETTEENTRY& e) {
    return 0xFF000000u | uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
}

// The BYTE casts cut off the higher bits, so alpha is lost, and peFlags reads back as 0 whatever
// the caller once set.
PALETTEENTRY entryof(uint32_t argb) {
    return PALETTEENTRY{BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb), 0};
}

// Subtracting keeps a huge count from wrapping round: base 1 with count 0xFFFFFFFF would add up to
// 0 and pass. Base 250 allows a count of up to 6, and a count of 0 passes for any base below 256.
bool isrange(DWORD base, DWORD count) {
    return base < 256 && count <= 256 - base;
}

} // namespace

HRESULT createpalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(flags & DDPCAPS_8BIT) || (flags & DDPCAPS_4BIT) || !entries) return DDERR_INVALIDPARAMS;
    auto* palette = new Palette(flags);
    for (int i = 0; i < 256; ++i)
        palette->argb[i] = argbof(entries[i]);
    *out = palette;
    return DD_OK;
}

Palette* palettefrom(IDirectDrawPalette* palette) {
    return dynamic_cast<Palette*>(palette);
}

HRESULT Palette::GetCaps(DWORD* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = caps;
    return DD_OK;
}

HRESULT Palette::GetEntries(DWORD, DWORD base, DWORD count, PALETTEENTRY* entries) {
    if (!entries || !isrange(base, count)) return DDERR_INVALIDPARAMS;
    for (DWORD i = 0; i < count; ++i)
        entries[i] = entryof(argb[base + i]);
    return DD_OK;
}

HRESULT Palette::SetEntries(DWORD, DWORD base, DWORD count, PALETTEENTRY* entries) {
    if (!entries || !isrange(base, count)) return DDERR_INVALIDPARAMS;
    // Drivers gone leave their entries; the rest may have draws queued that read these entries.
    std::erase_if(users, [](const std::weak_ptr<DriverState>& d) { return d.expired(); });
    for (const std::weak_ptr<DriverState>& user : users)
        if (const std::shared_ptr<DriverState> driver = user.lock()) writequeueddraws(*driver);
    for (DWORD i = 0; i < count; ++i)
        argb[base + i] = argbof(entries[i]);
    // Surfaces that use this palette are not marked themselves; viewsurface notices the change by
    // comparing this stamp with the surface's own.
    stamp = newstamp();
    return DD_OK;
}

} // namespace ddraw
