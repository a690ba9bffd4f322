// walkwin: a resizable window in which two rectangles carrying blue.bmp hang one behind the
// other on the line of sight, both turning about it at one radian per second. The arrow keys
// (through DirectInput) walk the viewer forward and back and turn it; Escape ends the program.
// Everything is built from the window's resize event, for the client size of the moment.
#pragma once

#include "common/setup/variant.h"

namespace walkwin {

// Its choices in the shared set-up routines.
inline constexpr setup::Variant setupvariant{
    .zBuffer = setup::ZBufferRule::renderTargetSizeSystemMemory,
    .zEnable = setup::ZEnableRule::zBuffer,
    .zWriteEnable = true,
};

// The program's start: shows the window, whose first resize (Form_Resize) builds everything and
// walks on from there; Escape or the close box ends it, status 0.
void Main();

// The window's resize (setup::resizewindowed): releases everything; unless the window is
// minimized, initall for the new client size, which puts the viewer back at the start.
void Form_Resize();

// The window's key event: does nothing (the keyboard is read through DirectInput).
void Form_KeyDown(int keyCode, int shift);

// DirectDraw, the device, the surfaces and z-buffer of the client size, the keyboard, the scene
// and the texture; then the frame loop.
void initall();

// The two rectangles (z = 500 and z = 1000), the identity world and view, and a 60-degree
// projection for the client size; all three set.
void buildscene();

// The frame loop (setup::windowedloop), paused while the keyboard cannot be had: each frame
// reads the keyboard, moves the viewer by the first arrow key held, turns the world and draws.
// Escape releases everything and ends the program.
[[noreturn]] void renderloop();

// Turns the world about z by time (seconds): clockwise on the screen from the start.
void moved(float time);

// Clears black and the z-buffer to 1, draws both rectangles and presents.
void render();

// Releases the textures, then DirectInput, the keyboard device, the clipper slot, viewport,
// device, z-buffer, back buffer, primary, d3d, dd4 and dd.
void shutdown();

} // namespace walkwin
