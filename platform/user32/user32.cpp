/*
 * Answers a few Win32 calls by passing them to the host layer; the cursor's display counter is the
 * only state kept here.
 */
#include "platform/user32/user32.h"

#include "platform/host/host.h"

#include <cstring>

namespace {
int cursorCount = 0;
}

DWORD timeGetTime() {
    return host::milliseconds();
}

int ShowCursor(BOOL show) {
    bool wasVisible = cursorCount >= 0;
    cursorCount += show ? 1 : -1;
    bool visible = cursorCount >= 0;
    // The host hears only of crossings between 0 and -1: two hides (0, -1, -2) make one call, and
    // the cursor returns at the second show.
    if (visible != wasVisible) host::setcursorvisible(visible);
    return cursorCount;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!rect) return FALSE;
    int width = 0, height = 0;
    host::clientsize(window, width, height);
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    if (!point) return FALSE;
    *point = host::clienttoscreen(window, *point);
    return TRUE;
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    host::messagebox(text ? text : "", caption ? caption : host::programname());
    return IDOK;
}

void RtlMoveMemory(void* destination, const void* source, size_t n) {
    std::memmove(destination, source, n);
}
