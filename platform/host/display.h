// The SDL2 side of the host: real windows, their pictures and events. Used by host.cpp only;
// no other file of the project includes SDL.
#pragma once

#include <cstdint>
#include <string>

namespace host::display {

struct Window; // an SDL window with its renderer and picture texture

// Opens the video subsystem; false with error when there is no usable display.
bool open(std::string& error);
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

// Shows one XRGB picture: scaled to fit with the aspect kept and black borders, or 1:1 at the
// client area's top-left corner.
void present(Window* window, const uint32_t* xrgb, int width, int height, int pitchInPixels,
             bool scaled);

struct Event {
    enum Kind {
        None,
        Resized,
        Minimized,
        Restored,
        KeyDown,
        KeyUp,
        Close,
        FocusGained,
        FocusLost,
        Quit
    } kind = None;
    uint32_t windowId = 0;
    int width = 0, height = 0;
    int key = 0; // DIK code
};
// The next real event that the host cares about; false when none is waiting.
bool pollevent(Event& event);
// ORs the real keys into a DIK snapshot (bit 7 for a key held).
void addkeys(uint8_t keys[256]);

void messagebox(const std::string& text, const std::string& caption);
void showcursor(bool visible);

} // namespace host::display
