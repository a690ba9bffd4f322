// The records behind the DirectDraw interfaces: the driver state a DirectDraw object and its
// surfaces share, surfaces with their memory and attachments, palettes and clippers. The
// interface classes are thin: each method calls the ordinary function of its concern's file
// (driver.cpp, surfacecreate.cpp, surface.cpp, blit.cpp, flip.cpp, palette.cpp, clipper.cpp).
#pragma once

#include "platform/convert/convertblit.h"
#include "platform/direct3d/d3d.h"
#include "platform/directdraw/ddraw.h"
#include "platform/directdraw/surfaceview.h"
#include "platform/raster/raster.h"
#include "platform/raster/texture.h"
#include "platform/readers/profile.h"
#include "platform/win32/refcounted.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ddraw {

class Surface;

// The driver's last present, which the 3D device's scene job makes again for the next picture
// of the same surface (presentrows): the primary it went through, its source, and the picture
// made ahead into the primary's preparedPicture with the source's present stamp at that time.
struct PresentPlan {
    Surface* primary = nullptr; // no reference: a surface's destruction forgets the plan
    const Surface* source = nullptr;
    RECT dest{}, src{};        // windowed: in the client area, and in the source
    convert::PlannedCopy copy; // the copy made ahead
    uint64_t madeFrom = 0;     // 0: no picture made
};

// What a DirectDraw object and every surface made from it share; it outlives the DirectDraw
// object while surfaces remain, so their video memory goes back to the right account.
struct DriverState {
    const host::Profile* profile = nullptr;
    DWORD level = 0;       // DDSCL_* flags of the last SetCooperativeLevel, 0 before any
    HWND window = nullptr; // window of the cooperative level
    std::optional<host::ModeInfo> mode; // the mode set by SetDisplayMode, if any
    DWORD videoMemoryUsed = 0;
    // The build of the span loops the 3D devices on this driver's surfaces draw with.
    raster::SpanCode spans = raster::SpanCode::Avx2;
    // The 3D devices on this driver's surfaces that keep draws, in the order they joined.
    std::vector<QueueingDevice> queueing;
    PresentPlan present;
};

bool isexclusive(const DriverState& driver);
// The mode set, else the profile's desktop.
host::ModeInfo currentmode(const DriverState& driver);
// Video memory free now: the profile's free figure less what this driver's surfaces hold.
DWORD videomemoryfree(const DriverState& driver);
// Writes the draws every queueing device of the driver keeps.
void writequeueddraws(const DriverState& driver);
// The threads the driver's large blits, fills and present conversions run on.
raster::Bands blitbands(const DriverState& driver);

// Pixel memory owned by a surface: zero-filled rows, the first row and the pitch 16-byte aligned.
struct SurfaceMemory {
    std::vector<uint8_t> storage;
    uint8_t* pixels = nullptr;
    int pitch = 0; // bytes
};
SurfaceMemory allocatememory(int width, int height, int bytesPerPixel);

// A number larger than any handed out before: surfaces and palettes take one whenever what they
// hold changes, so that a copy made from them can tell whether it is still up to date.
uint64_t newstamp();

class Palette;
class Clipper;

enum class SurfaceKind { FlipPrimary, BackBuffer, WindowedPrimary, Plain, Texture, ZBuffer };

class Surface final : public RefCounted<IDirectDrawSurface4, IDirect3DTexture2> {
  public:
    Surface(std::shared_ptr<DriverState> owner, SurfaceKind surfaceKind);

    HRESULT QueryInterface(REFIID iid, void** out) override;

