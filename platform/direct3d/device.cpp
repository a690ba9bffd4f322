/*
 * Implements the device: the state calls check and store what they are given, and a draw resolves
 * that state, the current viewport, the target and the texture into one pipeline for drawvertices.
 * With more than one thread, draws and clears may wait in draw_ until flushdraws runs the scene.
 * That happens at EndScene, in the destructor, after a draw that involves another DirectDraw
 * object's surfaces, and when the target's driver calls back before a change.
 */
#include "platform/direct3d/draw.h"
#include "platform/direct3d/enumeration.h"
#include "platform/direct3d/fetch.h"
#include "platform/direct3d/objects.h"
#include "platform/directdraw/surfaceview.h"

#include "platform/host/host.h"

#include <algorithm>

namespace d3d {

namespace {

// Gives null for a null pointer as well as for a viewport of another implementation, so the
// callers refuse both with one test.
Viewport* ourviewport(IDirect3DViewport3* viewport) {
    return dynamic_cast<Viewport*>(viewport);
}

// The threads a device draws on: the setting's count when there is one (0: none); otherwise all
// usable cores for the hardware-class device and the program's own thread for software devices,
// which share the machine with the rest of the desktop.
int drawthreads(bool hardware, int setting) {
    if (setting > 0) return setting;
    return hardware ? defaultbandthreads() : 1;
}

// What the driver of the render target calls before its surfaces or palettes are touched.
void writedrawsof(void* device) {
    static_cast<Device*>(device)->flushdraws();
}

} // namespace

Device::Device(const host::DeviceInfo& info, IDirectDrawSurface4* target, bool hasZBuffer)
    : info_(info), state_(defaultdevicestate(hasZBuffer)) {
    // The device's own reference on the target is taken by hand before the raw pointer goes into
    // the ComPtr, as for viewports, textures and materials below.
    target->AddRef();
    target_ = ComPtr<IDirectDrawSurface4>(target);
    ddraw::SurfaceView view;
    if (ddraw::viewsurface(target, view)) spans_ = view.spans;
    const int threads = drawthreads(info.hardware, host::settings().threads);
    // A device with one thread gets no pool and does not join the driver, which is why the
    // destructor tests bands_ before leaving it.
    if (threads > 1) {
        bands_ = std::make_unique<BandPool>(threads);
        draw_.bands = bands_.get();
        draw_.queue = true;
        ddraw::joindriver(target, {writedrawsof, this, rowbands(bands_.get())});
    }
}

Device::~Device() {
    // Queued draws are written while the target, the pool and the driver's entry still exist. The
    // viewports can outlive the device through the program's references, so they are detached too.
    flushdraws();
    if (bands_) ddraw::leavedriver(target_.get(), this);
    for (ComPtr<Viewport>& v : viewports_)
        v->attach(nullptr);
}

void Device::flushdraws(const raster::RowWork* finish) {
    // With nothing queued, finish is not run either, so a caller must not count on it in that
    // case.
    if (draw_.scene.draws.empty()) return;
    flushscene(draw_, finish);
    // Written after the draws were queued: a picture made from the target before (by another
    // device's scene, say) is out of date.
    ddraw::markchanged(target_.get());
}

bool Device::queueclear(const QueuedClear& clear) {
    if (!queuesdraws(draw_)) return false;
    // The d3d:: is needed because the member of the same name hides the free function.
    d3d::queueclear(draw_, clear);
    return true;
}

HRESULT Device::GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) {
    if (!hardware || !software || hardware->dwSize != sizeof(D3DDEVICEDESC) ||
        software->dwSize != sizeof(D3DDEVICEDESC))
        return DDERR_INVALIDPARAMS;
    devicedescriptions(info_, *hardware, *software);
    return D3D_OK;
}

HRESULT Device::AddViewport(IDirect3DViewport3* viewport) {
    Viewport* v = ourviewport(viewport);
    // A viewport belongs to one device at a time, so one that is already attached is refused, even
    // when it is attached to this device.
    if (!v || v->device()) return DDERR_INVALIDPARAMS;
    v->AddRef();
    viewports_.emplace_back(v);
    v->attach(this);
    return D3D_OK;
}

