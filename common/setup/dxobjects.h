// The DirectX objects a program keeps for its whole run and the records of its chosen driver,
// device and display mode; the code convention of the set-up routines.
#pragma once

#include "common/setup/variant.h"
#include "platform/direct3d/d3d.h"
#include "platform/directdraw/ddraw.h"
#include "platform/win32/errors.h"
#include "platform/win32/unknown.h"

#include <string>

namespace setup {

// The result of a set-up routine: 0 on success, else the code of its first failing step (a
// failed call's HRESULT, or listTooShort).
using SetupCode = LONG;
// A candidate list too short for the position the selection takes.
constexpr SetupCode listTooShort = 9;

// One DirectDraw driver as its enumeration reports it.
struct DriverEntry {
    std::string description;
    std::string name;
    GUID guid{}; // all zero for a driver reported without a GUID (the primary display)
};

// One Direct3D device that the device selection accepted.
struct DeviceEntry {
    std::string description;
    std::string name;
    GUID guid{};
    D3DDEVICEDESC desc{}; // the hardware description for a hardware device, else the software one
    bool isHardware = false; // the hardware description has a non-zero colour model
    bool isSoftware = true;  // always !isHardware
};

// One display mode that the mode selection accepted.
struct DisplayMode {
    LONG width = 0, height = 0, bitsPerPixel = 0;
    bool operator==(const DisplayMode&) const = default;
};

// One reference to each DirectX object of a program, and its choices. Emptying a field
// releases its object.
struct DxObjects {
    explicit DxObjects(const Variant& programVariant) : variant(programVariant) {}

    Variant variant; // the program's choices in each routine
    ComPtr<IDirectDraw> dd;
    ComPtr<IDirectDraw4> dd4;
    ComPtr<IDirect3D3> d3d;
    ComPtr<IDirect3DDevice3> device;
    ComPtr<IDirect3DViewport3> viewport;
    ComPtr<IDirectDrawSurface4> primary;    // the visible surface
    ComPtr<IDirectDrawSurface4> backBuffer; // the render target
    ComPtr<IDirectDrawSurface4> zBuffer;    // attached to backBuffer
    ComPtr<IDirectDrawClipper> clipper; // windowed programs' slot (the primary holds the clipper)
    DriverEntry driver;
    DeviceEntry deviceInfo;
    DisplayMode mode;
};

// The object in p; an empty variable raises RuntimeError(E_POINTER), as any call on a missing
// object fails.
template <class T> T& need(const ComPtr<T>& p) {
    if (!p) throw RuntimeError(E_POINTER, "object variable not set");
    return *p.get();
}

// Runs the steps of a set-up routine; a step that raises RuntimeError ends them, and its code is
// the result. 0 when all steps ran.
template <class Steps> SetupCode trap(Steps&& steps) {
    try {
        steps();
        return 0;
    } catch (const RuntimeError& error) {
        return error.code();
    }
}

} // namespace setup
