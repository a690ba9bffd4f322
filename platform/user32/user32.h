// The Win32 window-manager, timer and memory calls that the programs make directly.
#pragma once

#include "platform/win32/types.h"

#include <cstddef>

constexpr UINT MB_OK = 0;
constexpr int IDOK = 1;

// Milliseconds since the program started, or the stepped clock (DEMO3D_CLOCK).
DWORD timeGetTime();
// Adds 1 (show) or -1 (hide) to the display counter and returns the new count; the cursor
// shows while the count is 0 or more. The count starts at 0.
int ShowCursor(BOOL show);
// {0, 0, client width, client height}; FALSE for an unknown window.
BOOL GetClientRect(HWND window, RECT* rect);
// Turns a point in the window's client coordinates into screen coordinates.
BOOL ClientToScreen(HWND window, POINT* point);
// Shows text (see host::messagebox); caption null means the program's name. Returns IDOK.
int MessageBoxA(HWND window, const char* text, const char* caption, UINT type);
// Copies n bytes; the areas may overlap.
void RtlMoveMemory(void* destination, const void* source, size_t n);
