// The steps the set-up routines share. Each raises RuntimeError on failure; the public routines
// trap it (or not) as their contracts say.
#pragma once

#include "common/setup/dxobjects.h"

#include <utility>
#include <vector>

namespace setup {

// The dwSize the set-up routines write into a DDSURFACEDESC2 and a DDBLTFX.
constexpr DWORD surfaceDescSize = 124, bltFxSize = 100;

// Calls make(out) with an empty variable and keeps what it made in slot only on success.
template <class T, class Make> void makeinto(ComPtr<T>& slot, Make&& make) {
    ComPtr<T> made;
    check(make(made.put()));
    slot = std::move(made);
}

// slot = from queried for iid (slot unchanged on failure).
template <class T> void queryinto(ComPtr<T>& slot, IUnknown& from, REFIID iid) {
    makeinto(slot,
             [&](T** out) { return from.QueryInterface(iid, reinterpret_cast<void**>(out)); });
}

// dx.dd from the driver's GUID (null: the default driver), then dx.dd4.
void opendirectdraw(DxObjects& dx, GUID* guid);
// dx.d3d from dx.dd4, then the device enumeration; the accepted devices, in order.
std::vector<DeviceEntry> enumeratedevices(DxObjects& dx, bool softwareOnly);
// Fills the whole surface with raw value 0 (black).
void fillblack(IDirectDrawSurface4& surface);
// createzbuffer's steps.
void zbuffersteps(DxObjects& dx);
// createdevice's steps after the viewport's size is known.
void devicesteps(DxObjects& dx, bool withZBuffer, D3DVIEWPORT2 viewport);

} // namespace setup
