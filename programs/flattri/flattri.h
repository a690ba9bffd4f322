// flattri: the smallest program. It takes the display full-screen, draws one frame with a
// colour-shaded triangle and a line given in screen coordinates, and waits for Escape.
#pragma once

#include "common/setup/variant.h"

namespace flattri {

// Its choices in the shared set-up routines.
inline constexpr setup::Variant setupvariant{
    .driver = setup::DriverRule::alwaysGuid,
    .modeEstimate = setup::ModeEstimate::freeMemoryFloat,
    .cursorAlwaysHidden = true,
    .flipChainFromDevice = true,
    .zBuffer = setup::ZBufferRule::modeSizeDeviceMemory,
    .zEnable = setup::ZEnableRule::zBuffer,
    .viewport = setup::ViewportRule::modeSize,
    .viewportMaxZ = 1e17f,
    .cursorRestore = setup::CursorRestore::last,
    .keyboard = setup::KeyboardRule::sysKeyboard,
};

// Start-up, the one frame, the wait for Escape and shutdown: the whole run of the program. Its
// objects live only for the call, so it can run more than once in one process.
void Main();

} // namespace flattri
