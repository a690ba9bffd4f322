// What the host's files share: the state of each of its concerns, and the calls between them.
// Not for use outside platform/host.
#pragma once

#include "platform/host/host.h"
#include "platform/host/pacing.h"

#include <chrono>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace host {

namespace display {
struct Window;
}

constexpr int dikEscape = DIK_ESCAPE, dikF12 = DIK_F12;

// Frame metrics of a window with a border: what lies between the outer size and the client area.
constexpr int frameSide = 4;
constexpr int captionHeight = 19;

struct Window {
    bool alive = false, shown = false;
    WindowSpec shape;
    display::Window* real = nullptr;
    int clientWidth = 0, clientHeight = 0;
    bool minimized = false, focused = false;
    bool hasMode = false; // setdisplaymode was called and not undone
    int modeWidth = 0, modeHeight = 0;
};

// The window registry and the event queue (windowregistry.cpp).
struct Registry {
    std::vector<Window> windows;
    std::deque<WindowEvent> events;
    uint8_t tappedKeys[256] = {}; // real keys that went down since the last keyboard read
    bool closeRequested = false;
};

// The script player (scriptplayer.cpp).
struct Player {
    std::vector<ScriptEvent> script; // without capture lines
    size_t next = 0;
    uint8_t keys[256] = {}; // held by the script
    std::vector<int> taps;
    int idleTurns = 0;
};

// Frames counted for the DEMO3D_FPS line.
struct FrameMeter {
    std::chrono::steady_clock::time_point since{};
    int frames = 0;
};

// Frame accounting (frames.cpp): the pictures' count, captures, pacing, the meter and the clock.
struct Frames {
    std::set<int> captureFrames;
    int pictures = 0;
    uint32_t steppedMs = 0;
    std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
    std::function<void(int)> presentObserver;
    bool pacerReady = false;
    Pacer pacer;
    FrameMeter meter;
};

struct State {
    std::string program = "program";
    Settings settings;
    Profile profile;
    bool display = false; // SDL video is open
    Registry registry;
    Player player;
    Frames frames;
    unsigned generation = 0; // starts so far
};

State& state();

// The window registry (windowregistry.cpp).
Window* findwindow(HWND handle);
// The window that script events act on: the first shown one.
Window* scriptwindow();
void queuefor(Window* w, WindowEvent::Kind kind, int key = 0);
// A new client size, which the program sees when it takes the event (nextevent), never in the
// middle of a frame. A size still waiting in the queue is replaced instead of queued again.
void queueresize(Window& w, int width, int height);
void setclient(Window& w, int width, int height);
void closewindows();

// The script player (scriptplayer.cpp).
// Fires every event whose picture number says it is due: frame N once N - 1 pictures are shown.
void firedue();
// A picture was shown: the keys the script tapped for it go up, and the turns without a picture
// are counted afresh.
void endscriptframe();

// F12: the picture on screen as a PNG in the current folder, with one line naming the file
// (screenshot.cpp).
void savescreenshot(Window* w);

} // namespace host
