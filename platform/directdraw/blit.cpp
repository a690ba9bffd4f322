// Blt: colour fills and the converting, stretching copy between surfaces.
#include "platform/convert/convertblit.h"
#include "platform/directdraw/objects.h"
#include "platform/directdraw/surfaceview.h"

#include <algorithm>

namespace ddraw {

namespace {

RECT wholesurface(const Surface& s) {
    return RECT{0, 0, s.width, s.height};
}

// Equal edges pass, so an empty rectangle is accepted and only a reversed one is refused; whether
// it lies inside the surface is not tested here.
bool isvalid(const RECT& r) {
    return r.left <= r.right && r.top <= r.bottom;
}

// The memory a fill writes: the colour buffer, or a z-buffer's words seen as 16- or 32-bit pixels.
raster::PixelBuffer fillbuffer(const Surface& s) {
    raster::PixelBuffer b = pixelbuffer(s);
    // The format chosen here only sets the size of the words written: 16-bit depth is filled as
    // RGB565 pixels, any other depth as 32-bit ones.
    if (s.kind == SurfaceKind::ZBuffer) {
        b.pixels = s.memory.pixels;
        b.width = s.width;
        b.height = s.height;
        b.pitch = s.memory.pitch;
        b.format = s.depthBits == 16 ? raster::Format::RGB565 : raster::Format::XRGB8888;
    }
    return b;
}

struct Fill {
    raster::PixelBuffer buffer;
    RECT rect;
    DWORD raw;
};

// Rows [top, bottom) of the fill.
void fillrows(const void* context, int top, int bottom) {
    const Fill& f = *static_cast<const Fill*>(context);
    raster::fillrect(f.buffer, f.rect.left, top, f.rect.right, bottom, f.raw);
}

HRESULT colourfill(Surface& dest, const RECT& rect, DWORD raw) {
    if (dest.kind == SurfaceKind::WindowedPrimary) return DDERR_UNSUPPORTED;
    const Fill fill{fillbuffer(dest), rect, raw};
    // Only the rows and columns inside the surface decide whether bands pay.
    const int top = std::max<int>(rect.top, 0), bottom = std::min<int>(rect.bottom, dest.height);
    // Widened to 64 bits before subtracting, since a far negative right edge could overflow an
    // int. On a surface 640 wide, a rectangle from -10 to 700 counts as 640 columns.
    const int64_t width =
        int64_t(std::min<int>(rect.right, dest.width)) - std::max<int>(rect.left, 0);
    // The bands read fill through a pointer to this local, so they must be done with it when
    // runrows returns.
    raster::runrows(blitbands(*dest.driver), {fillrows, &fill, top, bottom, width});
    return DD_OK;
}

} // namespace

HRESULT blitsurface(Surface& dest, RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect,
                    DWORD flags, DDBLTFX* fx) {
    if (fx && fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    const RECT d = destRect ? *destRect : wholesurface(dest);
    if (!isvalid(d)) return DDERR_INVALIDRECT;
    // Fills are settled before the source is looked at, so source may be null here. The colour is
    // passed on as a raw value, without conversion to the surface's format.
    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        return colourfill(dest, d, fx->dwFillColor);
    }
    const Surface* src = surfacefrom(source);
    if (!src) return DDERR_INVALIDPARAMS;
    const RECT s = sourceRect ? *sourceRect : wholesurface(*src);
    if (!isvalid(s)) return DDERR_INVALIDRECT;
    // A z-buffer can be filled above but takes no part in copies, on either side.
    if (src->kind == SurfaceKind::ZBuffer || src->kind == SurfaceKind::WindowedPrimary ||
        dest.kind == SurfaceKind::ZBuffer)
        return DDERR_UNSUPPORTED;
    // Receives the caller's destRect, possibly null, rather than the resolved d.
    if (dest.kind == SurfaceKind::WindowedPrimary) return presentwindowed(dest, destRect, *src, &s);
    return convert::convertblit(pixelbuffer(dest), d, pixelbuffer(*src), s, blitbands(*dest.driver))
               ? DD_OK
               : DDERR_INVALIDPIXELFORMAT;
}

} // namespace ddraw
