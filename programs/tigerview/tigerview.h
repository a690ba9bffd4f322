// tigerview: the textured tiger of tiger.x turning about its vertical axis, 0.02 radian a drawn
// frame, in an ordinary resizable window. Every resize releases everything and builds it again
// for the new client size (the mesh and the texture read again, the turn starting over); a
// minimized window holds no DirectX objects; a window in the background pauses. Escape or the
// close box ends the program.
#pragma once

#include "common/setup/variant.h"

#include <string>

namespace tigerview {

// Its choices in the shared set-up routines.
inline constexpr setup::Variant setupvariant{
    .driver = setup::DriverRule::noEnumWithoutGuid,
    .emptyD3dBeforeQuery = true,
    .emptyKeyboardBeforeEnum = true,
};

// The program's start: shows Form1, whose first Resize builds everything and runs the loop, and
// lets window messages run while no loop does (the window minimized).
void Main();

// Form1's Resize event: releases everything; unless minimized, builds it all again for the
// current client size and draws on (initall).
void Form_Resize();

// The windowed set-up for the current client size: DirectDraw, the software device, surfaces,
// clipper, z-buffer (W-buffer where the device offers it), keyboard, scene and texture, then
// renderloop. Does not return: the program ends inside the loop.
void initall();

// Lets window messages run each turn; while the display is ready and the keyboard can be had,
// reads it and draws a frame, until Escape ends the program.
[[noreturn]] void renderloop();

// One frame: clear, turn the tiger a further 0.02 radian, draw it, blit into the window.
void render();

// Reads the mesh from fileName and sets the view, world and projection transforms and the
// white ambient light.
void buildscene(const std::string& fileName);

// Releases the texture, the keyboard and every DirectX object in the windowed order. Safe when
// nothing exists.
void shutdown();

} // namespace tigerview
