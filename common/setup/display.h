// Choosing the driver, the 3D device and the display mode by enumeration, and the full-screen
// set-up: exclusive level and display mode, flip chain, z-buffer, device and viewport, and the
// release order at the end. Each routine runs the variant of its program (DxObjects::program).
#pragma once

#include "common/setup/dxobjects.h"
#include "common/setup/keyboard.h"
#include "platform/forms/forms.h"

#include <string>
#include <vector>

namespace setup {

// Enumerates the DirectDraw drivers and keeps the last in dx.driver (tigerview without
// useDriverGuid: no enumeration); creates dx.dd from the driver's GUID (with useDriverGuid, and
// always in flattri) or the default driver, and queries dx.dd4.
SetupCode selectdriver(DxObjects& dx, bool useDriverGuid);

// Queries dx.d3d from dx.dd4 and keeps the last device accepted in dx.deviceInfo: the device
// named "Reference Rasterizer" is refused, and with softwareOnly every hardware device too.
// listTooShort when none is accepted (deviceInfo unchanged).
SetupCode selectdevice(DxObjects& dx, bool softwareOnly);

// Keeps the second-to-last display mode accepted in dx.mode: at least 16 bits, within the
// chosen device's render depths when it is hardware, and small enough for the program's memory
// estimate of surfaceCount screen-sized surfaces. listTooShort with fewer than two (mode
// unchanged).
SetupCode selectmode(DxObjects& dx, LONG surfaceCount);

// selectdriver, selectdevice (hardware allowed) and selectmode (3 surfaces with a z-buffer, else
// 2), stopping at the first failure. flattri's driver always comes from its GUID.
SetupCode selectdisplay(DxObjects& dx, bool withZBuffer, bool useDriverGuid = true);

// The full-screen programs' window "Form1", which only lends itself to the exclusive display and
// the keyboard: no border, not in the task bar, 4680 x 3195 twips with Left and Top 0, scale in
// pixels, first position chosen by the system (StartUpPosition 3).
forms::Form fullscreenwindow();

// Exclusive full-screen level for the window, display mode dx.mode, and the cursor hidden
// unless keepCursor (flattri always hides it).
SetupCode enterfullscreen(DxObjects& dx, const forms::Form& window, bool keepCursor = false);

// dx.primary with one back buffer in dx.backBuffer, the back buffer filled black. Video memory
// when videoMemory, except in flattri, cubewalk and tigerroom, where the device decides (video
// for a hardware device) and withZBuffer (the caller hands over dx.d3d and the z-buffer slot)
// goes on to createzbuffer.
SetupCode createflipchain(DxObjects& dx, bool videoMemory, bool withZBuffer = false);

// dx.zBuffer in the first plain z-buffer format of the device (flags exactly DDPF_ZBUFFER; none:
// an all-zero format, which creation refuses), sized and placed by the program's rule, attached
// to dx.backBuffer.
SetupCode createzbuffer(DxObjects& dx);

// Releases any device and viewport, creates dx.device on dx.backBuffer, sets the z-buffer
// render state when withZBuffer, and makes a new dx.viewport current with the program's size.
SetupCode createdevice(DxObjects& dx, bool withZBuffer);

// The full-screen programs' release order: the keyboard (Unacquire, device, DirectInput), the
// viewport, device, d3d (cubewalk, tigerroom: after the surfaces), the z-buffer, back buffer and
// primary, dd4 and dd, with the cursor shown once where the program does it. Stops at the first
// failing step and returns its code (flattri and litscene show it; the others raise it).
SetupCode releasedisplay(DxObjects& dx, Keyboard& keyboard);

// A DDSURFACEDESC2 all zero except dwSize 124, dwFlags, ddsCaps.dwCaps and the pixel format's
// dwSize 32.
DDSURFACEDESC2 makesurfacedesc(DWORD flags, DWORD caps);

// A D3DVIEWPORT2 of size 44 at 0,0 of width x height, clip volume -1..1 by 1..-1, z 0 to 1.
D3DVIEWPORT2 makeviewport(DWORD width, DWORD height);

// ---- the selections' enumeration callbacks and their context records ----

// The text kept of an enumerated string: the bytes before the first one below 0x20, at most 255.
std::string enumtext(const char* text);

struct DriverSelection {
    std::vector<DriverEntry> drivers; // in the order reported
};
// Appends the driver (all-zero GUID when guid is null). Always 1: go on.
BOOL driverenumcallback(GUID* guid, char* description, char* name, void* context);

struct DeviceSelection {
    bool softwareOnly = false;        // refuse devices with a hardware colour model
    std::vector<DeviceEntry> devices; // accepted, in the order reported
};
// Appends the device unless refused: the one named exactly "Reference Rasterizer" always, and
// with softwareOnly every device with a hardware colour model. Always D3DENUMRET_OK.
HRESULT deviceenumcallback(GUID* guid, char* description, char* name, D3DDEVICEDESC* hardware,
                           D3DDEVICEDESC* software, void* context);

struct ModeSelection {
    IDirectDraw4* dd4 = nullptr; // read for the current display mode and the video memory
    LONG surfaceCount = 2;
    bool isHardware = false;   // of the chosen device
    DWORD renderBitDepths = 0; // DDBD_* of the chosen device
    ModeEstimate estimate = ModeEstimate::totalMemoryInteger;
    std::vector<DisplayMode> modes; // accepted, in the order reported
};
// Appends the mode if accepted. Always DDENUMRET_OK.
HRESULT modeenumcallback(DDSURFACEDESC2* mode, void* context);

// Whether surfaceCount surfaces of the mode fit beside the current display mode's surface:
// freeMemoryFloat: current bytes + dwVidMemFree > need, in floating point; totalMemoryInteger:
// need < dwVidMemTotal + current bytes, each rounded half to even.
bool modefits(ModeEstimate estimate, const DDSURFACEDESC2& current, const DDCAPS& caps,
              const DDSURFACEDESC2& mode, LONG surfaceCount);

// Copies the first format whose flags are exactly DDPF_ZBUFFER into context (a DDPIXELFORMAT)
// and stops (D3DENUMRET_CANCEL); D3DENUMRET_OK for the others.
HRESULT zbufferformatcallback(DDPIXELFORMAT* format, void* context);

} // namespace setup