HRESULT Device::DeleteViewport(IDirect3DViewport3* viewport) {
    Viewport* v = ourviewport(viewport);
    auto it = std::find_if(viewports_.begin(), viewports_.end(),
                           [v](const ComPtr<Viewport>& p) { return p.get() == v; });
    if (!v || it == viewports_.end()) return DDERR_INVALIDPARAMS;
    // Clearing current_ keeps draw from using a removed viewport. The detach comes before the
    // erase because the erase may drop the last reference.
    if (current_ == v) current_ = nullptr;
    v->attach(nullptr);
    viewports_.erase(it);
    return D3D_OK;
}

HRESULT Device::SetCurrentViewport(IDirect3DViewport3* viewport) {
    Viewport* v = ourviewport(viewport);
    if (!v || v->device() != this) return DDERR_INVALIDPARAMS;
    current_ = v;
    return D3D_OK;
}

HRESULT Device::GetCurrentViewport(IDirect3DViewport3** viewport) {
    return handoutheld(viewport, current_, D3DERR_NOCURRENTVIEWPORT);
}

HRESULT Device::BeginScene() {
    if (inScene_) return D3DERR_SCENE_IN_SCENE;
    inScene_ = true;
    if (startscene(draw_)) ddraw::markchanged(target_.get());
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    inScene_ = false;
    // When the target is what the driver presents, the scene's job also makes the present's
    // picture, each band from the rows it has just drawn.
    const raster::RowWork present =
        draw_.scene.draws.empty() ? raster::RowWork{} : ddraw::presentrows(target_.get());
    // A RowWork with no rows function means there is no picture to make. Otherwise the order
    // matters: flushdraws marks the target changed, which puts earlier pictures of it out of date,
    // so presentrowsmade has to follow it.
    flushdraws(present.rows ? &present : nullptr);
    if (present.rows) ddraw::presentrowsmade(target_.get());
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    return setrenderstate(state_.renderStates, state, value);
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    return getrenderstate(state_.renderStates, state, value);
}

HRESULT Device::SetLightState(D3DLIGHTSTATETYPE state, DWORD value) {
    switch (state) {
    case D3DLIGHTSTATE_MATERIAL:
        // Handles count from 1, and 0 means no material. With three materials, handle 3 picks
        // materials_[2] and 4 is refused.
        if (value > materials_.size()) return DDERR_INVALIDPARAMS;
        materialHandle_ = value;
        // The state points at the material's values instead of copying them; the reference held in
        // materials_ keeps them alive.
        state_.material = value ? &materials_[value - 1]->values() : nullptr;
        return D3D_OK;
    case D3DLIGHTSTATE_AMBIENT:
        state_.ambient = value;
        return D3D_OK;
    default:
        return state >= D3DLIGHTSTATE_COLORMODEL && state <= D3DLIGHTSTATE_COLORVERTEX
                   ? D3D_OK
                   : DDERR_INVALIDPARAMS;
    }
}

HRESULT Device::GetLightState(D3DLIGHTSTATETYPE state, DWORD* value) {
    if (!value) return DDERR_INVALIDPARAMS;
    switch (state) {
    case D3DLIGHTSTATE_MATERIAL:
        *value = materialHandle_;
        return D3D_OK;
    case D3DLIGHTSTATE_AMBIENT:
        *value = state_.ambient;
        return D3D_OK;
    default:
        return DDERR_INVALIDPARAMS;
    }
}

D3DMATRIX* Device::transformslot(D3DTRANSFORMSTATETYPE state) {
    switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
        return &state_.world;
    case D3DTRANSFORMSTATE_VIEW:
        return &state_.view;
    case D3DTRANSFORMSTATE_PROJECTION:
        return &state_.projection;
    default:
        return nullptr;
    }
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    D3DMATRIX* slot = transformslot(state);
    if (!slot || !matrix) return DDERR_INVALIDPARAMS;
    *slot = *matrix;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    D3DMATRIX* slot = transformslot(state);
    if (!slot || !matrix) return DDERR_INVALIDPARAMS;
    *matrix = *slot;
    return D3D_OK;
}

