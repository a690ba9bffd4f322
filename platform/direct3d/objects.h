// The Direct3D objects behind the interfaces. The classes are thin: their state is plain
// records (DeviceState, D3DVIEWPORT2, D3DMATERIAL) and their work is done by the pipeline's
// functions.
#pragma once

#include "platform/direct3d/d3d.h"
#include "platform/direct3d/devicestate.h"
#include "platform/direct3d/draw.h"
#include "platform/readers/profile.h"
#include "platform/win32/refcounted.h"

#include <memory>
#include <vector>

namespace d3d {

class Device;

class Direct3D final : public RefCounted<IDirect3D3> {
  public:
    explicit Direct3D(IDirectDraw4* ddraw);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) override;
    HRESULT EnumZBufferFormats(REFGUID device, LPD3DENUMPIXELFORMATSCALLBACK callback,
                               void* context) override;
    HRESULT CreateDevice(REFGUID device, IDirectDrawSurface4* renderTarget, IDirect3DDevice3** out,
                         IUnknown* outer) override;
    HRESULT CreateViewport(IDirect3DViewport3** out, IUnknown* outer) override;
    HRESULT CreateMaterial(IDirect3DMaterial3** out, IUnknown* outer) override;

  private:
    ComPtr<IDirectDraw4> ddraw_;
};

class Viewport final : public RefCounted<IDirect3DViewport3> {
  public:
    HRESULT QueryInterface(REFIID, void** out) override { return handout(out, nullptr); }
    HRESULT SetViewport2(D3DVIEWPORT2* viewport) override;
    HRESULT GetViewport2(D3DVIEWPORT2* viewport) override;
    HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                   DWORD stencil) override;

    // The parameters, or null before SetViewport2.
    const D3DVIEWPORT2* parameters() const { return isSet_ ? &parameters_ : nullptr; }
    Device* device() const { return device_; }
    // Called by the device that adds (device) or deletes (null) the viewport.
    void attach(Device* device) { device_ = device; }

  private:
    D3DVIEWPORT2 parameters_{};
    bool isSet_ = false;
    Device* device_ = nullptr; // not a reference: the device holds one on the viewport
};

class Material final : public RefCounted<IDirect3DMaterial3> {
  public:
    Material();
    HRESULT QueryInterface(REFIID, void** out) override { return handout(out, nullptr); }
    HRESULT SetMaterial(D3DMATERIAL* material) override;
    HRESULT GetMaterial(D3DMATERIAL* material) override;
    HRESULT GetHandle(IDirect3DDevice3* device, D3DMATERIALHANDLE* handle) override;

    const D3DMATERIAL& values() const { return values_; }

  private:
    D3DMATERIAL values_{};
};

class Device final : public RefCounted<IDirect3DDevice3> {
  public:
    Device(const host::DeviceInfo& info, IDirectDrawSurface4* target, bool hasZBuffer);
    ~Device() override;

    HRESULT QueryInterface(REFIID, void** out) override { return handout(out, nullptr); }
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) override;
    HRESULT AddViewport(IDirect3DViewport3* viewport) override;
    HRESULT DeleteViewport(IDirect3DViewport3* viewport) override;
    HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) override;
    HRESULT GetCurrentViewport(IDirect3DViewport3** viewport) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) override;
    HRESULT GetLightState(D3DLIGHTSTATETYPE state, DWORD* value) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices,
                          DWORD vertexCount, DWORD flags) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices,
                                 DWORD vertexCount, WORD* indices, DWORD indexCount,
                                 DWORD flags) override;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DTexture2** texture) override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
    HRESULT GetRenderTarget(IDirectDrawSurface4** target) override;

    // The handle of a material on this device (the same one each time it is asked).
    D3DMATERIALHANDLE materialhandle(Material* material);
    // The render target and its attached z-buffer as they are now, to be written (the target is
    // marked changed); false if it cannot be read.
    bool bindrendertarget(TargetBinding& binding) const;
    // The threads the device draws on; null when it draws on the caller alone.
    BandPool* bandpool() const { return bands_.get(); }
    // Writes the pixels of the draws queued so far in the scene (EndScene does it too), then
    // marks the target changed; with finish, the same job hands it the rows (flushscene).
    void flushdraws(const raster::RowWork* finish = nullptr);
    // Queues the clear after the draws queued so far; false when the device queues nothing.
    bool queueclear(const QueuedClear& clear);

  private:
    D3DMATRIX* transformslot(D3DTRANSFORMSTATETYPE state);
    HRESULT draw(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                 const WORD* indices, DWORD indexCount, bool indexed);

    host::DeviceInfo info_;
    ComPtr<IDirectDrawSurface4> target_;
    DeviceState state_;
    DWORD materialHandle_ = 0;
    std::vector<ComPtr<Material>> materials_; // handle k is materials_[k - 1]
    std::vector<ComPtr<Viewport>> viewports_;
    Viewport* current_ = nullptr;
    ComPtr<IDirect3DTexture2> texture_;
    bool inScene_ = false;
    DrawContext draw_; // reused by every draw
    // The threads draws run on (draw_.bands); null when the device draws on the caller alone.
    std::unique_ptr<BandPool> bands_;
    raster::SpanCode spans_ = raster::SpanCode::Avx2; // the target's driver's choice
};

} // namespace d3d
