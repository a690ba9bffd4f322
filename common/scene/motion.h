// The motion engine: turns a viewer and moves it through a box-shaped space, refusing any move
// that would bring it within `margin` units of a wall. The orientation and the position are
// kept as matrices that the program multiplies into its transforms every frame.
//
// The engine keeps the accumulated pitch and yaw as module state; they start at 0, live for the
// whole run and are never wrapped.
#pragma once

#include "platform/direct3d/d3dtypes.h"

// The viewer's transforms, owned by the program and set to the identity before the first move.
struct ViewMatrices {
    D3DMATRIX combined;    // matrixmultiply(rotation, translation); recomputed by the program
    D3DMATRIX rotation;    // accumulated orientation, written by turnpitch and turnyaw
    D3DMATRIX translation; // the move by minus the viewer position, written by the moves
};

// The box the viewer may move in.
struct BoxBounds {
    D3DVECTOR min; // smallest x, y and z
    D3DVECTOR max; // largest x, y and z
};

// The engine's module state: the sums of all angles turned, in radians.
struct MotionAngles {
    float pitch;
    float yaw;
};

// A coordinate is accepted only if it lies strictly more than this inside both bounds of its
// axis.
constexpr float margin = 2.0f;

// The pitch and yaw turned so far.
const MotionAngles& motionangles();

// Sets pitch and yaw back to 0: for tests, and for a program's start when it may run more than
// once in one process (tigerroom under the frame benchmark); a process's first run finds them 0.
void resetmotion();

// Tilts the viewer about its horizontal axis; a positive angle turns the viewing direction
// toward −y. Adds angle to the pitch.
void turnpitch(ViewMatrices& state, float angle);

// Turns the viewer about the world's vertical axis; a positive angle turns the viewing
// direction from +z toward +x. Adds angle to the yaw. position is not used.
void turnyaw(ViewMatrices& state, float angle, const D3DVECTOR& position);

// The three moves test each coordinate they compute against the bounds with the margin. A move
// that would leave the allowed space changes neither position nor state; an accepted one updates
// position and sets state.translation to the move by minus the new position.

// Moves the viewer by −step along its viewing direction (a negative step goes forward).
void movealongview(ViewMatrices& state, float step, D3DVECTOR& position, const BoxBounds& bounds);

// Moves the viewer by step·cos(pitch) along its right direction in the horizontal plane
// (a positive step goes right); y is unchanged.
void movesideways(ViewMatrices& state, float step, D3DVECTOR& position, const BoxBounds& bounds);

// Moves the viewer by step along world y (a positive step goes up); x and z are unchanged.
void movevertical(ViewMatrices& state, float step, D3DVECTOR& position, const BoxBounds& bounds);
