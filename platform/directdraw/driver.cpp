// The DirectDraw object: drivers from the machine profile, the cooperative level, display modes,
// capabilities, and the objects it creates.
#include "platform/direct3d/factory.h"
#include "platform/directdraw/objects.h"
#include "platform/directdraw/pixelformats.h"
#include "platform/host/host.h"
#include "platform/win32/callbacktext.h"

namespace ddraw {

// Turns the host's machine profile into DirectDraw drivers. DirectDrawEnumerateA lists them, and
// DirectDrawCreate picks one and builds the DriverState that the DirectDraw object shares with its
// surfaces. The object's methods record the cooperative level, window and display mode in that
// state, and the small helpers read it back. Exclusive fullscreen use must be set before a display
// mode, and the mode is undone by RestoreDisplayMode, by leaving exclusive use, or by the object's
// destruction.
bool isexclusive(const DriverState& driver) {
    // Both bits must be set, and others are masked away: 0x13, with DDSCL_ALLOWREBOOT, passes,
    // while 0x10 alone does not.
    return (driver.level & (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) ==
           (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
}

host::ModeInfo currentmode(const DriverState& driver) {
    return driver.mode ? *driver.mode : driver.profile->desktop;
}

DWORD videomemoryfree(const DriverState& driver) {
    const DWORD free = driver.profile->videoMemoryFree;
    // The comparison comes first because DWORD subtraction wraps: 4 MB free with 5 MB used would
    // otherwise report nearly 4 GB.
    return driver.videoMemoryUsed >= free ? 0 : free - driver.videoMemoryUsed;
}

namespace {

bool modeinprofile(const host::Profile& profile, int width, int height, int bits) {
    for (const host::ModeInfo& m : profile.modes)
        if (m.width == width && m.height == height && m.bits == bits) return true;
    return false;
}

// A DDSURFACEDESC2 describing a display mode: size, pitch of a row, refresh 0, pixel format.
DDSURFACEDESC2 describemode(const host::ModeInfo& mode) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc.dwWidth = DWORD(mode.width);
    desc.dwHeight = DWORD(mode.height);
    // Rows are packed with no padding, so 640 pixels at 16 bits give 1280 bytes.
    desc.lPitch = LONG(mode.width * (mode.bits / 8));
    desc.dwRefreshRate = 0;
    desc.ddpfPixelFormat = describeformat(modeformat(mode.bits));
    // When the format found for this depth carries no bit count, the program still gets a plain
    // RGB description with the mode's own depth.
    if (desc.ddpfPixelFormat.dwRGBBitCount == 0) {
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = DWORD(mode.bits);
    }
    return desc;
}

// Implements both interface versions in one object. The destructor is private, so code outside
// cannot delete it directly or place it on the stack.
class DirectDraw final : public RefCounted<IDirectDraw, IDirectDraw4> {
  public:
    explicit DirectDraw(std::shared_ptr<DriverState> driver) : state(std::move(driver)) {}

    HRESULT QueryInterface(REFIID iid, void** out) override;

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context,
                             LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override;
    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refreshRate,
                           DWORD flags) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** surface,
                          IUnknown* outer) override;
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                          IUnknown* outer) override;

  private:
    // Returns the display even if the program never called RestoreDisplayMode. Surfaces may keep
    // the state alive after this, and they then see the desktop as the current mode.
    ~DirectDraw() override { givebackdisplay(); }
    void givebackdisplay();

    std::shared_ptr<DriverState> state;
};

HRESULT DirectDraw::QueryInterface(REFIID iid, void** out) {
    // The Direct3D object is a separate object made on request, not this one seen otherwise.
    if (out && iid == IID_IDirect3D3)
        return createdirect3d(this, reinterpret_cast<IDirect3D3**>(out));
    // Each cast selects the base whose method table matches the requested interface; the two bases
    // lie at different addresses. An unknown identifier leaves this null.
    void* found = nullptr;
    if (iid == IID_IDirectDraw4)
        found = static_cast<IDirectDraw4*>(this);
    else if (iid == IID_IDirectDraw)
        found = static_cast<IDirectDraw*>(this);
    return handout(out, found);
}

void DirectDraw::givebackdisplay() {
    // The host is called only when a mode was set, so repeated calls do nothing. It uses the
    // stored window, which must still be the one the mode was set for.
    if (state->mode) host::restoredisplay(state->window);
    state->mode.reset();
}

HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
    const bool fullscreen = flags & DDSCL_FULLSCREEN, exclusive = flags & DDSCL_EXCLUSIVE;
    // A normal level accepts a null window but neither of the other two bits. Without
    // DDSCL_NORMAL, both bits and a window are required, so DDSCL_EXCLUSIVE alone is refused.
    if (flags & DDSCL_NORMAL) {
        if (fullscreen || exclusive) return DDERR_INVALIDPARAMS;
    } else if (!(fullscreen && exclusive) || !window) {
        return DDERR_INVALIDPARAMS;
    }
    // Must run before the window is overwritten below, because the display is restored through the
    // old one.
    if (isexclusive(*state) && !exclusive) givebackdisplay();
    state->level = flags;
    state->window = window;
    return DD_OK;
}