// One draw takes at most 65,535 vertices (a WORD index reaches them all) and three indices for
// each of 65,535 triangles; larger counts are refused before anything is read or allocated.
constexpr DWORD kMaxVerticesPerDraw = 0xFFFF, kMaxIndicesPerDraw = 3 * 0xFFFF;

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices,
                              DWORD vertexCount, DWORD) {
    // indexed is passed apart from the null index pointer so that draw can tell a plain draw from
    // an indexed one with no indices, which draws nothing.
    return draw(type, vertexFormat, vertices, vertexCount, nullptr, 0, false);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices,
                                     DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD) {
    if (indexCount && !indices) return DDERR_INVALIDPARAMS;
    if (vertexCount > kMaxVerticesPerDraw || indexCount > kMaxIndicesPerDraw)
        return DDERR_INVALIDPARAMS;
    // Indices that reach draw are below vertexCount: with 4 vertices, 3 passes and 4 is refused.
    // This check precedes the ones in draw, so a bad index is reported even outside a scene.
    for (DWORD k = 0; k < indexCount; ++k)
        if (indices[k] >= vertexCount) return DDERR_INVALIDPARAMS;
    return draw(type, vertexFormat, vertices, vertexCount, indices, indexCount, true);
}

HRESULT Device::draw(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                     DWORD vertexCount, const WORD* indices, DWORD indexCount, bool indexed) {
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    if (!isknownformat(vertexFormat)) return D3DERR_INVALIDVERTEXTYPE;
    if (!isknownprimitive(type)) return D3DERR_INVALIDPRIMITIVETYPE;
    if ((vertexCount && !vertices) || vertexCount > kMaxVerticesPerDraw) return DDERR_INVALIDPARAMS;
    if (!current_) return D3DERR_NOCURRENTVIEWPORT;
    const D3DVIEWPORT2* viewport = current_->parameters();
    if (!viewport) return D3DERR_VIEWPORTDATANOTSET;
    // An empty draw succeeds only once the scene, format, type and viewport checks have passed,
    // and it returns before bindrendertarget marks the target changed.
    if (vertexCount == 0 || (indexed && indexCount == 0)) return D3D_OK;
    TargetBinding target;
    if (!bindrendertarget(target)) return DDERR_SURFACELOST;
    TextureBinding texture;
    // A texture that cannot be bound does not fail the draw: it runs untextured, with widened null
    // and stamp 0, since bindtexture writes nothing when it fails.
    const bool textured = texture_ && bindtexture(texture_.get(), texture);
    PipelineState pipeline =
        resolvepipeline(state_, *viewport, target, textured ? &texture.texels : nullptr);
    pipeline.raster.spans = spans_;
    pipeline.widened = texture.widened;
    pipeline.textureStamp = texture.stamp;
    drawvertices(pipeline, draw_, type, vertexFormat, vertices, vertexCount, indices, indexCount);
    // Another DirectDraw object's surfaces write only its own devices' draws before they change:
    // a draw that reads one is not kept.
    if ((textured && texture.driver != target.driver) || target.depthDriver != target.driver)
        flushdraws();
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DTexture2* texture) {
    if (stage > 0) return DDERR_INVALIDPARAMS;
    TextureBinding probe;
    if (texture && !bindtexture(texture, probe)) return DDERR_INVALIDPARAMS;
    // Counting the new reference before the assignment keeps the texture alive when it is the one
    // already set.
    if (texture) texture->AddRef();
    texture_ = ComPtr<IDirect3DTexture2>(texture);
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DTexture2** texture) {
    if (stage > 0) return DDERR_INVALIDPARAMS;
    return handoutheld(texture, texture_.get(), D3D_OK); // no texture set: null, and no error
}

HRESULT Device::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const host::PixelFormatInfo& f : host::profile().textureFormats) {
        DDPIXELFORMAT format = textureformat(f);
        // A callback that cancels ends the listing early, and the call still returns D3D_OK.
        if (callback(&format, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirectDrawSurface4** target) {
    return handoutheld(target, target_.get(), D3D_OK);
}

D3DMATERIALHANDLE Device::materialhandle(Material* material) {
    // A material asked for again gets its first handle back. Handles are positions in materials_
    // plus one, so removing or reordering entries would change the meaning of handles already
    // given out.
    for (size_t k = 0; k < materials_.size(); ++k)
        if (materials_[k].get() == material) return D3DMATERIALHANDLE(k + 1);
    material->AddRef();
    materials_.emplace_back(material);
    return D3DMATERIALHANDLE(materials_.size());
}

bool Device::bindrendertarget(TargetBinding& binding) const {
    ddraw::markchanged(target_.get()); // bound to be written (a texture made from it is stale)
    return bindtarget(target_.get(), binding);
}

} // namespace d3d