    HRESULT Blt(RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags,
                DDBLTFX* fx) override;
    HRESULT Flip(IDirectDrawSurface4* target, DWORD flags) override;
    HRESULT GetAttachedSurface(DDSCAPS2* wanted, IDirectDrawSurface4** surface) override;
    HRESULT AddAttachedSurface(IDirectDrawSurface4* surface) override;
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* surface) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* out) override;
    HRESULT SetPalette(IDirectDrawPalette* palette) override;
    HRESULT GetPalette(IDirectDrawPalette** palette) override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT GetClipper(IDirectDrawClipper** clipper) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Restore() override { return DD_OK; }
    HRESULT IsLost() override { return DD_OK; }

    HRESULT PaletteChanged(DWORD, DWORD) override { return DD_OK; }

    std::shared_ptr<DriverState> driver;
    SurfaceKind kind;
    DWORD caps = 0, caps2 = 0;                       // as reported by GetSurfaceDesc
    DDPIXELFORMAT pixelFormat{};                     // as reported by GetPixelFormat
    raster::Format format = raster::Format::Unknown; // colour surfaces
    int depthBits = 0;                               // z-buffers
    int width = 0, height = 0;
    SurfaceMemory memory;
    DWORD videoBytes = 0; // taken from the driver's video memory
    // Renewed by every path that writes the memory or changes the palette (markchanged).
    uint64_t stamp = newstamp();
    raster::WidenedCopy widened; // the 3D device's widened copy of the texels, when it made one

    Surface* backBuffer = nullptr; // flip primary: its back buffer (one reference held)
    Surface* zBuffer = nullptr;    // attached z-buffer (one reference held)
    Palette* palette = nullptr;    // one reference held
    Clipper* clipper = nullptr;    // one reference held
    HDC dc = nullptr;              // the device context handed out by GetDC, if any
    // The XRGB picture last handed to the host: a windowed primary's client area, or a flip
    // primary's memory converted when it is not XRGB8888 already.
    std::vector<uint32_t> clientPicture;
    int clientWidth = 0, clientHeight = 0;
    // The next picture, made ahead by a 3D device's scene job (PresentPlan), shown in place of
    // clientPicture when its source has not changed since.
    std::vector<uint32_t> preparedPicture;

  private:
    ~Surface() override;
};

// The layer's surface behind an interface pointer, or null for a null or foreign one.
Surface* surfacefrom(IDirectDrawSurface4* surface);
// The colour memory of a surface as a raster buffer (the palette attached, if any).
raster::PixelBuffer pixelbuffer(const Surface& surface);
// Records that the surface's memory or palette has changed.
void markchanged(Surface& surface);

class Palette final : public RefCounted<IDirectDrawPalette> {
  public:
    explicit Palette(DWORD paletteCaps) : caps(paletteCaps) {}
    HRESULT QueryInterface(REFIID, void** out) override { return handout(out, nullptr); }
    HRESULT GetCaps(DWORD* caps) override;
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) override;
    HRESULT SetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) override;

    DWORD caps;
    uint32_t argb[256] = {};     // 0xAARRGGBB, alpha FF
    uint64_t stamp = newstamp(); // renewed whenever the entries change
    // The drivers of the surfaces the palette has been attached to, whose queued draws may
    // read its entries.
    std::vector<std::weak_ptr<DriverState>> users;

  private:
    ~Palette() override = default;
};

Palette* palettefrom(IDirectDrawPalette* palette);

class Clipper final : public RefCounted<IDirectDrawClipper> {
  public:
    HRESULT QueryInterface(REFIID, void** out) override { return handout(out, nullptr); }
    HRESULT SetHWnd(DWORD flags, HWND window) override;
    HRESULT GetHWnd(HWND* window) override;

    HWND window = nullptr;

  private:
    ~Clipper() override = default;
};

Clipper* clipperfrom(IDirectDrawClipper* clipper);

// The work behind the interface methods, one function per call, in their concern's file.
HRESULT createsurface(const std::shared_ptr<DriverState>& driver, DDSURFACEDESC2* desc,
                      IDirectDrawSurface4** out);
HRESULT blitsurface(Surface& dest, RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect,
                    DWORD flags, DDBLTFX* fx);
HRESULT flipsurface(Surface& primary, IDirectDrawSurface4* target, DWORD flags);
// Windowed primary: copies the source into the clipper's window's client area and presents it.
HRESULT presentwindowed(Surface& primary, const RECT* destRect, const Surface& source,
                        const RECT* sourceRect);
HRESULT createpalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** out);

} // namespace ddraw
