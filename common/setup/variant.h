// The choices a program makes in the shared set-up routines: each program keeps its own Variant
// in its folder and hands it to its DxObjects and Keyboard.
#pragma once

namespace setup {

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

} // namespace setup
