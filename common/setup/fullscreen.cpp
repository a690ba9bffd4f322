// The full-screen set-up: exclusive level and display mode, flip chain, z-buffer, device and
// viewport, and the release order at the end.
#include "common/setup/display.h"
#include "common/setup/steps.h"
#include "platform/user32/user32.h"

#include <cstring>

namespace setup {
namespace {

// Takes over the screen and builds what Direct3D draws with. enterfullscreen comes first, then
// createflipchain, the z-buffer and createdevice, since each step works on what the earlier ones
// left in DxObjects. The variant in dx picks the rule wherever programs differ. The set-up and
// release routines run their steps inside trap and give back a code, while the shared steps raise
// through check. releasedisplay takes it all down again, keyboard included.
constexpr DWORD pixelFormatSize = 32, deviceDescSize = 252, viewportSize = 44;
constexpr DWORD fullScreenLevel = DDSCL_FULLSCREEN | DDSCL_NOWINDOWCHANGES | DDSCL_EXCLUSIVE;
constexpr DWORD flipChainCaps =
    DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;

struct Placement {
    DWORD width = 0, height = 0;
    bool videoMemory = false;
};

DDSURFACEDESC2 rendertargetdesc(DxObjects& dx) {
    // Flags and caps stay 0 because this record is only filled in by the call, but DirectDraw
    // still needs dwSize set beforehand.
    DDSURFACEDESC2 desc = makesurfacedesc(0, 0);
    check(need(dx.backBuffer).GetSurfaceDesc(&desc));
    return desc;
}

// The z-buffer's size and memory by the program's rule.
Placement zbufferplacement(DxObjects& dx) {
    const auto modeSize = [&](bool video) {
        return Placement{static_cast<DWORD>(dx.mode.width), static_cast<DWORD>(dx.mode.height),
                         video};
    };
    switch (dx.variant.zBuffer) {
    case ZBufferRule::modeSizeDeviceMemory:
        return modeSize(dx.deviceInfo.isHardware);
    case ZBufferRule::modeSizeVideoMemory:
        return modeSize(true);
    case ZBufferRule::renderTargetSizeAndMemory:
    case ZBufferRule::renderTargetSizeSystemMemory:
        break;
    }
    const DDSURFACEDESC2 target = rendertargetdesc(dx);
    // Only the rule that copies the memory kind can give video memory here. With a video-memory
    // back buffer, renderTargetSizeAndMemory gives true and renderTargetSizeSystemMemory gives
    // false.
    const bool video = dx.variant.zBuffer == ZBufferRule::renderTargetSizeAndMemory &&
                       (target.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0;
    return Placement{target.dwWidth, target.dwHeight, video};
}

D3DVIEWPORT2 viewportfor(DxObjects& dx) {
    const Variant& variant = dx.variant;
    D3DVIEWPORT2 viewport{};
    if (variant.viewport == ViewportRule::modeSize) {
        viewport =
            makeviewport(static_cast<DWORD>(dx.mode.width), static_cast<DWORD>(dx.mode.height));
    } else {
        const DDSURFACEDESC2 target = rendertargetdesc(dx);
        viewport = makeviewport(target.dwWidth, target.dwHeight);
    }
    // Replaces the 1.0 that makeviewport put there, whichever size rule was used.
    viewport.dvMaxZ = variant.viewportMaxZ;
    return viewport;
}

DWORD zenablevalue(DxObjects& dx) {
    if (dx.variant.zEnable == ZEnableRule::zBuffer) return D3DZB_TRUE;
    D3DDEVICEDESC hardware{}, software{};
    hardware.dwSize = software.dwSize = deviceDescSize;
    check(need(dx.device).GetCaps(&hardware, &software));
    // Only the hardware description is tested, so a device that reports the W-buffer bit just in
    // its software description gets a plain z-buffer.
    return (hardware.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_WBUFFER) ? D3DZB_USEW : D3DZB_TRUE;
}

void showcursorif(bool now) {
    // ShowCursor moves a display counter rather than a switch. releasedisplay calls this at three
    // points, and cursorRestore matches one of them, so a full release raises the counter once.
    if (now) ShowCursor(TRUE);
}

} // namespace

forms::Form fullscreenwindow() {
    forms::Form window;
    window.Caption = "Form1";
    window.BorderStyle = 0;
    window.ShowInTaskbar = false;
    window.Left = 0;
    window.Top = 0;
    window.Width = 4680;
    window.Height = 3195;
    window.ScaleMode = 3;
    window.StartUpPosition = 3;
    return window;
}

DDSURFACEDESC2 makesurfacedesc(DWORD flags, DWORD caps) {
    // The flags tell DirectDraw which fields to read, so a caller that names DDSD_WIDTH or
    // DDSD_HEIGHT must fill in those fields itself.
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = surfaceDescSize;
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    desc.ddpfPixelFormat.dwSize = pixelFormatSize;
    return desc;
}

D3DVIEWPORT2 makeviewport(DWORD width, DWORD height) {
    D3DVIEWPORT2 viewport{};
    viewport.dwSize = viewportSize;
    viewport.dwWidth = width;
    viewport.dwHeight = height;
    // The clip volume runs from -1 to 1 on both axes. Y starts at its top edge, 1, and the height
    // of 2 reaches down to -1.
    viewport.dvClipX = -1.0f;
    viewport.dvClipY = 1.0f;
    viewport.dvClipWidth = 2.0f;
    viewport.dvClipHeight = 2.0f;
    viewport.dvMinZ = 0.0f;
    viewport.dvMaxZ = 1.0f;
    return viewport;
}

HRESULT zbufferformatcallback(DDPIXELFORMAT* format, void* context) {
    // The flags must equal DDPF_ZBUFFER exactly, so a depth format that also carries stencil bits
    // is passed over. The first match is copied and ends the enumeration, so context must have
    // room for a whole DDPIXELFORMAT.
    if (!format || format->dwFlags != DDPF_ZBUFFER) return D3DENUMRET_OK;
    std::memcpy(context, format, sizeof *format);
    return D3DENUMRET_CANCEL;
}

void fillblack(IDirectDrawSurface4& surface) {
    DDBLTFX fx{};
    fx.dwSize = bltFxSize;
    fx.dwFillColor = 0;
    // Null rectangles cover the whole surface, and DDBLT_WAIT keeps trying while the blitter is
    // busy instead of failing at once.
    check(surface.Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
}

void zbuffersteps(DxObjects& dx) {
    dx.zBuffer = nullptr;
    DDPIXELFORMAT format{};
    check(need(dx.d3d).EnumZBufferFormats(dx.deviceInfo.guid, zbufferformatcallback, &format));
    const Placement place = zbufferplacement(dx);
    DDSURFACEDESC2 desc = makesurfacedesc(
        DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT,
        DDSCAPS_ZBUFFER | (place.videoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY));
    desc.dwWidth = place.width;
    desc.dwHeight = place.height;
    // Overwrites the whole pixel format, including the size makesurfacedesc wrote, with the
    // enumerated one.
    desc.ddpfPixelFormat = format;
    check(need(dx.dd4).CreateSurface(&desc, dx.zBuffer.put(), nullptr));
    // The attachment ties the depth surface to the render target. It must be in place before
    // devicesteps creates a device on that back buffer.
    check(need(dx.backBuffer).AddAttachedSurface(dx.zBuffer.get()));
}

void devicesteps(DxObjects& dx, bool withZBuffer, D3DVIEWPORT2 viewport) {
    dx.viewport = nullptr;
    dx.device = nullptr;
    check(need(dx.d3d).CreateDevice(dx.deviceInfo.guid, dx.backBuffer.get(), dx.device.put(),
                                    nullptr));
    if (withZBuffer) {
        // zenablevalue may query dx.device, so this can only run once the device exists.
        check(dx.device->SetRenderState(D3DRENDERSTATE_ZENABLE, zenablevalue(dx)));
        if (dx.variant.zWriteEnable)
            check(dx.device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE));
    }
    check(dx.d3d->CreateViewport(dx.viewport.put(), nullptr));
    // The viewport has to belong to the device before SetViewport2 and SetCurrentViewport will
    // accept it, so these three calls keep this order.
    check(dx.device->AddViewport(dx.viewport.get()));
    check(dx.viewport->SetViewport2(&viewport));
    check(dx.device->SetCurrentViewport(dx.viewport.get()));
}

SetupCode enterfullscreen(DxObjects& dx, const forms::Form& window, bool keepCursor) {
    return trap([&] {
        check(need(dx.dd4).SetCooperativeLevel(window.hWnd, fullScreenLevel));
        // Needs the exclusive level set just above. The two zeros leave the refresh rate to the
        // driver and ask for no special mode flags.
        check(dx.dd4->SetDisplayMode(static_cast<DWORD>(dx.mode.width),
                                     static_cast<DWORD>(dx.mode.height),
                                     static_cast<DWORD>(dx.mode.bitsPerPixel), 0, 0));
        // Reached only after the mode change has succeeded, so a failed switch leaves the cursor
        // counter alone.
        if (dx.variant.cursorAlwaysHidden || !keepCursor) ShowCursor(FALSE);
    });
}

SetupCode createflipchain(DxObjects& dx, bool videoMemory, bool withZBuffer) {
    const bool fromDevice = dx.variant.flipChainFromDevice;
    return trap([&] {
        // The old chain is let go before a new primary is requested.
        dx.primary = nullptr;
        dx.backBuffer = nullptr;
        const bool video = fromDevice ? dx.deviceInfo.isHardware : videoMemory;
        DDSURFACEDESC2 desc =
            makesurfacedesc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                            flipChainCaps | (video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY));
        // One back buffer plus the primary makes a two-surface chain. GetAttachedSurface below
        // fetches that back buffer, which DirectDraw created along with the primary.
        desc.dwBackBufferCount = 1;
        check(need(dx.dd4).CreateSurface(&desc, dx.primary.put(), nullptr));
        DDSCAPS2 backCaps{DDSCAPS_BACKBUFFER, 0, 0, 0};
        check(dx.primary->GetAttachedSurface(&backCaps, dx.backBuffer.put()));
        fillblack(*dx.backBuffer.get());
        // Without flipChainFromDevice the withZBuffer argument has no effect here, and the caller
        // makes the z-buffer through createzbuffer.
        if (fromDevice && withZBuffer) zbuffersteps(dx);
    });
}

SetupCode createzbuffer(DxObjects& dx) {
    return trap([&] { zbuffersteps(dx); });
}

SetupCode createdevice(DxObjects& dx, bool withZBuffer) {
    // viewportfor runs before devicesteps is entered, so if reading the render target fails, the
    // previous device and viewport are still in place.
    return trap([&] { devicesteps(dx, withZBuffer, viewportfor(dx)); });
}

SetupCode releasedisplay(DxObjects& dx, Keyboard& keyboard) {
    const Variant& variant = dx.variant;
    return trap([&] {
        showcursorif(variant.cursorRestore == CursorRestore::first);
        check(need(keyboard.dinputDevice).Unacquire());
        showcursorif(variant.cursorRestore == CursorRestore::afterUnacquire);
        keyboard.dinputDevice = nullptr;
        keyboard.dinput = nullptr;
        dx.viewport = nullptr;
        dx.device = nullptr;
        // Direct3D goes either here or after the three surfaces. In the first case the later
        // assignment finds the slot already empty and does nothing.
        if (!variant.d3dAfterSurfaces) dx.d3d = nullptr;
        dx.zBuffer = nullptr;
        dx.backBuffer = nullptr;
        dx.primary = nullptr;
        dx.d3d = nullptr;
        dx.dd4 = nullptr;
        dx.dd = nullptr;
        showcursorif(variant.cursorRestore == CursorRestore::last);
    });
}

} // namespace setup
