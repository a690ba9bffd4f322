// The device's render-state table and its resolution into how the rasterizer draws.
#pragma once

#include "platform/direct3d/pipeline.h"

#include <array>

namespace d3d {

struct RenderStates {
    std::array<DWORD, D3DRENDERSTATE_COUNT> values{};
};

// The table a new device starts with; ZENABLE is TRUE when its target had a z-buffer attached.
RenderStates defaultrenderstates(bool hasZBuffer);

// Sets one state (TEXTUREADDRESS also sets TEXTUREADDRESSU and V). DDERR_INVALIDPARAMS for a
// state number beyond the table.
HRESULT setrenderstate(RenderStates& states, DWORD state, DWORD value);
HRESULT getrenderstate(const RenderStates& states, DWORD state, DWORD* value);

// The table read for one draw.
struct ResolvedStates {
    raster::State raster;       // texture, clip rectangle and depthTest left for the caller
    bool depthWanted = false;   // ZENABLE is not FALSE
    bool wBufferWanted = false; // ZENABLE is D3DZB_USEW
    Cull cull = Cull::CounterClockwise;
    Fill fill = Fill::Solid;
    bool lighting = true;
};
ResolvedStates resolverenderstates(const RenderStates& states);

} // namespace d3d
