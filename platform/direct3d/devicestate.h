// The plain state of a device that draws read, and its resolution into one draw's pipeline.
#pragma once

#include "platform/direct3d/binding.h"
#include "platform/direct3d/pipeline.h"
#include "platform/direct3d/renderstates.h"

namespace d3d {

struct DeviceState {
    RenderStates renderStates;
    D3DMATRIX world{}, view{}, projection{};
    const D3DMATERIAL* material = nullptr; // the current material's values; null: none set
    D3DCOLOR ambient = 0;                  // D3DLIGHTSTATE_AMBIENT
};

// A new device's state: default render states, identity transforms, no material, ambient 0.
DeviceState defaultdevicestate(bool hasZBuffer);

// Everything one draw needs, read from the device state, the current viewport, the target
// (which must outlive the result: the depth buffer is referenced) and the bound texture (null:
// none). Depth testing happens only when ZENABLE asks for it and a z-buffer is attached; the
// clip rectangle is the viewport's rectangle within the target.
PipelineState resolvepipeline(const DeviceState& device, const D3DVIEWPORT2& viewport,
                              TargetBinding& target, const raster::Texture* texture);

} // namespace d3d
