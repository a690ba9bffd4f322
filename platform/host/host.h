// The program's one host: its settings and machine profile, its windows (SDL2, or none when
// headless), the pictures it presents, its events, keyboard, clock and script.
#pragma once

#include "platform/readers/profile.h"
#include "platform/readers/script.h"
#include "platform/readers/settings.h"
#include "platform/win32/types.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

namespace display {
struct Event;
}

// Reads settings, profile (DEMO3D_PROFILE or the built-in one) and script. On a setting, profile
// or script that cannot be used, prints "PROGRAM: FILE:LINE: fault" (or "PROGRAM: VARIABLE: fault")
// on stderr and exits with status 2. Not headless and no display: one line, exit status 1.
void start(const char* programName);
// Starts from given records instead of the environment (tests); no checks, no exits. Forgets any
// earlier start's windows, pictures and events.
void startwith(const char* programName, const Settings& settings, const Profile& profile,
               const std::vector<ScriptEvent>& script);
// Lets the display go (closes windows, shuts SDL down). Safe to call more than once.
void finish();

// How many times the host was started in this process: window handles of an earlier start
// mean nothing in a later one.
unsigned startgeneration();

const char* programname();
const Settings& settings();
const Profile& profile();

// Windows as the forms runtime asks for them. Sizes and positions are of the outer window; a
// window with a border has a frame of 4 pixels on each side and a caption of 19 pixels above
// its client area.
struct WindowSpec {
    std::string caption;
    int x = 0, y = 0;          // outer position in pixels; INT_MIN for both: the system chooses
    int width = 0, height = 0; // outer size in pixels
    bool border = true;
    bool resizable = false;
};
// A new window, hidden until shown.
HWND createwindow(const WindowSpec& shape);
// Shows the window and gives it the keyboard focus.
void showwindow(HWND window);
void destroywindow(HWND window);
void setcaption(HWND window, const std::string& caption);
// The client area in pixels (0 x 0 when minimized).
void clientsize(HWND window, int& width, int& height);
// Client coordinates to screen coordinates.
POINT clienttoscreen(HWND window, POINT point);
bool isminimized(HWND window);
// Has the keyboard focus and is not minimized (script blur/focus drive it, headless too).
bool isforeground(HWND window);

// Full-screen: the window takes the whole screen and shows pictures of this size scaled to fit,
// aspect kept, borders black; with DEMO3D_WINDOWED=1 a window of this client size instead.
// Headless: only records the size. The client size reads as the mode size from then on.
void setdisplaymode(HWND window, int width, int height, int bits);
// The exclusive owner let go: the window goes back to its normal size and look.
void restoredisplay(HWND window);

// One picture of XRGB pixels (0x00RRGGBB), rows pitchInPixels apart.
struct Picture {
    const uint32_t* xrgb = nullptr;
    int width = 0, height = 0;
    int pitchInPixels = 0;
};
// Shows the picture in the window: full-screen scaled, windowed 1:1 into the client area.
// Headless: nothing. Every present is followed by endframe.
void present(HWND window, const Picture& picture);
// What follows each picture presented into the window, in this order: in a real window, waits
// for the display's refresh (unless DEMO3D_VSYNC=0); counts the picture (from 1), captures it
// when asked (a capture that cannot be written prints its one line and throws ProgramEnd{1}, which
// ends the run as forms::endprogram does), advances the stepped clock, ends the script's taps,
// tells the present observer, then fires the script events due before the next picture and takes
// the window events.
void endframe(HWND window, const Picture& picture);
// DIR/NNNNNN.png for picture number picture (six digits, 000001.png first): where a capture goes.
std::string capturepath(const std::string& dir, int picture);
// Pictures presented so far.
int picturecount();
// Called with the picture's number at each endframe (benchmarks time frames with it); an
// empty function removes it.
void setpresentobserver(std::function<void(int picture)> observer);

// Window events for the forms runtime.
struct WindowEvent {
    enum Kind { Resized, Minimized, Restored, KeyDown, KeyUp, Close, FocusGained, FocusLost } kind;
    HWND window = nullptr;
    int width = 0, height = 0; // client size (Resized, Restored)
    int key = 0;               // DIK code (KeyDown, KeyUp)
};
// Reads the real window events and queues them behind the script's.
void pumpevents();
// Takes the oldest queued event; false when there is none. A Resized event's client size is
// what clientsize reports from then on: a frame never sees the size change under it.
bool nextevent(WindowEvent& event);
// Takes one event as the real display reports it (pumpevents feeds each one here; tests call it
// to stand in for the display). A key that goes down is kept for the next keyboard read, and F12
// saves a screenshot of the window.
void takedisplayevent(const display::Event& event);

// The 256-byte key snapshot indexed by DIK code, bit 7 set for a key held: the real keys merged
// with the script's hold and tap keys. After a close request Escape reads as held, so a program
// that only polls the keyboard ends as on Escape.
void heldkeys(uint8_t keys[256]);
// The keyboard read: heldkeys, plus every real key that went down since the previous read, even
// if it is up again (a short tap between two reads is not lost; it reads as up from the next
// read on).
void keyboardstate(uint8_t keys[256]);
// One turn of the program's loop (a keyboard poll, or letting messages run). While no picture
// is presented, the next script event fires after ten turns whatever its picture number.
void loopturn();
// Milliseconds since start (timeGetTime), or the stepped clock: 0 at start, + stepMs a picture.
uint32_t milliseconds();

// One line "PROGRAM: TEXT" on stderr (control characters shown as '?', line breaks as blanks).
void printline(const std::string& text);
// One line "PROGRAM: TEXT" on stderr (the caption is shown in the box only), and a message box
// with the caption when a display exists and no script runs (a box would stop a scripted run).
void messagebox(const std::string& text, const std::string& caption);
void setcursorvisible(bool visible);

} // namespace host
