/*
 * Keeps one material's values and leaves the numbering of handles to the device that is asked.
 */
#include "platform/direct3d/objects.h"

namespace d3d {

Material::Material() {
    // Lets GetMaterial return a record with a valid size even before SetMaterial.
    values_.dwSize = sizeof(D3DMATERIAL);
}

HRESULT Material::SetMaterial(D3DMATERIAL* material) {
    if (!material || material->dwSize != sizeof(D3DMATERIAL)) return DDERR_INVALIDPARAMS;
    values_ = *material;
    return D3D_OK;
}

HRESULT Material::GetMaterial(D3DMATERIAL* material) {
    if (!material || material->dwSize != sizeof(D3DMATERIAL)) return DDERR_INVALIDPARAMS;
    *material = values_;
    return D3D_OK;
}

HRESULT Material::GetHandle(IDirect3DDevice3* device, D3DMATERIALHANDLE* handle) {
    // The cast gives null for a null pointer and for a device of another class, so both are
    // refused below.
    Device* ours = dynamic_cast<Device*>(device);
    if (!ours || !handle) return DDERR_INVALIDPARAMS;
    *handle = ours->materialhandle(this);
    return D3D_OK;
}

} // namespace d3d
