// A surface's life, interfaces and attachments: reference counts, the back buffer and z-buffer
// it holds, its description, palette, clipper and device context.
#include "platform/directdraw/objects.h"
#include "platform/directdraw/surfaceview.h"
#include "platform/gdi/surfacedc.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace ddraw {

// Surfaces and palettes draw from this one counter, so a later change has a higher stamp whichever
// of them it was. The first value is 1, which leaves 0 for "no palette" in viewsurface. Relaxed
// order is enough because the counter guards no other data.
uint64_t newstamp() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void markchanged(Surface& surface) {
    surface.stamp = newstamp();
}

void markchanged(IDirectDrawSurface4* surface) {
    if (Surface* s = surfacefrom(surface)) markchanged(*s);
}

namespace {

// Holds a new reference in slot, letting go of the one it held.
template <class T> void replacereference(T*& slot, T* value) {
    // The new reference is taken before the old one is released; otherwise setting the same object
    // again could free it. The slot already holds the new value when Release runs. A null value
    // just empties the slot.
    if (value) value->AddRef();
    if (T* old = std::exchange(slot, value)) old->Release();
}

} // namespace

Surface::Surface(std::shared_ptr<DriverState> owner, SurfaceKind surfaceKind)
    : driver(std::move(owner)), kind(surfaceKind) {}

// Runs before surface memory or palette entries are touched, so that queued draws see them as they
// were. The callbacks must not join or leave a device, since that would change the list being
// walked.
void writequeueddraws(const DriverState& driver) {
    for (const QueueingDevice& d : driver.queueing)
        d.writedraws(d.device);
}

raster::Bands blitbands(const DriverState& driver) {
    return driver.queueing.empty() ? raster::Bands{} : driver.queueing.back().bands;
}

// A device without a callback is refused because writequeueddraws calls it unchecked. Joining
// twice lists the device twice, and leavedriver takes off both entries.
bool joindriver(IDirectDrawSurface4* target, const QueueingDevice& device) {
    Surface* s = surfacefrom(target);
    if (!s || !device.writedraws) return false;
    s->driver->queueing.push_back(device);
    return true;
}

void leavedriver(IDirectDrawSurface4* target, const void* device) {
    if (Surface* s = surfacefrom(target))
        std::erase_if(s->driver->queueing,
                      [device](const QueueingDevice& d) { return d.device == device; });
}

Surface::~Surface() {
    // Queued draws may still read or write this surface, so they go first, while its memory and
    // attachments are all in place.
    writequeueddraws(*driver);
    // The driver's plan holds plain pointers without a reference, so it is reset before they
    // dangle.
    if (driver->present.primary == this || driver->present.source == this)
        driver->present = PresentPlan{};
    // A device context still out draws into this surface's pixels and has to go before they do.
    if (dc) gdi::deletesurfacedc(dc);
    replacereference(zBuffer, static_cast<Surface*>(nullptr));
    replacereference(palette, static_cast<Palette*>(nullptr));
    replacereference(clipper, static_cast<Clipper*>(nullptr));
    replacereference(backBuffer, static_cast<Surface*>(nullptr));
    driver->videoMemoryUsed -= videoBytes;
}

// Each interface is its own base with its own address, hence the casts before the pointer becomes
// void. A surface that is not a texture passes null to handout for the texture interface, as for
// an unknown iid.
HRESULT Surface::QueryInterface(REFIID iid, void** out) {
    void* found = nullptr;
    if (iid == IID_IDirectDrawSurface4)
        found = static_cast<IDirectDrawSurface4*>(this);
    else if (iid == IID_IDirect3DTexture2 && kind == SurfaceKind::Texture)
        found = static_cast<IDirect3DTexture2*>(this);
    return handout(out, found);
}

Surface* surfacefrom(IDirectDrawSurface4* surface) {
    return dynamic_cast<Surface*>(surface);
}

// The result borrows the surface's pixels and palette entries and is valid only as long as they
// are. For a z-buffer or a surface without memory its pixels stay null, which GetDC tests.
raster::PixelBuffer pixelbuffer(const Surface& s) {
    raster::PixelBuffer b;
    if (s.kind == SurfaceKind::ZBuffer || !s.memory.pixels) return b;
    b.pixels = s.memory.pixels;
    b.width = s.width;
    b.height = s.height;
    b.pitch = s.memory.pitch;
    b.format = s.format;
    b.palette = s.palette ? s.palette->argb : nullptr;
    return b;
}

HRESULT Surface::Blt(RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags,
                     DDBLTFX* fx) {
    writequeueddraws(*driver);
    // The source may be another driver's, read by draws its devices keep.
    if (Surface* s = surfacefrom(source); s && s->driver != driver) writequeueddraws(*s->driver);
    // Marked whatever the blit returns: a failed one costs a needless new stamp, while a missed
    // mark would leave copies of the old texels in use.
    markchanged(*this);
    return blitsurface(*this, destRect, source, sourceRect, flags, fx);
}

HRESULT Surface::Flip(IDirectDrawSurface4* target, DWORD flags) {
    writequeueddraws(*driver);
    return flipsurface(*this, target, flags);
}

