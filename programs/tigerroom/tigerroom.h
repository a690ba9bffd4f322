// tigerroom: a full-screen walk through a closed, textured room 30 units wide and deep and 8
// high, with the tiger mesh and an alpha-blended triangle spinning in place. The arrow keys and
// D, U, R, L, W, Q move and turn the viewer by fixed steps per frame; Escape ends the program.
#pragma once

#include "common/setup/variant.h"

#include "platform/direct3d/d3dtypes.h"

namespace tigerroom {

// Its choices in the shared set-up routines.
inline constexpr setup::Variant setupvariant{
    .flipChainFromDevice = true,
    .zBuffer = setup::ZBufferRule::modeSizeVideoMemory,
    .zEnable = setup::ZEnableRule::zBuffer,
    .viewport = setup::ViewportRule::modeSize,
    .d3dAfterSurfaces = true,
};

// The program: start-up (window, full-screen display, keyboard, device, scene, textures), then
// the frame loop until Escape, then shutdown. A failing DirectX call raises RuntimeError.
void Main();

// The room's corners and walls, its bounds, the spinning triangle, and the tiger read from
// tiger.x beside the program with its fixed world transform.
void buildscene();

// Releases the textures, shows the cursor, lets the keyboard go and releases every DirectX
// object in the program's order. A failing release raises RuntimeError.
void shutdown();

// Where the viewer stands and how it is turned (its accumulated rotation), as the last frame
// left them: what the movement keys change.
struct ViewerPose {
    D3DVECTOR position;
    D3DMATRIX rotation;
};
ViewerPose viewerpose();

} // namespace tigerroom
