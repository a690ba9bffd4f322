// Showing pictures: Flip on a flip chain, and the windowed primary's blit into a client area.
// Each present is remembered on the driver (PresentPlan): when the source is drawn again by a
// 3D device, that device's scene job makes the next picture as its bands finish their rows, and
// the present shows it if the source has not changed since.
#include "platform/convert/convertblit.h"
#include "platform/directdraw/objects.h"
#include "platform/directdraw/surfaceview.h"
#include "platform/host/host.h"

#include <algorithm>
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

// XRGB rows of width x height in picture, which is sized to hold them.
raster::PixelBuffer xrgbbuffer(std::vector<uint32_t>& picture, int width, int height) {
    picture.resize(size_t(width) * size_t(height));
    raster::PixelBuffer xrgb;
    xrgb.pixels = reinterpret_cast<uint8_t*>(picture.data());
    xrgb.width = width;
    xrgb.height = height;
    xrgb.pitch = width * 4;
    xrgb.format = raster::Format::XRGB8888;
    return xrgb;
}

// What a present reads of its source: a flip shows the back buffer's memory through the
// primary's palette, a windowed blit the source through its own.
raster::PixelBuffer presentsource(const Surface& primary, const Surface& source) {
    raster::PixelBuffer pixels = pixelbuffer(source);
    if (primary.kind == SurfaceKind::FlipPrimary)
        pixels.palette = primary.palette ? primary.palette->argb : nullptr;
    return pixels;
}

// Changes whenever what a present of source through primary reads does.
uint64_t presentstamp(const Surface& primary, const Surface& source) {
    const Palette* palette =
        primary.kind == SurfaceKind::FlipPrimary ? primary.palette : source.palette;
    return std::max(source.stamp, palette ? palette->stamp : 0);
}

bool samerect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether the primary's prepared picture is that of the present of source about to be made
// (with rectangles dest and src for a windowed one), source unchanged since.
bool madeahead(const Surface& primary, const Surface& source, const RECT& dest, const RECT& src) {
    const PresentPlan& plan = primary.driver->present;
    return plan.primary == &primary && plan.source == &source && plan.madeFrom != 0 &&
           plan.madeFrom == presentstamp(primary, source) && samerect(plan.dest, dest) &&
           samerect(plan.src, src);
}

// Remembers the present being made; no picture is made ahead for it yet.
void remember(Surface& primary, const Surface& source, const RECT& dest, const RECT& src) {
    PresentPlan& plan = primary.driver->present;
    plan.primary = &primary;
    plan.source = &source;
    plan.dest = dest;
    plan.src = src;
    plan.madeFrom = 0;
}

// The flip primary's picture as XRGB rows for the host: its own memory when it is XRGB8888
// already, the picture made ahead when there is one, else converted into scratch.
void presentflipped(Surface& s, bool madeAhead) {
    const raster::PixelBuffer pixels = pixelbuffer(s);
    if (pixels.format == raster::Format::XRGB8888) {
        show(s.driver->window, {reinterpret_cast<const uint32_t*>(pixels.pixels), s.width, s.height,
                                pixels.pitch / 4});
        return;
    }
    if (madeAhead) {
        std::swap(s.clientPicture, s.preparedPicture);
    } else {
        const RECT whole{0, 0, s.width, s.height};
        convert::convertblit(xrgbbuffer(s.clientPicture, s.width, s.height), whole, pixels, whole,
                             blitbands(*s.driver));
    }
    show(s.driver->window, {s.clientPicture.data(), s.width, s.height, s.width});
}

// The copy of plan.source into its primary's prepared picture, worked out; false when there is
// no picture to make (a flip of XRGB8888 memory shows the memory itself; a windowed one must
// cover the client area as it is now, so that none of the last picture shows through).
bool planahead(PresentPlan& plan) {
    Surface& primary = *plan.primary;
    const Surface& source = *plan.source;
    if (primary.kind == SurfaceKind::FlipPrimary) {
        if (primary.backBuffer != &source || source.format == raster::Format::XRGB8888)
            return false;
        const RECT whole{0, 0, source.width, source.height};
        return convert::plancopy(xrgbbuffer(primary.preparedPicture, source.width, source.height),
                                 whole, presentsource(primary, source), whole, plan.copy);
    }
    if (!primary.clipper || !primary.clipper->window) return false;
    int width = 0, height = 0;
    host::clientsize(primary.clipper->window, width, height);
    if (width <= 0 || height <= 0 || width != primary.clientWidth || height != primary.clientHeight)
        return false;
    return convert::plancopy(xrgbbuffer(primary.preparedPicture, width, height), plan.dest,
                             presentsource(primary, source), plan.src, plan.copy) &&
           convert::coverswhole(plan.copy);
}

} // namespace

raster::RowWork presentrows(IDirectDrawSurface4* target) {
    Surface* s = surfacefrom(target);
    if (!s) return {};
    PresentPlan& plan = s->driver->present;
    if (plan.source != s || !plan.primary) return {};
    plan.madeFrom = 0;
    if (!planahead(plan)) return {};
    return convert::sourcerows(plan.copy);
}

void presentrowsmade(IDirectDrawSurface4* target) {
    Surface* s = surfacefrom(target);
    if (!s) return;
    PresentPlan& plan = s->driver->present;
    if (plan.source == s && plan.primary) plan.madeFrom = presentstamp(*plan.primary, *s);
}

HRESULT flipsurface(Surface& primary, IDirectDrawSurface4* target, DWORD) {
    Surface* back = primary.backBuffer;
    if (primary.kind != SurfaceKind::FlipPrimary || !back) return DDERR_NOTFLIPPABLE;
    if (target && surfacefrom(target) != back) return DDERR_INVALIDPARAMS;
    if (!isexclusive(*primary.driver)) return DDERR_NOEXCLUSIVEMODE;
    const RECT none{};
    const bool madeAhead = madeahead(primary, *back, none, none);
    // As DirectDraw does, the interfaces stay and their memory changes places: the back buffer
    // interface now holds what was shown.
    std::swap(primary.memory, back->memory);
    markchanged(primary);
    markchanged(*back);
    presentflipped(primary, madeAhead);
    remember(primary, *back, none, none);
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
    const RECT s = sourceRect ? *sourceRect : RECT{0, 0, source.width, source.height};
    if (madeahead(primary, source, d, s) &&
        primary.preparedPicture.size() == primary.clientPicture.size()) {
        std::swap(primary.clientPicture, primary.preparedPicture);
    } else if (!convert::convertblit(xrgbbuffer(primary.clientPicture, width, height), d,
                                     presentsource(primary, source), s,
                                     blitbands(*primary.driver))) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    remember(primary, source, d, s);
    show(window, {primary.clientPicture.data(), width, height, width});
    return DD_OK;
}

} // namespace ddraw
