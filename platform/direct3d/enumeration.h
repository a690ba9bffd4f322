// What enumeration reports, built from the machine profile: device descriptions and the
// z-buffer and texture pixel formats.
#pragma once

#include "platform/direct3d/d3d.h"
#include "platform/readers/profile.h"

namespace d3d {

// The hardware and software descriptions of a device (dwSize 252 both). The description of the
// device's own kind is filled (colour model RGB, its caps, depths and texture limits); the
// other is zero but for dwSize.
void devicedescriptions(const host::DeviceInfo& device, D3DDEVICEDESC& hardware,
                        D3DDEVICEDESC& software);

// A z-buffer format record of the profile as a DDPIXELFORMAT.
DDPIXELFORMAT zbufferformat(const host::PixelFormatInfo& format);
// A texture format record of the profile as a DDPIXELFORMAT.
DDPIXELFORMAT textureformat(const host::PixelFormatInfo& format);

// The profile's device with this GUID, or null.
const host::DeviceInfo* finddevice(const host::Profile& profile, const GUID& guid);

} // namespace d3d
