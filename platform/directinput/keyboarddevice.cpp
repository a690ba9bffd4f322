// The keyboard device: the 256-key data format, the cooperative level, acquisition that follows
// the window's foreground state, and the immediate key snapshot from the host.
#include "platform/directinput/objects.h"

#include "platform/host/host.h"
#include "platform/user32/user32.h"

namespace dinput {
namespace {

constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0, 0, 0, 0, 0, 0x46}};
constexpr DWORD keyCount = 256;
constexpr DWORD dataFormatSize = 24, objectFormatSize = 16;

// The one data format a keyboard takes here: 256 optional buttons of type GUID_Key, entry i at
// byte i, instance i.
bool iskeyboardformat(const DIDATAFORMAT& format) {
    if (format.dwSize != dataFormatSize || format.dwObjSize != objectFormatSize ||
        format.dwFlags != DIDF_RELAXIS || format.dwDataSize != keyCount ||
        format.dwNumObjs != keyCount || !format.rgodf)
        return false;
    for (DWORD i = 0; i < keyCount; ++i) {
        const DIOBJECTDATAFORMAT& object = format.rgodf[i];
        if (!object.pguid || !(*object.pguid == GUID_Key) || object.dwOfs != i ||
            object.dwType != (DIDFT_OPTIONAL | DIDFT_BUTTON | didftmakeinstance(i)) ||
            object.dwFlags != 0)
            return false;
    }
    return true;
}

// Exactly one of exclusive/non-exclusive and one of foreground/background.
bool isvalidlevel(DWORD flags) {
    const DWORD sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    const DWORD known = DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND;
    return (flags & ~known) == 0 && (sharing == DISCL_EXCLUSIVE || sharing == DISCL_NONEXCLUSIVE) &&
           (focus == DISCL_FOREGROUND || focus == DISCL_BACKGROUND);
}

class KeyboardDevice final : public RefCounted<IDirectInputDevice2A> {
  public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        const bool known = iid == IID_IDirectInputDevice2A || iid == IID_IDirectInputDeviceA ||
                           iid == IID_IUnknown;
        return handout(out, known ? static_cast<IDirectInputDevice2A*>(this) : nullptr);
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (acquired_) return DIERR_ACQUIRED;
        if (!format || !iskeyboardformat(*format)) return DIERR_INVALIDPARAM;
        hasFormat_ = true;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (acquired_) return DIERR_ACQUIRED;
        if (!isvalidlevel(flags)) return DIERR_INVALIDPARAM;
        RECT client;
        if (!window || !GetClientRect(window, &client)) return E_HANDLE;
        window_ = window;
        foregroundOnly_ = (flags & DISCL_FOREGROUND) != 0;
        return DI_OK;
    }

    HRESULT Acquire() override {
        dropifbackground();
        if (acquired_) return DI_NOEFFECT;
        if (!hasFormat_ || !window_) return DIERR_INVALIDPARAM;
        if (!mayacquire()) {
            // A loop that only tries to acquire (a paused program) still turns.
            host::loopturn();
            return DIERR_OTHERAPPHASPRIO;
        }
        acquired_ = true;
        return DI_OK;
    }

    HRESULT Unacquire() override {
        if (!acquired_) return DI_NOEFFECT;
        acquired_ = false;
        return DI_OK;
    }

    // Reading the keyboard is one turn of the program's loop.
    HRESULT GetDeviceState(DWORD size, void* data) override {
        host::loopturn();
        if (!data || !hasFormat_ || size != keyCount) return DIERR_INVALIDPARAM;
        if (dropifbackground()) return DIERR_INPUTLOST;
        if (!acquired_) return DIERR_NOTACQUIRED;
        host::keyboardstate(static_cast<uint8_t*>(data));
        return DI_OK;
    }

    HRESULT Poll() override { return acquired_ ? DI_NOEFFECT : DIERR_NOTACQUIRED; }

  private:
    bool mayacquire() const { return !foregroundOnly_ || host::isforeground(window_); }

    // At the foreground level the device is taken away while the window is in the background.
    // Returns true when it was acquired and is lost now.
    bool dropifbackground() {
        if (!acquired_ || mayacquire()) return false;
        acquired_ = false;
        return true;
    }

    bool hasFormat_ = false;
    HWND window_ = nullptr;
    bool foregroundOnly_ = false;
    bool acquired_ = false;
};

} // namespace

IDirectInputDeviceA* createkeyboarddevice() {
    return new KeyboardDevice;
}

} // namespace dinput