HRESULT Surface::GetAttachedSurface(DDSCAPS2* wanted, IDirectDrawSurface4** surface) {
    if (!wanted || !surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    Surface* found = nullptr;
    // With both bits asked for, the back buffer wins, and a surface without one answers not found
    // even if it has a z-buffer.
    if (wanted->dwCaps & DDSCAPS_BACKBUFFER) {
        found = backBuffer;
    } else if (wanted->dwCaps & DDSCAPS_ZBUFFER) {
        found = zBuffer;
    }
    if (!found) return DDERR_NOTFOUND;
    found->AddRef();
    *surface = found;
    return DD_OK;
}

HRESULT Surface::AddAttachedSurface(IDirectDrawSurface4* surface) {
    Surface* z = surfacefrom(surface);
    if (!z) return DDERR_INVALIDPARAMS;
    if (z->kind != SurfaceKind::ZBuffer || kind == SurfaceKind::ZBuffer ||
        kind == SurfaceKind::WindowedPrimary)
        return DDERR_CANNOTATTACHSURFACE;
    if (zBuffer) return DDERR_SURFACEALREADYATTACHED;
    replacereference(zBuffer, z);
    return DD_OK;
}

// A null surface means whatever z-buffer is attached. The back buffer is held for the surface's
// whole life and cannot be detached.
HRESULT Surface::DeleteAttachedSurface(DWORD, IDirectDrawSurface4* surface) {
    Surface* s = surfacefrom(surface);
    if (surface && !s) return DDERR_INVALIDPARAMS;
    if (s && s == backBuffer) return DDERR_CANNOTDETACHSURFACE;
    if (!zBuffer || (s && s != zBuffer)) return DDERR_SURFACENOTATTACHED;
    replacereference(zBuffer, static_cast<Surface*>(nullptr));
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    *desc = DDSURFACEDESC2{};
    desc->dwSize = sizeof(DDSURFACEDESC2);
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = DWORD(width);
    desc->dwHeight = DWORD(height);
    // Without memory the pitch is that of tightly packed rows: 640 pixels of RGB565 give 1280
    // bytes.
    desc->lPitch = memory.pixels ? memory.pitch : LONG(width * raster::bytesperpixel(format));
    if (kind == SurfaceKind::FlipPrimary) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = 1;
    }
    desc->ddpfPixelFormat = pixelFormat;
    desc->ddsCaps.dwCaps = caps;
    desc->ddsCaps.dwCaps2 = caps2;
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = pixelFormat;
    return DD_OK;
}

HRESULT Surface::SetPalette(IDirectDrawPalette* p) {
    Palette* record = palettefrom(p);
    if (p && !record) return DDERR_INVALIDOBJECT;
    if (format != raster::Format::P8) return DDERR_NOTPALETTIZED;
    // Queued draws read the old palette's entries, and replacing it below may release its last
    // reference.
    writequeueddraws(*driver);
    // Lets SetEntries reach this driver's queued draws. The entry outlasts the attachment and goes
    // once the driver is gone.
    if (record) record->users.push_back(driver);
    replacereference(palette, record);
    // Without a new stamp, detaching a recently changed palette would drop the stamp in
    // viewsurface back to an older value.
    markchanged(*this);
    return DD_OK;
}

HRESULT Surface::GetPalette(IDirectDrawPalette** out) {
    return handoutheld(out, palette, DDERR_NOPALETTEATTACHED);
}

HRESULT Surface::SetClipper(IDirectDrawClipper* c) {
    // The cast gives null both for null and for a foreign object; the next line tells them apart,
    // so null detaches the clipper and a foreign one is refused.
    Clipper* record = clipperfrom(c);
    if (c && !record) return DDERR_INVALIDOBJECT;
    replacereference(clipper, record);
    return DD_OK;
}

HRESULT Surface::GetClipper(IDirectDrawClipper** out) {
    return handoutheld(out, clipper, DDERR_NOCLIPPERATTACHED);
}

HRESULT Surface::GetDC(HDC* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // One context at a time: ReleaseDC must come before the next GetDC.
    if (dc) return DDERR_DCALREADYCREATED;
    writequeueddraws(*driver);
    // What GDI writes through the context lands between here and ReleaseDC; the surface is
    // marked at both ends (a draw from it while the context is out finds it changed as well).
    markchanged(*this);
    const raster::PixelBuffer buffer = pixelbuffer(*this);
    if (!buffer.pixels) return DDERR_UNSUPPORTED;
    dc = gdi::createsurfacedc(buffer);
    if (!dc) return DDERR_GENERIC;
    *out = dc;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC given) {
    if (!dc || given != dc) return DDERR_NODC;
    // Clearing dc as it is deleted lets GetDC work again and keeps the destructor from deleting it
    // twice.
    gdi::deletesurfacedc(std::exchange(dc, nullptr));
    markchanged(*this);
    return DD_OK;
}

// The view holds borrowed pointers and adds no references, so the caller must keep the surface
// alive while using it. On false, view is left as it was.
bool viewsurface(IDirectDrawSurface4* surface, SurfaceView& view) {
    Surface* s = surfacefrom(surface);
    if (!s) return false;
    view = SurfaceView{};
    view.caps = s->caps;
    view.isZBuffer = s->kind == SurfaceKind::ZBuffer;
    if (view.isZBuffer) {
        view.depth.data = s->memory.pixels;
        view.depth.width = s->width;
        view.depth.height = s->height;
        view.depth.pitch = s->memory.pitch;
        view.depth.bits = s->depthBits;
    } else {
        view.pixels = pixelbuffer(*s);
    }
    view.attachedZBuffer = s->zBuffer;
    view.palette = s->palette ? s->palette->argb : nullptr;
    // The higher stamp is the latest change: surface 7 and palette 9 give 9, and a later write to
    // the surface, stamped 10, gives 10.
    view.stamp = std::max(s->stamp, s->palette ? s->palette->stamp : 0);
    view.widened = &s->widened;
    view.driver = s->driver.get();
    view.spans = s->driver->spans;
    return true;
}

// The cast crosses from one interface of the object to another, which needs its run-time type;
// null or a foreign texture gives null.
IDirectDrawSurface4* surfaceoftexture(IDirect3DTexture2* texture) {
    auto* s = dynamic_cast<Surface*>(texture);
    return s ? static_cast<IDirectDrawSurface4*>(s) : nullptr;
}

} // namespace ddraw
