// The host's back end: real windows, their pictures and events, with SDL2 (sdl/) or in the
// page (browser/). Used by the host's own files only; no other file of the project includes SDL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::display {

struct Window; // an SDL window with its renderer and picture texture

// Opens the video subsystem on the display that DISPLAY (X11) or WAYLAND_DISPLAY names, never on
// an off-screen stand-in; false with error when there is no usable display. Windows made from
// then on ask their renderer to wait for the refresh when vsync. When the connection to the
// display breaks, lost is called (it prints its line) and the process ends at once with
// status 1: nothing may touch the dead connection again, not even exit-time handlers.
bool open(std::string& error, bool vsync, void (*lost)());
void close();

// A hidden window with a client area of clientWidth x clientHeight; x = y = INT_MIN lets the
// system place it, else (x, y) is the client area's top-left corner on the screen.
Window* createwindow(const std::string& caption, int x, int y, int clientWidth, int clientHeight,
                     bool border, bool resizable);
void destroywindow(Window* window);
void showwindow(Window* window);
void setcaption(Window* window, const std::string& caption);
void clientposition(Window* window, int& x, int& y);
void setclientsize(Window* window, int width, int height);
// A full-screen program's window as a plain, centred window of a display mode's client size
// (DEMO3D_WINDOWED), or back to its own borderless size and place.
void setmodewindow(Window* window, bool on, int width, int height);
void minimize(Window* window);
void restore(Window* window);
// Full-screen on the desktop (letterboxed pictures), or back to a normal window.
void setfullscreen(Window* window, bool fullscreen);
uint32_t windowid(Window* window);
// The refresh rate of the window's display in Hz; 0 when the system does not say.
int refreshrate(Window* window);
// Whether the window's renderer waits for the refresh at each present, and turning that off.
bool renderervsync(Window* window);
void stoprenderervsync(Window* window);

// Shows one XRGB picture: scaled to fit with the aspect kept and black borders, or 1:1 at the
// client area's top-left corner.
void present(Window* window, const uint32_t* xrgb, int width, int height, int pitchInPixels,
             bool scaled);
// The last picture presented, as the renderer holds it (XRGB, rows width apart); false when
// there is none or it cannot be read back.
bool lastpicture(Window* window, std::vector<uint32_t>& xrgb, int& width, int& height);

struct Event {
    enum Kind {
        None,
        Resized,
        Minimized,
        Restored,
        KeyDown,
        KeyUp,
        Close, // the close box, or the window destroyed by another client
        FocusGained,
        FocusLost,
        Quit
    } kind = None;
    uint32_t windowId = 0;
    int width = 0, height = 0;
    int key = 0;         // DIK code
    bool repeat = false; // KeyDown: the key's auto-repeat, not a new press
};
// The next real event that the host cares about; false when none is waiting.
bool pollevent(Event& event);
// ORs the real keys into a DIK snapshot (bit 7 for a key held).
void addkeys(uint8_t keys[256]);

void messagebox(const std::string& text, const std::string& caption);
void showcursor(bool visible);

} // namespace host::display
