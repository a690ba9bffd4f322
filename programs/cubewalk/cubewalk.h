// cubewalk: a full-screen walk with the arrow keys around a textured box, while a two-sided,
// vertex-coloured triangle spins between the viewer and the box. Escape ends it.
#pragma once

#include "common/setup/variant.h"

namespace cubewalk {

// Its choices in the shared set-up routines.
inline constexpr setup::Variant setupvariant{
    .flipChainFromDevice = true,
    .zBuffer = setup::ZBufferRule::modeSizeDeviceMemory,
    .zEnable = setup::ZEnableRule::zBuffer,
    .viewport = setup::ViewportRule::modeSize,
    .d3dAfterSurfaces = true,
};

// Start-up, frame loop and shutdown: the whole run of the program.
void Main();

// The six faces of the box as strips of four pre-lit vertices, the spinner's two triangles,
// and both world matrices as the identity.
void buildscene();

// Shows the cursor and gives back the texture, the keyboard and the DirectX objects in the
// release order; a failing step raises RuntimeError.
void shutdown();

} // namespace cubewalk
