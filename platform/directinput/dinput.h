// DirectInput 5 keyboard: the 256-byte key snapshot indexed by DIK codes.
#pragma once

#include "platform/win32/hresults.h"
#include "platform/win32/types.h"
#include "platform/win32/unknown.h"

class IDirectInputA;
class IDirectInputDeviceA;
class IDirectInputDevice2A;

struct DIOBJECTDATAFORMAT {
    const GUID* pguid;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
};

struct DIDATAFORMAT {
    DWORD dwSize;    // 24, the record's size on the 32-bit ABI it was designed for
    DWORD dwObjSize; // 16, likewise
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    DIOBJECTDATAFORMAT* rgodf;
};

struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    char tszInstanceName[260];
    char tszProductName[260];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
static_assert(sizeof(DIDEVICEINSTANCEA) == 580);

constexpr DWORD DIRECTINPUT_VERSION = 0x0500;
// DirectInputCreateA for any version but DIRECTINPUT_VERSION.
constexpr DWORD DIDEVTYPE_KEYBOARD = 3;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x1;
constexpr DWORD DISCL_EXCLUSIVE = 0x1, DISCL_NONEXCLUSIVE = 0x2, DISCL_FOREGROUND = 0x4,
                DISCL_BACKGROUND = 0x8;
constexpr DWORD DIDF_ABSAXIS = 0x1, DIDF_RELAXIS = 0x2;
constexpr DWORD DIDFT_BUTTON = 0x0000000C, DIDFT_OPTIONAL = 0x80000000;
constexpr DWORD didftmakeinstance(DWORD n) {
    return (n & 0xFFFF) << 8;
}
constexpr BOOL DIENUM_STOP = 0, DIENUM_CONTINUE = 1;

constexpr GUID GUID_SysKeyboard = {
    0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr GUID GUID_Key = {
    0x55728220, 0xD33C, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr GUID IID_IDirectInputDeviceA = {
    0x5944E680, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr GUID IID_IDirectInputDevice2A = {
    0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Key codes (scan-code based): DIK_ESCAPE, DIK_UP, ... for each key of the host's key table.
enum : BYTE {
#define DEMO3D_KEY(name, dik, vk, scancode, code) DIK_##name = (dik),
#include "platform/readers/keytable.def"
#undef DEMO3D_KEY
};

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* device, void* context);

class IDirectInputA : public IUnknown {
  public:
    // GUID_SysKeyboard or the guidInstance of a keyboard that EnumDevices reports; any other
    // GUID (the all-zero one too): DIERR_DEVICENOTREG.
    virtual HRESULT CreateDevice(REFGUID guid, IDirectInputDeviceA** device, IUnknown* outer) = 0;
    // The machine's keyboards (device type 0 or DIDEVTYPE_KEYBOARD; flags 0 or
    // DIEDFL_ATTACHEDONLY) in order, until the callback returns DIENUM_STOP.
    virtual HRESULT EnumDevices(DWORD deviceType, LPDIENUMDEVICESCALLBACKA callback, void* context,
                                DWORD flags) = 0;
};

class IDirectInputDeviceA : public IUnknown {
  public:
    // Only the 256-key keyboard format (24-byte record, 16-byte entries, DIDF_RELAXIS, entry i:
    // GUID_Key, offset i, DIDFT_OPTIONAL | DIDFT_BUTTON | instance i, flags 0) is taken; any
    // other: DIERR_INVALIDPARAM. DIERR_ACQUIRED while acquired.
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    // A window of the program and one of exclusive/non-exclusive with one of
    // foreground/background. DIERR_ACQUIRED while acquired.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // DI_OK, DI_NOEFFECT when already acquired, DIERR_OTHERAPPHASPRIO while the window is not in
    // the foreground (foreground level).
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // The immediate key states: size must be 256 with the keyboard format set. DIERR_INPUTLOST
    // when the window left the foreground since the last acquisition, DIERR_NOTACQUIRED when
    // not acquired. Each call is one turn of the program's loop (host::loopturn).
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
};

class IDirectInputDevice2A : public IDirectInputDeviceA {
  public:
    virtual HRESULT Poll() = 0;
};

// DirectInput for version DIRECTINPUT_VERSION (any other: DIERR_OLDDIRECTINPUTVERSION); the
// instance handle is not looked at. No outer object.
HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, IDirectInputA** out, IUnknown* outer);
