/*
 * Lists the devices and depth formats of the machine profile to the program and builds the objects
 * it then draws with. EnumDevices and CreateDevice read the same profile, so a GUID handed to the
 * callback is found again when the device is created. The create functions keep one order: refuse
 * a null out, clear *out, check the other arguments, then build, so a refused call leaves null
 * there.
 */
#include "platform/direct3d/enumeration.h"
#include "platform/direct3d/factory.h"
#include "platform/direct3d/objects.h"

#include "platform/directdraw/surfaceview.h"
#include "platform/host/host.h"
#include "platform/win32/callbacktext.h"

namespace d3d {

Direct3D::Direct3D(IDirectDraw4* ddraw) {
    // ddraw is used at once and must not be null; createdirect3d checks it before constructing.
    ddraw->AddRef();
    ddraw_ = ComPtr<IDirectDraw4>(ddraw);
}

HRESULT Direct3D::QueryInterface(REFIID iid, void** out) {
    return handout(out, iid == IID_IDirect3D3 ? static_cast<IDirect3D3*>(this) : nullptr);
}

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const host::DeviceInfo& d : host::profile().devices) {
        // The callback takes non-const pointers, so it gets copies that last for this one call and
        // cannot write into the profile.
        GUID guid = d.guid;
        std::vector<char> description = mutabletext(d.description), name = mutabletext(d.name);
        D3DDEVICEDESC hardware, software;
        devicedescriptions(d, hardware, software);
        if (callback(&guid, description.data(), name.data(), &hardware, &software, context) ==
            D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

HRESULT Direct3D::EnumZBufferFormats(REFGUID device, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                     void* context) {
    if (!callback || !finddevice(host::profile(), device)) return DDERR_INVALIDPARAMS;
    // The device is only checked to exist; the formats belong to the profile as a whole, not to
    // one device.
    for (const host::PixelFormatInfo& f : host::profile().zFormats) {
        DDPIXELFORMAT format = zbufferformat(f);
        if (callback(&format, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(REFGUID device, IDirectDrawSurface4* renderTarget,
                               IDirect3DDevice3** out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return DDERR_INVALIDPARAMS;
    const host::DeviceInfo* info = finddevice(host::profile(), device);
    if (!info) return D3DERR_INVALID_DEVICE;
    ddraw::SurfaceView view;
    // viewsurface must succeed before view is read, so it stands first in the condition.
    if (!ddraw::viewsurface(renderTarget, view) || view.isZBuffer ||
        !(view.caps & DDSCAPS_3DDEVICE))
        return DDERR_INVALIDPARAMS;
    // Whole bytes are counted: a 2-byte format gives 16, the depth then looked up in renderDepths.
    const auto bits = static_cast<DWORD>(raster::bytesperpixel(view.pixels.format) * 8);
    if (view.pixels.format == raster::Format::P8 || view.pixels.format == raster::Format::Unknown ||
        !(info->renderDepths & depthflag(bits)))
        return DDERR_INVALIDPIXELFORMAT;
    *out = new Device(*info, renderTarget, view.attachedZBuffer != nullptr);
    return D3D_OK;
}

HRESULT Direct3D::CreateViewport(IDirect3DViewport3** out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return DDERR_INVALIDPARAMS;
    *out = new Viewport();
    return D3D_OK;
}

HRESULT Direct3D::CreateMaterial(IDirect3DMaterial3** out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return DDERR_INVALIDPARAMS;
    *out = new Material();
    return D3D_OK;
}

} // namespace d3d

HRESULT createdirect3d(IDirectDraw4* ddraw, IDirect3D3** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!ddraw) return DDERR_INVALIDPARAMS;
    *out = new d3d::Direct3D(ddraw);
    return D3D_OK;
}
