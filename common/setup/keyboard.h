// The DirectInput keyboard of a program: its set-up for the program's window, the per-turn
// snapshot of the 256 keys, single-key tests, and whether the keyboard can be had at all.
#pragma once

#include "common/setup/dxobjects.h"
#include "platform/directinput/dinput.h"
#include "platform/forms/forms.h"

#include <array>
#include <cstdint>

namespace setup {

struct Keyboard {
    explicit Keyboard(const Variant& programVariant) : variant(programVariant) {}

    Variant variant;                           // the program's choices in initkeyboard
    ComPtr<IDirectInputA> dinput;              // created once, reused by later set-ups
    ComPtr<IDirectInputDevice2A> dinputDevice; // the keyboard device
    std::array<uint8_t, 256> keys{};           // by DIK code; bit 7 set = key down
};

// Sets up dinput (unless present) and a new keyboard device for the window: the 256-key data
// format, non-exclusive foreground level, acquired. flattri opens GUID_SysKeyboard, the others
// the first keyboard enumerated. Returns 0 or the first failing step's code; what was made
// before a failure stays.
SetupCode initkeyboard(Keyboard& keyboard, const forms::Form& window);

// Acquires the device again (already acquired counts as success) and reads the snapshot into
// keys. Returns 0 or the failing call's HRESULT (E_POINTER without a device); the frame loops
// pass it to check().
HRESULT readkeyboard(Keyboard& keyboard);

// Bit 7 of keys[code] as of the last readkeyboard.
bool keydown(const Keyboard& keyboard, int code);

// Acquires the device; false only when that fails with access denied (another application has
// the keyboard: the window is not in the foreground). Every other outcome, a missing device
// included, is true.
bool keyboardready(Keyboard& keyboard);

// For EnumDevices: copies the whole device instance (580 bytes) into context (a
// DIDEVICEINSTANCEA) and stops, so only the first keyboard is seen.
BOOL keyboardenumcallback(const DIDEVICEINSTANCEA* device, void* context);

// The 256-key data format's object table and record, as initkeyboard hands them to the device.
struct KeyboardFormat {
    DIOBJECTDATAFORMAT objects[256];
    DIDATAFORMAT format;
};
// Fills the table: entry i is an optional button of type GUID_Key at byte i, instance i.
void makekeyboardformat(KeyboardFormat& keyboardFormat);

} // namespace setup
