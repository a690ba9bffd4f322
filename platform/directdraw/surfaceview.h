// What the rest of the platform layer (the 3D device, GDI, the host) may see of a surface:
// its memory as a raster buffer, its kind and its attachments. Only the layer itself uses this.
#pragma once

#include "platform/directdraw/ddraw.h"
#include "platform/raster/raster.h"
#include "platform/raster/rowbands.h"
#include "platform/raster/texture.h"

class IDirect3DTexture2;

namespace ddraw {

struct SurfaceView {
    raster::PixelBuffer pixels; // colour surfaces (format Unknown for z-buffers)
    raster::DepthBuffer depth;  // z-buffer surfaces (data null otherwise)
    bool isZBuffer = false;
    DWORD caps = 0;                                 // ddsCaps.dwCaps as created
    IDirectDrawSurface4* attachedZBuffer = nullptr; // not an extra reference
    const uint32_t* palette = nullptr; // 256 0xAARRGGBB entries when a palette is attached
    // Changes whenever the texels or the palette's entries do, to a value never seen before.
    uint64_t stamp = 0;
    raster::WidenedCopy* widened = nullptr; // the surface's kept widened copy
    // Which DirectDraw object the surface was made by: equal for two surfaces of the same one.
    const void* driver = nullptr;
    // The build of the span loops that driver's 3D devices draw with.
    raster::SpanCode spans = raster::SpanCode::Avx2;
};

// Fills view for one of the layer's surfaces; false for a null or foreign pointer.
bool viewsurface(IDirectDrawSurface4* surface, SurfaceView& view);

// Records that something outside DirectDraw (the 3D device drawing into it) wrote the surface.
void markchanged(IDirectDrawSurface4* surface);

// The texture interface of a surface made with DDSCAPS_TEXTURE, back to its surface (no reference).
IDirectDrawSurface4* surfaceoftexture(IDirect3DTexture2* texture);

// A 3D device that keeps draws to write later (at the end of its scene); they read textures and
// palettes and write the render target as those are when they are written. The device joins
// the driver of its render target, whose surfaces and palettes then have writedraws(device)
// called before their memory is read, written or freed, or a palette changes, outside the
// device; the driver's large blits, colour fills and present conversions meanwhile run on the
// device's threads (those of the device that joined last).
struct QueueingDevice {
    void (*writedraws)(void* device) = nullptr;
    void* device = nullptr;
    raster::Bands bands;
};

// The copy the next present of target will make, for the job that writes target's rows to do as
// each band finishes them: over target's rows, writing a picture of the driver's own (not
// what is shown now). No rows when target is not what the driver last presented (the back
// buffer of a flip chain, or the source of a windowed primary's blit), or the present needs
// no copy of it. The job must call presentrowsmade(target) once it is done and target is
// marked changed; a present of target unchanged since then shows that picture, and any other
// present makes its own.
raster::RowWork presentrows(IDirectDrawSurface4* target);
void presentrowsmade(IDirectDrawSurface4* target);

// Joins device to the driver of target; false when target is not one of the layer's surfaces.
bool joindriver(IDirectDrawSurface4* target, const QueueingDevice& device);
// Takes the device that joined with that pointer off target's driver.
void leavedriver(IDirectDrawSurface4* target, const void* device);

} // namespace ddraw
