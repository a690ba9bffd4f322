// spintri: a resizable window showing lake.bmp with a Gouraud-shaded triangle in front of it,
// turning about the line of sight at one radian per second. Any key ends it. Everything is
// built from the window's resize event, for the client size of the moment.
#pragma once

#include "common/setup/variant.h"

namespace spintri {

// Its choices in the shared set-up routines.
inline constexpr setup::Variant setupvariant{.primaryBeforeBackBuffer = true};

// The program's start: shows the window, whose first resize runs the set-up and the frame loop;
// until the program ends on a key or the close box, window messages run (the window minimized).
void Main();

// The window's resize (setup::resizewindowed): releases everything; unless the window is
// minimized, initall for the new client size, so the triangle starts upright again.
void Form_Resize();

// The window's key event: any key releases everything and ends the program (status 0).
void Form_KeyDown(int keyCode, int shift);

// Shows the window, creates the DirectX objects for the client size, loads the background,
// builds the scene and enters the frame loop.
void initall();

// The three corners (blue top, green bottom right, red bottom left, at z = 10), the identity
// world and view, and a 60-degree projection with the client's aspect; all three set.
void buildscene();

// The frame loop (setup::windowedloop) with no keyboard to wait for: each frame turns the world
// by the time since the last one and draws. It ends only with the program.
[[noreturn]] void renderloop();

// Turns the world about z by time (seconds): clockwise on the screen.
void moved(float time);

// Clears white, blits the background over the render target, draws the triangle and presents.
void render();

// Releases the DirectX objects: clipper slot, viewport, device, primary, back buffer, d3d, dd4,
// dd. The background surface stays until the next set-up replaces it.
void shutdown();

} // namespace spintri
