// The DirectInput keyboard: set-up for the window, the per-turn snapshot, key tests.
#include "common/setup/keyboard.h"

#include "common/setup/steps.h"

#include <cstring>

namespace setup {
namespace {

// Opens a DirectInput keyboard and keeps a 256-byte picture of its keys. initkeyboard prepares the
// device, readkeyboard refreshes the picture, and keydown looks only at that picture, so a key
// test is as fresh as the last successful read.
constexpr DWORD dataFormatSize = 24, objectFormatSize = 16, keyCount = 256;
constexpr DWORD keyboardLevel = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

GUID keyboardguid(Keyboard& keyboard) {
    if (keyboard.variant.keyboard == KeyboardRule::sysKeyboard) return GUID_SysKeyboard;
    // Without this the old device stays in its slot until queryinto replaces it, and survives if a
    // step before that fails.
    if (keyboard.variant.emptyKeyboardBeforeEnum) keyboard.dinputDevice = nullptr;
    DIDEVICEINSTANCEA first{};
    check(keyboard.dinput->EnumDevices(DIDEVTYPE_KEYBOARD, keyboardenumcallback, &first,
                                       DIEDFL_ATTACHEDONLY));
    return first.guidInstance;
}

} // namespace

void makekeyboardformat(KeyboardFormat& keyboardFormat) {
    // Entry 30 describes instance 30 at byte 30, so the key with DIK code 30 lands in keys[30].
    // DIDFT_OPTIONAL lets a keyboard without some of these keys still accept the format.
    for (DWORD i = 0; i < keyCount; ++i)
        keyboardFormat.objects[i] = {&GUID_Key, i,
                                     DIDFT_OPTIONAL | DIDFT_BUTTON | didftmakeinstance(i), 0};
    // The format points into the same struct, so a copied KeyboardFormat would still refer to the
    // original's table.
    keyboardFormat.format = {dataFormatSize, objectFormatSize, DIDF_RELAXIS,
                             keyCount,       keyCount,         keyboardFormat.objects};
}

BOOL keyboardenumcallback(const DIDEVICEINSTANCEA* device, void* context) {
    if (device) std::memcpy(context, device, sizeof *device);
    return DIENUM_STOP;
}

SetupCode initkeyboard(Keyboard& keyboard, const forms::Form& window) {
    KeyboardFormat keyboardFormat;
    makekeyboardformat(keyboardFormat);
    return trap([&] {
        if (!keyboard.dinput)
            makeinto(keyboard.dinput, [](IDirectInputA** out) {
                return DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, out, nullptr);
            });
        const GUID guid = keyboardguid(keyboard);
        ComPtr<IDirectInputDeviceA> device;
        check(keyboard.dinput->CreateDevice(guid, device.put(), nullptr));
        queryinto(keyboard.dinputDevice, need(device), IID_IDirectInputDevice2A);
        // Data format and cooperative level must be set while the device is not acquired, so
        // Acquire comes last.
        check(keyboard.dinputDevice->SetDataFormat(&keyboardFormat.format));
        check(keyboard.dinputDevice->SetCooperativeLevel(window.hWnd, keyboardLevel));
        check(keyboard.dinputDevice->Acquire());
    });
}

HRESULT readkeyboard(Keyboard& keyboard) {
    if (!keyboard.dinputDevice) return E_POINTER;
    const HRESULT acquired = keyboard.dinputDevice->Acquire();
    // Returns before keys is touched, so keydown goes on reporting the previous snapshot.
    if (FAILED(acquired)) return acquired;
    const HRESULT read = keyboard.dinputDevice->GetDeviceState(keyCount, keyboard.keys.data());
    return FAILED(read) ? read : DI_OK;
}

bool keydown(const Keyboard& keyboard, int code) {
    // The range test comes first, so code 256 or -1 gives false without indexing the array.
    return code >= 0 && code < static_cast<int>(keyCount) &&
           (keyboard.keys[size_t(code)] & 0x80) != 0;
}

bool keyboardready(Keyboard& keyboard) {
    if (!keyboard.dinputDevice) return true;
    return keyboard.dinputDevice->Acquire() != DIERR_OTHERAPPHASPRIO;
}

} // namespace setup