HRESULT DirectDraw::EnumDisplayModes(DWORD, DDSURFACEDESC2* filter, void* context,
                                     LPDDENUMMODESCALLBACK2 callback) {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (filter && filter->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    for (const host::ModeInfo& mode : state->profile->modes) {
        // Only width and height narrow the list; other filter fields, such as the pixel format,
        // have no effect.
        if (filter && (filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != DWORD(mode.width))
            continue;
        if (filter && (filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != DWORD(mode.height))
            continue;
        // Built afresh for each mode, so changes the callback makes to it do not reach the next
        // call.
        DDSURFACEDESC2 desc = describemode(mode);
        if (callback(&desc, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC2* desc) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    *desc = describemode(currentmode(*state));
    return DD_OK;
}

HRESULT DirectDraw::GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) {
    if (!driverCaps && !emulationCaps) return DDERR_INVALIDPARAMS;
    // Both sizes are checked before either record is written, so a refused call leaves both
    // untouched.
    for (DDCAPS* caps : {driverCaps, emulationCaps})
        if (caps && caps->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
    if (driverCaps) {
        *driverCaps = DDCAPS{};
        driverCaps->dwSize = sizeof(DDCAPS);
        driverCaps->dwPalCaps = DDPCAPS_8BIT | DDPCAPS_ALLOW256;
        driverCaps->dwZBufferBitDepths = DDBD_16 | DDBD_24 | DDBD_32;
        driverCaps->dwVidMemTotal = state->profile->videoMemoryTotal;
        // Shrinks as this driver's surfaces take video memory, unlike the total, which stays as
        // the profile gives it.
        driverCaps->dwVidMemFree = videomemoryfree(*state);
    }
    if (emulationCaps) {
        *emulationCaps = DDCAPS{};
        emulationCaps->dwSize = sizeof(DDCAPS);
    }
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD, DWORD) {
    if (!isexclusive(*state)) return DDERR_NOEXCLUSIVEMODE;
    // Width, height and depth must all match one listed mode; no nearest mode is chosen. The
    // refresh rate and flags are ignored.
    if (!modeinprofile(*state->profile, int(width), int(height), int(bits)))
        return DDERR_INVALIDMODE;
    // Remembered so that currentmode reports it and givebackdisplay knows there is something to
    // undo.
    state->mode = host::ModeInfo{int(width), int(height), int(bits)};
    host::setdisplaymode(state->window, int(width), int(height), int(bits));
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    // The cooperative level is kept, so an exclusive program can set another mode straight away.
    givebackdisplay();
    return DD_OK;
}

HRESULT DirectDraw::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** surface,
                                  IUnknown* outer) {
    if (outer) return DDERR_INVALIDPARAMS;
    // Passes the shared state itself, which lets a surface outlive this object and still reach its
    // driver.
    return createsurface(state, desc, surface);
}

HRESULT DirectDraw::CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                  IUnknown* outer) {
    if (outer) return DDERR_INVALIDPARAMS;
    return createpalette(flags, entries, palette);
}

} // namespace

} // namespace ddraw

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const host::DriverInfo& driver : host::profile().drivers) {
        // The callback takes writable pointers, so it gets copies of the identifier and both
        // texts. They last only for that call, and a program that wants to keep them must copy
        // them.
        GUID guid = driver.guid;
        std::vector<char> description = mutabletext(driver.description);
        std::vector<char> name = mutabletext(driver.name);
        if (!callback(driver.hasGuid ? &guid : nullptr, description.data(), name.data(), context))
            break;
    }
    return DD_OK;
}

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return DDERR_INVALIDPARAMS;
    const host::Profile& profile = host::profile();
    // Stays -1 when a given identifier matches no driver.
    int index = -1;
    if (!guid || isnullguid(*guid)) {
        // The primary display driver: the one reported without a GUID, else the first.
        index = 0;
        // Runs backwards so that the lowest index wins: if drivers 1 and 2 both lack a GUID, the
        // index becomes 2, then 1.
        for (size_t i = profile.drivers.size(); i-- > 0;)
            if (!profile.drivers[i].hasGuid) index = int(i);
    } else {
        for (size_t i = 0; i < profile.drivers.size(); ++i)
            if (profile.drivers[i].hasGuid && profile.drivers[i].guid == *guid) index = int(i);
    }
    // The empty list needs its own test, since a null identifier has already set the index to 0.
    if (index < 0 || profile.drivers.empty()) return DDERR_INVALIDPARAMS;
    auto state = std::make_shared<ddraw::DriverState>();
    // Points at the host's profile without copying it, so that profile must outlive the state.
    state->profile = &profile;
    state->spans =
        host::settings().baselineSpans ? raster::SpanCode::Baseline : raster::SpanCode::Avx2;
    *out = new ddraw::DirectDraw(std::move(state));
    return DD_OK;
}
