// Choosing the driver, the device and the display mode from what enumeration reports.
#include "common/setup/display.h"
#include "common/setup/steps.h"
#include "platform/directdraw/ddraw.h"

#include <cmath>
#include <cstring>

namespace setup {
namespace {

// Narrows what DirectDraw and Direct3D enumerate down to one driver, one device and one display
// mode. The enumeration callbacks collect entries into a selection record passed as context, and
// the select routines then pick by position from the end of the list, so enumeration order decides
// the result. selectdisplay runs the three in order because each needs the one before: the device
// query uses dx.dd4, and the mode filter uses dx.deviceInfo.
constexpr size_t maxTextBytes = 255;
constexpr const char* referenceRasterizer = "Reference Rasterizer";
constexpr DWORD capsSize = 380;

double bytesperpixel(DWORD bitCount) {
    switch (bitCount) {
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        // An unlisted depth counts as needing no memory, so an 8-bit mode can pass modefits. The
        // separate test for fewer than 16 bits in acceptmode is what turns it away.
        return 0;
    }
}

bool acceptmode(const ModeSelection& selection, const DDSURFACEDESC2& mode) {
    DDSURFACEDESC2 current{};
    current.dwSize = surfaceDescSize;
    DDCAPS driverCaps{}, emulationCaps{};
    driverCaps.dwSize = emulationCaps.dwSize = capsSize;
    if (selection.dd4) {
        // The estimate reads the machine as it is now; a failed read leaves zeros, which make
        // the estimate stricter.
        selection.dd4->GetDisplayMode(&current);
        selection.dd4->GetCaps(&driverCaps, &emulationCaps);
    }
    const DWORD bits = mode.ddpfPixelFormat.dwRGBBitCount;
    if (!modefits(selection.estimate, current, driverCaps, mode, selection.surfaceCount))
        return false;
    if (bits < 16) return false;
    // A hardware device must list the depth among those it can render to. A software device takes
    // any depth from 16 bits up.
    if (selection.isHardware) return (selection.renderBitDepths & depthflag(bits)) != 0;
    return true;
}

} // namespace

std::string enumtext(const char* text) {
    std::string kept;
    if (!text) return kept;
    for (size_t i = 0; i < maxTextBytes; ++i) {
        // The unsigned cast keeps accented bytes from 0x80 up, which a signed char would make
        // negative and so end the text. The terminating zero is below 0x20 and stops the loop too,
        // so a tab cuts the text just as the end does.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20) break;
        kept.push_back(static_cast<char>(byte));
    }
    return kept;
}

BOOL driverenumcallback(GUID* guid, char* description, char* name, void* context) {
    auto& selection = *static_cast<DriverSelection*>(context);
    DriverEntry entry;
    // DirectDraw reports the primary display driver with a null GUID, and the entry then keeps its
    // initial guid.
    if (guid) entry.guid = *guid;
    entry.description = enumtext(description);
    entry.name = enumtext(name);
    selection.drivers.push_back(std::move(entry));
    return TRUE;
}

HRESULT deviceenumcallback(GUID* guid, char* description, char* name, D3DDEVICEDESC* hardware,
                           D3DDEVICEDESC* software, void* context) {
    auto& selection = *static_cast<DeviceSelection*>(context);
    DeviceEntry entry;
    entry.name = enumtext(name);
    entry.description = enumtext(description);
    // A non-zero colour model in the hardware description is what marks a device as hardware. This
    // one test decides both the softwareOnly filter and which description is copied.
    const bool hasHardwareModel = hardware && hardware->dcmColorModel != 0;
    if (entry.name == referenceRasterizer) return D3DENUMRET_OK;
    if (selection.softwareOnly && hasHardwareModel) return D3DENUMRET_OK;
    entry.isHardware = hasHardwareModel;
    entry.isSoftware = !entry.isHardware;
    const D3DDEVICEDESC* desc = entry.isHardware ? hardware : software;
    if (desc) std::memcpy(&entry.desc, desc, sizeof entry.desc);
    if (guid) entry.guid = *guid;
    selection.devices.push_back(std::move(entry));
    return D3DENUMRET_OK;
}

bool modefits(ModeEstimate estimate, const DDSURFACEDESC2& current, const DDCAPS& caps,
              const DDSURFACEDESC2& mode, LONG surfaceCount) {
    // Converting the width first makes the whole product floating point, so large modes cannot
    // overflow 32 bits. For 640x480 at 16 bits with 3 surfaces this gives 1,843,200 bytes.
    const double need = double(mode.dwWidth) * mode.dwHeight *
                        bytesperpixel(mode.ddpfPixelFormat.dwRGBBitCount) * surfaceCount;
    const double width = current.dwWidth, height = current.dwHeight,
                 bits = current.ddpfPixelFormat.dwRGBBitCount;
    if (estimate == ModeEstimate::freeMemoryFloat) {
        // The desktop's own bytes count as available. A 1024x768 desktop at 16 bits adds
        // 1,572,864, so the 1,843,200 bytes above need more than 270,336 bytes free.
        const double avail = width * height * (bits / 8) + caps.dwVidMemFree;
        return avail > need;
    }
    // std::nearbyint rounds half to even in the default rounding mode.
    const double avail = caps.dwVidMemTotal + std::nearbyint(width * height * bits / 8);
    // Equality is a refusal under both estimates. With 4,194,304 bytes in total and that same
    // desktop, 5,767,168 are available, so 1024x768 with 3 surfaces fits at 16 bits (4,718,592)
    // but not at 32 (9,437,184).
    return std::nearbyint(need) < avail;
}

HRESULT modeenumcallback(DDSURFACEDESC2* mode, void* context) {
    auto& selection = *static_cast<ModeSelection*>(context);
    if (mode && acceptmode(selection, *mode))
        selection.modes.push_back({static_cast<LONG>(mode->dwWidth),
                                   static_cast<LONG>(mode->dwHeight),
                                   static_cast<LONG>(mode->ddpfPixelFormat.dwRGBBitCount)});
    // A rejected mode also returns OK, so the enumeration goes on to the end.
    return DDENUMRET_OK;
}

void opendirectdraw(DxObjects& dx, GUID* guid) {
    makeinto(dx.dd, [&](IDirectDraw** out) { return DirectDrawCreate(guid, out, nullptr); });
    // If this query fails, dx.dd already holds the new object while dx.dd4 keeps its former value.
    queryinto(dx.dd4, need(dx.dd), IID_IDirectDraw4);
}

std::vector<DeviceEntry> enumeratedevices(DxObjects& dx, bool softwareOnly) {
    // Emptying first means a failed query leaves no Direct3D object, where otherwise the old one
    // would remain.
    if (dx.variant.emptyD3dBeforeQuery) dx.d3d = nullptr;
    queryinto(dx.d3d, need(dx.dd4), IID_IDirect3D3);
    DeviceSelection selection;
    selection.softwareOnly = softwareOnly;
    check(need(dx.d3d).EnumDevices(deviceenumcallback, &selection));
    // A member of a local is not moved on return by itself, so std::move spares a copy of the
    // list.
    return std::move(selection.devices);
}

SetupCode selectdriver(DxObjects& dx, bool useDriverGuid) {
    const DriverRule rule = dx.variant.driver;
    return trap([&] {
        // When enumeration is skipped, dx.driver keeps what it had and DirectDraw opens on the
        // default driver.
        if (rule != DriverRule::noEnumWithoutGuid || useDriverGuid) {
            DriverSelection selection;
            check(DirectDrawEnumerateA(driverenumcallback, &selection));
            // flattri takes the last entry of its list, which must then have one; the others
            // overwrite one record as the drivers come.
            if (!selection.drivers.empty())
                dx.driver = selection.drivers.back();
            else if (rule == DriverRule::alwaysGuid)
                throw RuntimeError(listTooShort, "no driver reported");
        }
        GUID guid = dx.driver.guid;
        const bool byGuid = rule == DriverRule::alwaysGuid || useDriverGuid;
        opendirectdraw(dx, byGuid ? &guid : nullptr);
    });
}

SetupCode selectdevice(DxObjects& dx, bool softwareOnly) {
    return trap([&] {
        std::vector<DeviceEntry> devices = enumeratedevices(dx, softwareOnly);
        if (devices.empty()) throw RuntimeError(listTooShort, "no device accepted");
        // The last accepted device wins. An empty list raises above, leaving deviceInfo as it was.
        dx.deviceInfo = devices.back();
    });
}

SetupCode selectmode(DxObjects& dx, LONG surfaceCount) {
    return trap([&] {
        // No flags are set in the filter, so it excludes no modes by size or depth. The choosing
        // is left to acceptmode.
        DDSURFACEDESC2 filter{};
        filter.dwSize = surfaceDescSize;
        ModeSelection selection;
        selection.dd4 = dx.dd4.get();
        selection.surfaceCount = surfaceCount;
        selection.isHardware = dx.deviceInfo.isHardware;
        selection.renderBitDepths = dx.deviceInfo.desc.dwDeviceRenderBitDepth;
        selection.estimate = dx.variant.modeEstimate;
        check(need(dx.dd4).EnumDisplayModes(0, &filter, &selection, modeenumcallback));
        // This guard also protects the index below, since size() - 2 is unsigned and would wrap
        // for a shorter list.
        if (selection.modes.size() < 2) throw RuntimeError(listTooShort, "fewer than two modes");
        // Takes the last but one accepted mode: of five, the one at index 3.
        dx.mode = selection.modes[selection.modes.size() - 2];
    });
}

SetupCode selectdisplay(DxObjects& dx, bool withZBuffer, bool useDriverGuid) {
    SetupCode code = selectdriver(dx, useDriverGuid);
    if (code == 0) code = selectdevice(dx, false);
    // The surfaces counted are the primary and the back buffer, plus the z-buffer when one is
    // wanted.
    if (code == 0) code = selectmode(dx, withZBuffer ? 3 : 2);
    return code;
}

} // namespace setup
