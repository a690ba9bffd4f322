// Presentation in an ordinary window: normal cooperative level, the desktop primary clipped to
// the window, a system-memory render target of the client size, the one blit per frame, and
// walkwin's grouping of the set-up steps into three routines.
#pragma once

#include "common/setup/dxobjects.h"
#include "common/setup/keyboard.h"
#include "platform/forms/forms.h"

namespace setup {

// The window's client size in pixels: its scale size, rounded half to even.
LONG clientwidth(const forms::Form& window);
LONG clientheight(const forms::Form& window);

// Normal cooperative level on dx.dd4, no window. Traps nothing (raises RuntimeError); returns 0.
SetupCode setwindowedlevel(DxObjects& dx);

// Scale mode pixels; dx.primary (the desktop, system memory) and dx.backBuffer (off-screen 3D
// target of the client size, system memory) made anew; the back buffer filled black.
SetupCode createwindowsurfaces(DxObjects& dx, forms::Form& window);

// A clipper for the window set on dx.primary, which keeps the only reference. Traps nothing.
void attachclipper(DxObjects& dx, HWND window);

struct ClientRects {
    RECT destRect; // the client area in screen coordinates
    RECT srcRect;  // {0, 0, client width, client height}: blit source and clear rectangle
};
ClientRects clientrects(const forms::Form& window);
// srcRect as the one rectangle the programs pass to the viewport's Clear2.
D3DRECT clearrect(const ClientRects& rects);

// Blits dx.backBuffer 1:1 into the client area through the primary. Raises RuntimeError on
// failure.
void presentwindow(DxObjects& dx, const forms::Form& window);

// The windowed programs' release order after their textures: the keyboard (DirectInput, then
// the device, no Unacquire; none when keyboard is null), the clipper slot, viewport, device,
// z-buffer, back buffer and primary (spintri: primary first), d3d, dd4, dd.
void releasewindowed(DxObjects& dx, Keyboard* keyboard);

// ---- walkwin's set-up, the same steps in three routines ----

// The default driver's dd and dd4, dx.d3d, and in dx.deviceInfo the last software device
// accepted. True when no device was accepted (deviceInfo unchanged). Traps nothing.
bool walkwinselect(DxObjects& dx);

// Scale mode pixels; the old back buffer, primary and clipper slot emptied; normal level;
// primary and client-sized back buffer (not filled); a clipper for the window; and a
// system-memory z-buffer of the client size attached to the back buffer.
SetupCode walkwinsurfaces(DxObjects& dx, forms::Form& window);

// createdevice for the client size; withZBuffer also turns z writes on.
SetupCode walkwindevice(DxObjects& dx, const forms::Form& window, bool withZBuffer);

} // namespace setup
