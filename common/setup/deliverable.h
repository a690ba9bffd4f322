// The seven programs and the choices each makes in the shared set-up routines. The routines
// consult this one table instead of carrying a copy per program.
#pragma once

#include <cstddef>
#include <iterator>

namespace setup {

enum class Deliverable { flattri, litscene, spintri, walkwin, cubewalk, tigerroom, tigerview };

// How DirectDraw is created from the driver selection.
enum class DriverRule {
    byArgument,        // useDriverGuid: the chosen driver's GUID, else the default driver
    alwaysGuid,        // the chosen driver's GUID whatever the caller says
    noEnumWithoutGuid, // as byArgument, but without useDriverGuid no enumeration at all
};

// What a display mode is measured against.
enum class ModeEstimate {
    freeMemoryFloat,    // desktop bytes + free video memory, floating point, avail > need
    totalMemoryInteger, // total video memory + desktop bytes rounded, need < avail
};

// Where the z-buffer's size and memory come from.
enum class ZBufferRule {
    modeSizeDeviceMemory,         // display mode size; video memory for a hardware device
    modeSizeVideoMemory,          // display mode size; always video memory
    renderTargetSizeAndMemory,    // the render target's size and memory
    renderTargetSizeSystemMemory, // the render target's size; always system memory
};

// The value of the z-enable render state when a z-buffer is in use.
enum class ZEnableRule {
    zBuffer,     // D3DZB_TRUE
    wBufferTest, // D3DZB_USEW when the hardware description can W-buffer, else D3DZB_TRUE
};

// Where the viewport's size comes from.
enum class ViewportRule { modeSize, renderTargetSize };

// Where the cursor is shown again in releasedisplay.
enum class CursorRestore { first, afterUnacquire, last };

// Which keyboard initkeyboard opens.
enum class KeyboardRule { sysKeyboard, firstEnumerated };

struct Variant {
    DriverRule driver = DriverRule::byArgument;
    bool emptyD3dBeforeQuery = false; // selectdevice empties d3d before it queries it again
    ModeEstimate modeEstimate = ModeEstimate::totalMemoryInteger;
    bool cursorAlwaysHidden = false; // enterfullscreen ignores keepCursor
    // Flip-chain memory from deviceInfo.isHardware, and the chain goes on to the z-buffer when
    // asked; otherwise the memory comes from the videoMemory argument and no z-buffer follows.
    bool flipChainFromDevice = false;
    ZBufferRule zBuffer = ZBufferRule::renderTargetSizeAndMemory;
    ZEnableRule zEnable = ZEnableRule::wBufferTest;
    bool zWriteEnable = false; // the z-write render state is set with the z-enable state
    ViewportRule viewport = ViewportRule::renderTargetSize;
    float viewportMaxZ = 1.0f;
    CursorRestore cursorRestore = CursorRestore::first;
    bool d3dAfterSurfaces = false;        // releasedisplay lets d3d go after the three surfaces
    bool primaryBeforeBackBuffer = false; // releasewindowed lets primary go before backBuffer
    KeyboardRule keyboard = KeyboardRule::firstEnumerated;
    bool emptyKeyboardBeforeEnum = false; // initkeyboard empties dinputDevice before enumerating
};

// One row per program, in the order of Deliverable.
inline constexpr Variant variants[] = {
    // flattri
    {.driver = DriverRule::alwaysGuid,
     .modeEstimate = ModeEstimate::freeMemoryFloat,
     .cursorAlwaysHidden = true,
     .flipChainFromDevice = true,
     .zBuffer = ZBufferRule::modeSizeDeviceMemory,
     .zEnable = ZEnableRule::zBuffer,
     .viewport = ViewportRule::modeSize,
     .viewportMaxZ = 1e17f,
     .cursorRestore = CursorRestore::last,
     .keyboard = KeyboardRule::sysKeyboard},
    // litscene
    {.cursorRestore = CursorRestore::afterUnacquire},
    // spintri
    {.primaryBeforeBackBuffer = true},
    // walkwin
    {.zBuffer = ZBufferRule::renderTargetSizeSystemMemory,
     .zEnable = ZEnableRule::zBuffer,
     .zWriteEnable = true},
    // cubewalk
    {.flipChainFromDevice = true,
     .zBuffer = ZBufferRule::modeSizeDeviceMemory,
     .zEnable = ZEnableRule::zBuffer,
     .viewport = ViewportRule::modeSize,
     .d3dAfterSurfaces = true},
    // tigerroom
    {.flipChainFromDevice = true,
     .zBuffer = ZBufferRule::modeSizeVideoMemory,
     .zEnable = ZEnableRule::zBuffer,
     .viewport = ViewportRule::modeSize,
     .d3dAfterSurfaces = true},
    // tigerview
    {.driver = DriverRule::noEnumWithoutGuid,
     .emptyD3dBeforeQuery = true,
     .emptyKeyboardBeforeEnum = true},
};
static_assert(std::size(variants) == static_cast<size_t>(Deliverable::tigerview) + 1);

// The choices of one program.
constexpr const Variant& variantof(Deliverable program) {
    return variants[static_cast<size_t>(program)];
}

} // namespace setup
