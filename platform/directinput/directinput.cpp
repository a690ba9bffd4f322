// The DirectInput object: creation for version 5, keyboard enumeration from the machine profile,
// keyboard devices by GUID.
#include "platform/directinput/objects.h"

#include "platform/host/host.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace dinput {
namespace {

constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IDirectInputA = {
    0x89521360, 0xAA8A, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr DWORD deviceInstanceSize = 580;
constexpr DWORD keyboardSubtypeEnhanced = 4; // the 101/102-key keyboard, in bits 8 to 15

void copyname(char (&target)[260], const std::string& name) {
    // One byte is kept for the terminator, so names longer than 259 bytes are cut.
    const size_t n = std::min(name.size(), sizeof target - 1);
    std::memcpy(target, name.data(), n);
    target[n] = '\0';
}

DIDEVICEINSTANCEA deviceinstance(const host::KeyboardInfo& keyboard) {
    DIDEVICEINSTANCEA instance{};
    instance.dwSize = deviceInstanceSize;
    instance.guidInstance = keyboard.guid;
    instance.guidProduct = keyboard.guid;
    // The low byte holds the device type and the next one the subtype, which gives 0x0403.
    instance.dwDevType = DIDEVTYPE_KEYBOARD | keyboardSubtypeEnhanced << 8;
    copyname(instance.tszInstanceName, keyboard.name);
    copyname(instance.tszProductName, keyboard.name);
    return instance;
}

// The system keyboard is accepted even when the profile lists no keyboards at all.
bool isknownkeyboard(REFGUID guid) {
    if (guid == GUID_SysKeyboard) return true;
    const auto& keyboards = host::profile().keyboards;
    return std::any_of(keyboards.begin(), keyboards.end(),
                       [&](const host::KeyboardInfo& k) { return k.guid == guid; });
}

class DirectInput final : public RefCounted<IDirectInputA> {
  public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        const bool known = iid == IID_IDirectInputA || iid == IID_IUnknown;
        return handout(out, known ? static_cast<IDirectInputA*>(this) : nullptr);
    }

    // The GUID only decides whether a device may be created; every accepted one leads to the same
    // kind of keyboard device, which is not told which GUID was used. The output is cleared before
    // the other checks, so a failure after that leaves null.
    HRESULT CreateDevice(REFGUID guid, IDirectInputDeviceA** device, IUnknown* outer) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (outer) return DIERR_INVALIDPARAM;
        if (!isknownkeyboard(guid)) return DIERR_DEVICENOTREG;
        *device = createkeyboarddevice();
        return DI_OK;
    }

    // Reports the profile's keyboards in order; every one is attached.
    HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, void* context,
                        DWORD flags) override {
        // Flags other than DIEDFL_ATTACHEDONLY are an error, whereas an unsupported device type
        // below is a success that reports nothing.
        if (!callback || (flags & ~DIEDFL_ATTACHEDONLY) != 0) return DIERR_INVALIDPARAM;
        if (deviceType != 0 && deviceType != DIDEVTYPE_KEYBOARD) return DI_OK;
        for (const host::KeyboardInfo& keyboard : host::profile().keyboards) {
            // The record lives for one turn of the loop, so a callback that wants to keep it must
            // copy it.
            const DIDEVICEINSTANCEA instance = deviceinstance(keyboard);
            // Stopping early is not a failure; the caller gets DI_OK either way.
            if (callback(&instance, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }
};

} // namespace
} // namespace dinput

// The version must match exactly, so newer versions are refused as well as older ones. Once out is
// known to be valid it is cleared, and it stays null on each later error. On success the caller
// receives the new object and must release it.
HRESULT DirectInputCreateA(HINSTANCE, DWORD version, IDirectInputA** out, IUnknown* outer) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer) return DIERR_INVALIDPARAM;
    if (version != DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    *out = new dinput::DirectInput;
    return DI_OK;
}
