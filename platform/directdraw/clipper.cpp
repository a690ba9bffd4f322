// Clippers: the window a windowed primary's blits are limited to.
#include "platform/directdraw/objects.h"

namespace ddraw {

// The cast gives null for a null pointer as well as for a clipper of another class.
Clipper* clipperfrom(IDirectDrawClipper* clipper) {
    return dynamic_cast<Clipper*>(clipper);
}

HRESULT Clipper::SetHWnd(DWORD, HWND w) {
    // A null window is accepted here; presentwindowed later answers it with
    // DDERR_NOCLIPPERATTACHED.
    window = w;
    return DD_OK;
}

HRESULT Clipper::GetHWnd(HWND* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = window;
    return DD_OK;
}

} // namespace ddraw

HRESULT DirectDrawCreateClipper(DWORD, IDirectDrawClipper** out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return DDERR_INVALIDPARAMS;
    *out = new ddraw::Clipper();
    return DD_OK;
}
