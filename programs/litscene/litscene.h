// litscene: a full-screen picture of a lake with one yellow triangle in front of it, lit by a
// white ambient level under a yellow material, turning about the viewing axis. Escape ends it.
#pragma once

#include "common/setup/variant.h"

#include "platform/direct3d/d3d.h"

#include <cstdint>

namespace litscene {

// Its choices in the shared set-up routines.
inline constexpr setup::Variant setupvariant{.cursorRestore = setup::CursorRestore::afterUnacquire};

// Start-up, frame loop and shutdown: the whole run of the program.
void Main();

// Fills the zeroed description: size 80, diffuse and ambient (r, g, b, 1.0), ramp size 16.
// No other field is written.
void makematerial(D3DMATERIAL& description, int32_t r, int32_t g, int32_t b);

// Gives back the keyboard, the cursor, the material and the DirectX objects in the release
// order. The first failing step ends it with a message box showing the error number.
void shutdown();

} // namespace litscene
