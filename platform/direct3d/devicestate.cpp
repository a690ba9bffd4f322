/*
 * Builds the state a new device starts with, and turns a device's state into the self-contained
 * settings of one draw. Render states are resolved first, then narrowed by what the viewport and
 * target provide: the clip rectangle stays inside the target, and depth use needs an attached
 * buffer.
 */
#include "platform/direct3d/devicestate.h"

#include "platform/direct3d/transform.h"

#include <algorithm>

namespace d3d {

DeviceState defaultdevicestate(bool hasZBuffer) {
    DeviceState s;
    s.renderStates = defaultrenderstates(hasZBuffer);
    s.world = s.view = s.projection = identitymatrix();
    return s;
}

PipelineState resolvepipeline(const DeviceState& device, const D3DVIEWPORT2& viewport,
                              TargetBinding& target, const raster::Texture* texture) {
    PipelineState p;
    p.world = device.world;
    p.view = device.view;
    p.projection = device.projection;
    p.viewport = viewportmapping(viewport);
    p.volume = clipvolume(p.viewport);

    const ResolvedStates states = resolverenderstates(device.renderStates);
    p.raster = states.raster;
    p.cull = states.cull;
    p.fill = states.fill;
    p.raster.texture = texture;
    // Clamping the near edges too makes a viewport wholly outside the target an empty rectangle,
    // left equal to right.
    p.raster.clipLeft = int(std::min<int64_t>(viewport.dwX, target.color.width));
    p.raster.clipTop = int(std::min<int64_t>(viewport.dwY, target.color.height));
    // The sum is taken in 64 bits, so a huge dwX cannot wrap. With dwX 600 and dwWidth 100 on a
    // 640-wide target, the columns are 600 up to, not including, 640.
    p.raster.clipRight =
        int(std::min<int64_t>(target.color.width, int64_t(viewport.dwX) + viewport.dwWidth));
    p.raster.clipBottom =
        int(std::min<int64_t>(target.color.height, int64_t(viewport.dwY) + viewport.dwHeight));

    p.target.color = target.color;
    p.raster.depthTest = states.depthWanted && target.hasDepth;
    p.target.depth = p.raster.depthTest ? &target.depth : nullptr;
    p.depth = depthmapping(device.projection, states.wBufferWanted && p.raster.depthTest);

    p.lighting.enabled = states.lighting;
    p.lighting.hasMaterial = device.material != nullptr;
    if (device.material) p.lighting.material = *device.material;
    p.lighting.ambient = device.ambient;
    return p;
}

} // namespace d3d
