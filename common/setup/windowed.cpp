// Windowed presentation: the desktop primary clipped to the window, the client-sized render
// target, the present blit, and walkwin's three set-up routines.
#include "common/setup/windowed.h"

#include "common/setup/display.h"
#include "common/setup/steps.h"
#include "platform/user32/user32.h"

#include <cmath>

namespace setup {
namespace {

// Draws into an off-screen surface of the client size and copies it to the desktop once per frame,
// since a window cannot flip the primary. createwindowsurfaces or walkwinsurfaces makes the
// surfaces, attachclipper confines the primary to the window, and presentwindow does the copy.
// Sizes come from the form's scale size, so the pixel scale mode must be set before any surface is
// made. releasewindowed empties the slots at the end.
constexpr int pixelScale = 3;
constexpr DWORD primaryCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY;
constexpr DWORD targetCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE;

// Steps 2 to 4 of the windowed surfaces: both surfaces made anew for the client size.
void makewindowsurfaces(DxObjects& dx, const forms::Form& window) {
    dx.backBuffer = nullptr;
    dx.primary = nullptr;
    DDSURFACEDESC2 primary = makesurfacedesc(DDSD_CAPS, primaryCaps);
    check(need(dx.dd4).CreateSurface(&primary, dx.primary.put(), nullptr));
    DDSURFACEDESC2 target = makesurfacedesc(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH, targetCaps);
    target.dwWidth = static_cast<DWORD>(clientwidth(window));
    target.dwHeight = static_cast<DWORD>(clientheight(window));
    check(dx.dd4->CreateSurface(&target, dx.backBuffer.put(), nullptr));
}

} // namespace

LONG clientwidth(const forms::Form& window) {
    // Halves go to the even neighbour: 312.5 becomes 312 and 313.5 becomes 314.
    return static_cast<LONG>(std::nearbyint(window.ScaleWidth));
}

LONG clientheight(const forms::Form& window) {
    return static_cast<LONG>(std::nearbyint(window.ScaleHeight));
}

SetupCode setwindowedlevel(DxObjects& dx) {
    check(need(dx.dd4).SetCooperativeLevel(nullptr, DDSCL_NORMAL));
    return 0;
}

SetupCode createwindowsurfaces(DxObjects& dx, forms::Form& window) {
    return trap([&] {
        forms::setscalemode(window, pixelScale);
        makewindowsurfaces(dx, window);
        fillblack(*dx.backBuffer.get());
    });
}

void attachclipper(DxObjects& dx, HWND window) {
    ComPtr<IDirectDrawClipper> clipper;
    check(DirectDrawCreateClipper(0, clipper.put(), nullptr));
    // Binding the clipper to the window lets DirectDraw follow its visible region as it moves or
    // is partly covered.
    check(clipper->SetHWnd(0, window));
    check(need(dx.primary).SetClipper(clipper.get()));
}

ClientRects clientrects(const forms::Form& window) {
    RECT client{};
    GetClientRect(window.hWnd, &client);
    // Both corners are converted to screen coordinates. A 312x213 client area whose corner is at
    // (100, 120) gives destRect {100, 120, 412, 333} and srcRect {0, 0, 312, 213}.
    POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    ClientToScreen(window.hWnd, &topLeft);
    ClientToScreen(window.hWnd, &bottomRight);
    return ClientRects{{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y},
                       {0, 0, clientwidth(window), clientheight(window)}};
}

D3DRECT clearrect(const ClientRects& rects) {
    const RECT& r = rects.srcRect;
    return D3DRECT{r.left, r.top, r.right, r.bottom};
}

void presentwindow(DxObjects& dx, const forms::Form& window) {
    ClientRects rects = clientrects(window);
    DDBLTFX fx{};
    fx.dwSize = bltFxSize;
    // The rectangles are worked out afresh for each call, so a moved window is drawn in its new
    // place. Blt stretches when the two sizes differ, so a 1:1 copy relies on the scale size
    // matching the client area.
    check(need(dx.primary)
              .Blt(&rects.destRect, dx.backBuffer.get(), &rects.srcRect, DDBLT_WAIT, &fx));
}

void releasewindowed(DxObjects& dx, Keyboard* keyboard) {
    if (keyboard) {
        keyboard->dinput = nullptr;
        keyboard->dinputDevice = nullptr;
    }
    dx.clipper = nullptr;
    dx.viewport = nullptr;
    dx.device = nullptr;
    dx.zBuffer = nullptr;
    // Chooses only the order of the two surfaces. The second assignment to dx.primary does nothing
    // if this one ran.
    if (dx.variant.primaryBeforeBackBuffer) dx.primary = nullptr;
    dx.backBuffer = nullptr;
    dx.primary = nullptr;
    dx.d3d = nullptr;
    dx.dd4 = nullptr;
    dx.dd = nullptr;
}

bool walkwinselect(DxObjects& dx) {
    opendirectdraw(dx, nullptr);
    // Passing true drops devices with a hardware colour model, so only software devices can end up
    // in deviceInfo.
    std::vector<DeviceEntry> devices = enumeratedevices(dx, true);
    if (devices.empty()) return true;
    dx.deviceInfo = devices.back();
    return false;
}

SetupCode walkwinsurfaces(DxObjects& dx, forms::Form& window) {
    return trap([&] {
        forms::setscalemode(window, pixelScale);
        dx.backBuffer = nullptr;
        dx.primary = nullptr;
        dx.clipper = nullptr;
        // The return value can be ignored because a failure raises and trap catches it. The level
        // must be set before the surfaces are created.
        setwindowedlevel(dx);
        makewindowsurfaces(dx, window);
        attachclipper(dx, window.hWnd);
        // Comes after makewindowsurfaces because the z-buffer is attached to the new back buffer.
        // Its size and memory still follow dx.variant.zBuffer.
        zbuffersteps(dx);
    });
}

SetupCode walkwindevice(DxObjects& dx, const forms::Form& window, bool withZBuffer) {
    return trap([&] {
        // This viewport bypasses viewportfor, so its far depth stays 1.0 whatever viewportMaxZ
        // says.
        devicesteps(dx, withZBuffer,
                    makeviewport(static_cast<DWORD>(clientwidth(window)),
                                 static_cast<DWORD>(clientheight(window))));
    });
}

} // namespace setup
