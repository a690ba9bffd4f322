// Showing pictures: Flip on a flip chain, and the windowed primary's blit into a client area.
#include "platform/convert/convertblit.h"
#include "platform/directdraw/objects.h"
#include "platform/directdraw/surfaceview.h"
#include "platform/host/host.h"

#include <utility>
#include <vector>

namespace ddraw {

namespace {

// Shows a picture, then ends the frame there: the host paces, counts and captures it, steps its
// clock, and the script moves on (its events due before the next picture fire).
void show(HWND window, const host::Picture& picture) {
    host::present(window, picture);
    host::endframe(window, picture);
}

// A surface's picture as XRGB rows for the host: its own memory when it is XRGB8888 already,
// else converted into scratch.
void presentsurface(HWND window, const Surface& s, std::vector<uint32_t>& scratch) {
    const raster::PixelBuffer pixels = pixelbuffer(s);
    if (pixels.format == raster::Format::XRGB8888) {
        show(window, {reinterpret_cast<const uint32_t*>(pixels.pixels), s.width, s.height,
                      pixels.pitch / 4});
        return;
    }
    scratch.resize(size_t(s.width) * size_t(s.height)); // every pixel is written below
    raster::PixelBuffer xrgb;
    xrgb.pixels = reinterpret_cast<uint8_t*>(scratch.data());
    xrgb.width = s.width;
    xrgb.height = s.height;
    xrgb.pitch = s.width * 4;
    xrgb.format = raster::Format::XRGB8888;
    const RECT whole{0, 0, s.width, s.height};
    convert::convertblit(xrgb, whole, pixels, whole, blitbands(*s.driver));
    show(window, {scratch.data(), s.width, s.height, s.width});
}

} // namespace

HRESULT flipsurface(Surface& primary, IDirectDrawSurface4* target, DWORD) {
    Surface* back = primary.backBuffer;
    if (primary.kind != SurfaceKind::FlipPrimary || !back) return DDERR_NOTFLIPPABLE;
    if (target && surfacefrom(target) != back) return DDERR_INVALIDPARAMS;
    if (!isexclusive(*primary.driver)) return DDERR_NOEXCLUSIVEMODE;
    // As DirectDraw does, the interfaces stay and their memory changes places: the back buffer
    // interface now holds what was shown.
    std::swap(primary.memory, back->memory);
    markchanged(primary);
    markchanged(*back);
    presentsurface(primary.driver->window, primary, primary.clientPicture);
    return DD_OK;
}

HRESULT presentwindowed(Surface& primary, const RECT* destRect, const Surface& source,
                        const RECT* sourceRect) {
    if (!primary.clipper || !primary.clipper->window) return DDERR_NOCLIPPERATTACHED;
    const HWND window = primary.clipper->window;
    int width = 0, height = 0;
    host::clientsize(window, width, height);
    if (width <= 0 || height <= 0) return DD_OK;
    if (width != primary.clientWidth || height != primary.clientHeight) {
        primary.clientPicture.assign(size_t(width) * size_t(height), 0);
        primary.clientWidth = width;
        primary.clientHeight = height;
    }
    const POINT origin = host::clienttoscreen(window, POINT{0, 0});
    RECT d = destRect ? *destRect : RECT{0, 0, primary.width, primary.height};
    d.left -= origin.x;
    d.right -= origin.x;
    d.top -= origin.y;
    d.bottom -= origin.y;
    raster::PixelBuffer client;
    client.pixels = reinterpret_cast<uint8_t*>(primary.clientPicture.data());
    client.width = width;
    client.height = height;
    client.pitch = width * 4;
    client.format = raster::Format::XRGB8888;
    const RECT s = sourceRect ? *sourceRect : RECT{0, 0, source.width, source.height};
    if (!convert::convertblit(client, d, pixelbuffer(source), s, blitbands(*primary.driver)))
        return DDERR_INVALIDPIXELFORMAT;
    show(window, {primary.clientPicture.data(), width, height, width});
    return DD_OK;
}

} // namespace ddraw
