// CreateSurface: the description checked, the kind of surface chosen (flip chain, windowed
// primary, off-screen plain, texture, z-buffer), its format, size and memory.
#include "platform/directdraw/objects.h"
#include "platform/directdraw/pixelformats.h"

namespace ddraw {

namespace {

// With sides held to this limit the size arithmetic fits 32 bits: 16384 by 16384 at 4 bytes is
// 2^30 bytes.
constexpr int kMaxSide = 16384;
// The caps that say where memory lies; reportedcaps clears them all and sets them anew.
constexpr DWORD kMemoryCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY | DDSCAPS_LOCALVIDMEM;

// What a checked description asks for.
struct Request {
    SurfaceKind kind = SurfaceKind::Plain;
    DWORD caps = 0, caps2 = 0;
    int width = 0, height = 0;
    raster::Format format = raster::Format::Unknown;
    int depthBits = 0;
    DDPIXELFORMAT zFormat{}; // z-buffers: the format as asked for (with its stencil part)
    bool video = false;
};

// RGB888 is the colour format left out: it can be an off-screen surface but not be asked for as a
// texture.
bool issampleable(raster::Format f) {
    using F = raster::Format;
    return f == F::P8 || f == F::RGB565 || f == F::XRGB1555 || f == F::ARGB1555 ||
           f == F::ARGB4444 || f == F::XRGB8888 || f == F::ARGB8888;
}

// A flip chain needs the complex and flip caps, exactly one back buffer, exclusive mode and a
// display mode already set. Its size and format come from that mode, not from the description.
HRESULT checkflipchain(const DriverState& driver, const DDSURFACEDESC2& desc, Request& r) {
    if (!(r.caps & DDSCAPS_COMPLEX) || !(desc.dwFlags & DDSD_BACKBUFFERCOUNT))
        return DDERR_INVALIDCAPS;
    if (desc.dwBackBufferCount != 1) return DDERR_INVALIDPARAMS;
    if (!isexclusive(driver)) return DDERR_NOEXCLUSIVEMODE;
    if (!driver.mode) return DDERR_INVALIDMODE;
    r.kind = SurfaceKind::FlipPrimary;
    r.width = driver.mode->width;
    r.height = driver.mode->height;
    r.format = modeformat(driver.mode->bits);
    return r.format == raster::Format::Unknown ? DDERR_INVALIDMODE : DD_OK;
}

HRESULT checkprimary(const DriverState& driver, const DDSURFACEDESC2& desc, Request& r) {
    // The primary takes its size and format from the display, so a description that states them is
    // refused.
    if (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    if (r.caps & DDSCAPS_FLIP) return checkflipchain(driver, desc, r);
    if ((r.caps & DDSCAPS_COMPLEX) || (desc.dwFlags & DDSD_BACKBUFFERCOUNT))
        return DDERR_INVALIDCAPS;
    const host::ModeInfo mode = currentmode(driver);
    r.kind = SurfaceKind::WindowedPrimary;
    r.width = mode.width;
    r.height = mode.height;
    r.format = modeformat(mode.bits);
    return DD_OK;
}

HRESULT checksize(const DDSURFACEDESC2& desc, Request& r) {
    if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
        return DDERR_INVALIDPARAMS;
    if (desc.dwWidth == 0 || desc.dwHeight == 0) return DDERR_INVALIDPARAMS;
    // The comparison is made on the unsigned values, before the casts to int, so a huge width
    // cannot turn negative and slip through.
    if (desc.dwWidth > kMaxSide || desc.dwHeight > kMaxSide) return DDERR_TOOBIGSIZE;
    r.width = int(desc.dwWidth);
    r.height = int(desc.dwHeight);
    return DD_OK;
}

HRESULT checkzbuffer(const DDSURFACEDESC2& desc, Request& r) {
    if (r.caps & (DDSCAPS_TEXTURE | DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP))
        return DDERR_INVALIDCAPS;
    if (HRESULT hr = checksize(desc, r); FAILED(hr)) return hr;
    r.kind = SurfaceKind::ZBuffer;
    // A z-buffer has no default depth: without a pixel format the depth stays 0 and the request
    // fails below.
    r.depthBits = (desc.dwFlags & DDSD_PIXELFORMAT) ? zdepthof(desc.ddpfPixelFormat) : 0;
    r.zFormat = desc.ddpfPixelFormat;
    // The caller's dwSize is not checked, so it is set here; this record is what GetSurfaceDesc
    // and GetPixelFormat later report.
    r.zFormat.dwSize = sizeof(DDPIXELFORMAT);
    return r.depthBits ? DD_OK : DDERR_INVALIDPIXELFORMAT;
}

HRESULT checkcolour(const DriverState& driver, const DDSURFACEDESC2& desc, Request& r) {
    if (r.caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) return DDERR_INVALIDCAPS;
    if (HRESULT hr = checksize(desc, r); FAILED(hr)) return hr;
    const bool texture = r.caps & DDSCAPS_TEXTURE;
    r.kind = texture ? SurfaceKind::Texture : SurfaceKind::Plain;
    if (desc.dwFlags & DDSD_PIXELFORMAT) {
        r.format = formatof(desc.ddpfPixelFormat);
        if (r.format == raster::Format::Unknown) return DDERR_INVALIDPIXELFORMAT;
        if (texture && !issampleable(r.format)) return DDERR_INVALIDPIXELFORMAT;
    } else {
        // Without a pixel format the surface takes that of the current display mode.
        r.format = modeformat(currentmode(driver).bits);
        if (r.format == raster::Format::Unknown) return DDERR_INVALIDPIXELFORMAT;
    }
    return DD_OK;
}

// The order of the tests decides the kind: the primary bit wins over the z-buffer bit, and what
// has neither is a texture or plain surface. Without DDSD_CAPS the request counts as off-screen
// plain.
HRESULT checkrequest(const DriverState& driver, const DDSURFACEDESC2& desc, Request& r) {
    r.caps = (desc.dwFlags & DDSD_CAPS) ? desc.ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
    r.caps2 = (desc.dwFlags & DDSD_CAPS) ? desc.ddsCaps.dwCaps2 : 0;
    if ((r.caps & DDSCAPS_VIDEOMEMORY) && (r.caps & DDSCAPS_SYSTEMMEMORY)) return DDERR_INVALIDCAPS;
    if ((r.caps2 & DDSCAPS2_TEXTUREMANAGE) && !(r.caps & DDSCAPS_TEXTURE)) return DDERR_INVALIDCAPS;
    // Video memory is used only when asked for by name; otherwise the surface counts as system
    // memory.
    r.video = r.caps & DDSCAPS_VIDEOMEMORY;
    if (r.caps & DDSCAPS_PRIMARYSURFACE) return checkprimary(driver, desc, r);
    if (r.caps & DDSCAPS_ZBUFFER) return checkzbuffer(desc, r);
    return checkcolour(driver, desc, r);
}

// Bytes per pixel of the surface's memory (z-buffers: 2 for 16 bits, else 4).
int memorybytes(const Request& r) {
    if (r.kind == SurfaceKind::ZBuffer) return r.depthBits == 16 ? 2 : 4;
    return raster::bytesperpixel(r.format);
}

DWORD memorysize(const Request& r) {
    // The pitch is rounded up to 16 bytes exactly as in allocatememory, and the two must stay
    // alike for the accounting to match: 100 pixels of 2 bytes are 200, rounded to 208. The spare
    // alignment bytes are not counted.
    const int pitch = (r.width * memorybytes(r) + 15) & ~15;
    return DWORD(pitch) * DWORD(r.height);
}

DWORD reportedcaps(const Request& r) {
    // The caller's memory bits are replaced by where the surface is taken to lie, so a request
    // that named no memory still reports system memory.
    DWORD caps = (r.caps & ~kMemoryCaps) |
                 (r.video ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM : DDSCAPS_SYSTEMMEMORY);
    if (r.kind == SurfaceKind::FlipPrimary || r.kind == SurfaceKind::WindowedPrimary)
        caps |= DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE;
    return caps;
}

// A surface of the request's kind, format and size, its memory zero-filled, video memory taken.
Surface* makesurface(const std::shared_ptr<DriverState>& driver, const Request& r, SurfaceKind kind,
                     DWORD caps) {
    auto* s = new Surface(driver, kind);
    s->caps = caps;
    s->caps2 = r.caps2;
    s->width = r.width;
    s->height = r.height;
    s->format = r.format;
    s->depthBits = r.depthBits;
    // A z-buffer keeps the record it was asked for, because one rebuilt from the depth alone would
    // lose the stencil part.
    s->pixelFormat = kind == SurfaceKind::ZBuffer ? r.zFormat : describeformat(r.format);
    // A windowed primary stands for the desktop and owns no pixels, which is why other code must
    // allow for null memory.
    if (kind != SurfaceKind::WindowedPrimary) {
        s->memory = allocatememory(r.width, r.height, memorybytes(r));
        if (r.video) {
            // The charge is kept in the surface so that its destructor gives back the same amount.
            s->videoBytes = memorysize(r);
            driver->videoMemoryUsed += s->videoBytes;
        }
    }
    return s;
}

// The flip chain: the primary and its one back buffer, which the primary holds a reference to.
Surface* makeflipchain(const std::shared_ptr<DriverState>& driver, const Request& r) {
    const DWORD caps = reportedcaps(r);
    Surface* primary = makesurface(driver, r, SurfaceKind::FlipPrimary, caps);
    // The back buffer shares the primary's caps, including where its memory lies, but is neither
    // primary, front nor visible.
    const DWORD backCaps =
        (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE)) |
        DDSCAPS_BACKBUFFER;
    Surface* back = makesurface(driver, r, SurfaceKind::BackBuffer, backCaps);
    // No AddRef here: the reference from creation passes to the primary, whose destructor releases
    // it.
    primary->backBuffer = back;
    return primary;
}

} // namespace

// Rows and the first pixel both start on 16-byte boundaries. The 15 extra bytes leave room to move
// the start forward: an address ending in 4 skips 12 bytes, one already aligned skips none. The
// pixels pointer leads into storage, so storage must not be reallocated while it is in use.
SurfaceMemory allocatememory(int width, int height, int bytesPerPixel) {
    SurfaceMemory m;
    m.pitch = (width * bytesPerPixel + 15) & ~15;
    m.storage.assign(size_t(m.pitch) * size_t(height) + 15, 0);
    const auto address = reinterpret_cast<uintptr_t>(m.storage.data());
    m.pixels = m.storage.data() + ((16 - (address & 15)) & 15);
    return m;
}

HRESULT createsurface(const std::shared_ptr<DriverState>& driver, DDSURFACEDESC2* desc,
                      IDirectDrawSurface4** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    Request r;
    if (HRESULT hr = checkrequest(*driver, *desc, r); FAILED(hr)) return hr;
    // With no memory of its own, a windowed primary is neither charged for video memory nor
    // reported as lying in it.
    if (r.kind == SurfaceKind::WindowedPrimary) r.video = false;
    // Both surfaces of a flip chain are checked together before either is made, so running out
    // cannot leave half a chain.
    const DWORD need = memorysize(r) * (r.kind == SurfaceKind::FlipPrimary ? 2 : 1);
    if (r.video && need > videomemoryfree(*driver)) return DDERR_OUTOFVIDEOMEMORY;
    Surface* s = r.kind == SurfaceKind::FlipPrimary
                     ? makeflipchain(driver, r)
                     : makesurface(driver, r, r.kind, reportedcaps(r));
    *out = s;
    return DD_OK;
}

} // namespace ddraw
