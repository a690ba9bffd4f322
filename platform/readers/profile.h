// The machine that enumeration reports: drivers, 3D devices, display modes, memory, z-buffer and
// texture formats, keyboards. Order of records = order of enumeration.
#pragma once

#include "platform/win32/types.h"

#include <string>
#include <vector>

namespace host {

struct DriverInfo {
    bool hasGuid = false; // the primary display driver is reported without a GUID
    GUID guid{};
    std::string name, description;
    bool operator==(const DriverInfo&) const = default;
};

struct DeviceInfo {
    GUID guid{};
    std::string name, description;
    bool hardware = false;  // reported with a non-zero colour model in its hardware description
    DWORD renderDepths = 0; // DDBD_16 0x400 | DDBD_24 0x200 | DDBD_32 0x100 | DDBD_8 0x800
    DWORD zDepths = 0;      // DDBD_* of the z-buffer depths
    DWORD rasterCaps = 0, textureCaps = 0, textureFilterCaps = 0, shadeCaps = 0, srcBlendCaps = 0,
          destBlendCaps = 0, zCmpCaps = 0;
    DWORD minTextureSize = 1, maxTextureSize = 2048;
    bool operator==(const DeviceInfo&) const = default;
};

struct ModeInfo {
    int width = 0, height = 0, bits = 0;
    bool operator==(const ModeInfo&) const = default;
};

// A DDPIXELFORMAT's fields. For z formats: bits = z-buffer bit depth, r = stencil bit depth,
// g = z mask, b = stencil mask. For colour formats r, g, b, a are the channel masks.
struct PixelFormatInfo {
    DWORD flags = 0, fourcc = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
    bool operator==(const PixelFormatInfo&) const = default;
};

struct KeyboardInfo {
    GUID guid{};
    std::string name;
    bool operator==(const KeyboardInfo&) const = default;
};

struct Profile {
    std::vector<DriverInfo> drivers;
    std::vector<DeviceInfo> devices;
    std::vector<ModeInfo> modes;
    ModeInfo desktop;
    DWORD videoMemoryTotal = 0, videoMemoryFree = 0;
    std::vector<PixelFormatInfo> zFormats, textureFormats;
    std::vector<KeyboardInfo> keyboards;
    bool operator==(const Profile&) const = default;
};

// Reads a profile file's text (syntax in docs/settings.md). On a bad line returns false with
// error = "FILE:LINE: what is wrong". A missing desktop record means the last mode.
bool parseprofile(const std::string& text, const std::string& fileName, Profile& profile,
                  std::string& error);

// A machine a program can start on has at least one driver, device, mode and keyboard;
// otherwise returns false with error = "FILE: the profile has no ... record".
bool checkprofile(const Profile& profile, const std::string& fileName, std::string& error);

// The machine reported when DEMO3D_PROFILE is not set (the text of profiles/builtin.profile).
const Profile& builtinprofile();
// The built-in profile's text.
const char* builtinprofiletext();

// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits, braces optional).
bool parseguid(const std::string& text, GUID& guid);

} // namespace host
