#include "platform/host/host.h"

#include "platform/host/capture.h"
#include "platform/host/display.h"
#include "platform/host/pacing.h"
#include "platform/host/textlines.h"
#include "platform/win32/process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <set>
#include <thread>

namespace host {
namespace {

// Frame metrics of a window with a border: what lies between the outer size and the client area.
constexpr int frameSide = 4;
// Added once to the height, while the side counts twice in each direction: a bordered 648 x 507
// window has a 640 x 480 client area (648 - 8 and 507 - 8 - 19).
constexpr int captionHeight = 19;
// At most this many events wait in the queue; full-screen programs never take them.
constexpr size_t queueLimit = 1024;
// Headless, with nothing left in the script: turns without a picture before the window is closed.
constexpr int stuckTurns = 100000;
// Turns without a picture before the next script event fires ahead of its picture number. The nap
// of a real window's loop starts one turn past the same count.
constexpr int idleTurnsPerEvent = 10;
// A real window's loop that turns without presenting (minimized, paused, or waiting after its
// one picture) naps this long a turn instead of keeping a core busy, paced or not: the nap only
// follows turns that presented nothing.
constexpr std::chrono::milliseconds idleNap{1};
constexpr int dikEscape = 0x01, dikF12 = 0x58;

// One slot of State::windows. A destroyed window leaves a dead slot behind, because handles are
// positions in that vector. Without a display, real stays null and the other fields alone describe
// the window.
struct Window {
    bool alive = false, shown = false;
    WindowSpec shape;
    display::Window* real = nullptr;
    int clientWidth = 0, clientHeight = 0;
    bool minimized = false, focused = false;
    bool hasMode = false; // setdisplaymode was called and not undone
    // What clientsize reports while hasMode is set; the client size underneath is kept for when
    // the mode is undone.
    int modeWidth = 0, modeHeight = 0;
};

// Frames counted for the DEMO3D_FPS line.
struct FrameMeter {
    std::chrono::steady_clock::time_point since{};
    int frames = 0;
};

// startwith replaces all of this with a fresh value and carries over just display and generation,
// so a new field is reset at each start unless it is saved there too.
struct State {
    std::string program = "program";
    Settings settings;
    Profile profile;
    bool display = false; // SDL video is open
    std::vector<Window> windows;
    std::deque<WindowEvent> events;
    std::vector<ScriptEvent> script; // without capture lines
    // Index of the first event not fired yet. Events fire strictly in list order, so one that
    // cannot act holds back those behind it.
    size_t nextScript = 0;
    // Empty means every picture is captured, provided a capture folder is set.
    std::set<int> captureFrames;
    // Indexed by DIK code, 0x80 while the script holds the key. Kept apart from the real keys and
    // merged in heldkeys.
    uint8_t scriptKeys[256] = {};
    uint8_t tappedKeys[256] = {}; // real keys that went down since the last keyboard read
    // Keys pressed by a Tap that endtaps will release after the next present.
    std::vector<int> taps;
    // Stays set until the next start. It makes Escape read as held and a shown window count as
    // foreground, so a program that never takes events still learns of the close.
    bool closeRequested = false;
    // Presents finished since the start; the picture being drawn is number pictures + 1.
    int pictures = 0;
    // Calls of loopturn since the last present or the last script event fired early.
    int idleTurns = 0;
    uint32_t steppedMs = 0;
    std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
    std::function<void(int)> presentObserver;
    // The pacer needs the refresh rate of a real window, so it is made at the first paced present
    // and not at start.
    bool pacerReady = false;
    Pacer pacer;
    FrameMeter meter;
    unsigned generation = 0; // starts so far
};

// Never destroyed: a program's own static objects release their DirectX objects at exit, after
// any function-local static, and those releases still reach the windows here.
State& state() {
    static State& s = *new State;
    return s;
}

// Handle 1 is windows[0], handle 2 is windows[1]; zero, a number past the end and a destroyed
// window give null. The pointer holds only until the next createwindow, whose push_back may move
// the vector's elements.
Window* findwindow(HWND handle) {
    auto index = reinterpret_cast<uintptr_t>(handle);
    State& s = state();
    if (index == 0 || index > s.windows.size() || !s.windows[index - 1].alive) return nullptr;
    return &s.windows[index - 1];
}

// The window must be an element of State::windows, not a copy: the handle is its distance from the
// start of the vector plus one, which keeps 0 free for "no window".
HWND handleof(const Window& w) {
    auto index = static_cast<uintptr_t>(&w - state().windows.data()) + 1;
    return reinterpret_cast<HWND>(index);
}

// The window that script events act on: the first shown one.
Window* scriptwindow() {
    for (Window& w : state().windows)
        if (w.alive && w.shown) return &w;
    return nullptr;
}

// A full queue loses its oldest entry, so a program that never takes events costs bounded memory
// and one that starts late sees the newest 1024.
void queue(const WindowEvent& event) {
    State& s = state();
    if (s.events.size() >= queueLimit) s.events.pop_front();
    s.events.push_back(event);
}

// A null window drops the event, which callers rely on when no window is shown or the id is
// unknown. The client size is filled in for every kind of event.
void queuefor(Window* w, WindowEvent::Kind kind, int key = 0) {
    if (!w) return;
    WindowEvent event{kind, handleof(*w)};
    event.width = w->clientWidth;
    event.height = w->clientHeight;
    event.key = key;
    queue(event);
}

// A new client size, which the program sees when it takes the event (nextevent), never in the
// middle of a frame. A size still waiting in the queue is replaced instead of queued again.
void queueresize(Window& w, int width, int height) {
    State& s = state();
    WindowEvent event{WindowEvent::Resized, handleof(w)};
    event.width = width;
    event.height = height;
    // Just the newest entry is compared, so events keep their order: resize, resize becomes one
    // event, but resize, key, resize stays three.
    if (!s.events.empty() && s.events.back().kind == WindowEvent::Resized &&
        s.events.back().window == event.window)
        s.events.back() = event;
    else
        queue(event);
}

} // namespace

void printline(const std::string& text) {
    // The comparison with 0x20 is made unsigned so that bytes from 0x80 up, such as those of UTF-8
    // letters, are printed as they are instead of counting as negative.
    std::string line = state().program + ": " + text;
    // One line whatever the text quotes from a file: control characters (a NUL would cut the
    // line short) are shown as '?', line breaks as blanks.
    for (char& c : line)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

namespace {

void setclient(Window& w, int width, int height) {
    w.clientWidth = width;
    w.clientHeight = height;
}

// PROGRAM-YYYYMMDD-HHMMSS-mmm.png in the current folder.
std::string screenshotname() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char millis[8];
    // Padded to three digits, so 7 ms gives -007. The milliseconds keep two screenshots of the
    // same second from sharing a name.
    std::snprintf(millis, sizeof millis, "-%03d", static_cast<int>(ms.count()));
    return state().program + "-" + stamp + millis + ".png";
}

// F12: the picture on screen as a PNG in the current folder, with one line naming the file.
void savescreenshot(Window* w) {
    std::vector<uint32_t> picture;
    int width = 0, height = 0;
    // The tests run left to right: a null window or one without a real window stops before
    // lastpicture is called.
    if (!w || !w->real || !display::lastpicture(w->real, picture, width, height)) {
        printline("screenshot: no picture on screen to save");
        return;
    }
    std::string path = screenshotname(), error;
    if (writepng(path, picture.data(), width, height, width, error))
        printline("screenshot saved to " + path);
    else
        printline("screenshot: " + error);
}

// The key is used as an index without a check, so the script must hold codes from 0 to 255. The
// key state changes even when w is null; only the queued event is lost then.
void applykey(const ScriptEvent& e, Window* w) {
    State& s = state();
    if (e.kind == EventKind::Release) {
        s.scriptKeys[e.key] = 0;
        // A tapped key released by the script before the present must leave the list, or endtaps
        // would queue a second KeyUp for it.
        std::erase(s.taps, e.key);
        queuefor(w, WindowEvent::KeyUp, e.key);
        return;
    }
    s.scriptKeys[e.key] = 0x80;
    if (e.kind == EventKind::Tap) s.taps.push_back(e.key);
    if (e.key == dikF12 && s.display) savescreenshot(w);
    queuefor(w, WindowEvent::KeyDown, e.key);
}

// The fields are set here directly and not left to the display's own events, so a script has the
// same effect on them headless as with a real window.
void applywindowevent(const ScriptEvent& e, Window& w) {
    switch (e.kind) {
    case EventKind::Resize:
        // Resizing also ends the minimized state, otherwise clientsize would go on reporting 0 x
        // 0.
        w.minimized = false;
        setclient(w, e.width, e.height);
        if (w.real) display::setclientsize(w.real, e.width, e.height);
        queueresize(w, e.width, e.height);
        break;
    case EventKind::Minimize:
        w.minimized = true;
        if (w.real) display::minimize(w.real);
        queuefor(&w, WindowEvent::Minimized);
        break;
    case EventKind::Restore:
        w.minimized = false;
        if (w.real) display::restore(w.real);
        queuefor(&w, WindowEvent::Restored);
        break;
    case EventKind::Blur:
        w.focused = false;
        queuefor(&w, WindowEvent::FocusLost);
        break;
    case EventKind::Focus:
        w.focused = true;
        queuefor(&w, WindowEvent::FocusGained);
        break;
    case EventKind::Close:
        // Set besides the queued event because a full-screen program never takes events; it finds
        // the request through the held Escape key.
        state().closeRequested = true;
        queuefor(&w, WindowEvent::Close);
        break;
    default:
        break;
    }
}

bool iskeyevent(const ScriptEvent& e) {
    return e.kind == EventKind::Hold || e.kind == EventKind::Release || e.kind == EventKind::Tap;
}

// Fires the next script event if it can act now (window events wait for a shown window).
bool firenext() {
    State& s = state();
    if (s.nextScript >= s.script.size()) return false;
    const ScriptEvent& e = s.script[s.nextScript];
    Window* w = scriptwindow();
    // A key needs no window, since it also acts through the key snapshot. A window event without a
    // shown window stays next in line, and false tells the callers' loops to stop.
    if (!iskeyevent(e) && !w) return false;
    ++s.nextScript;
    if (iskeyevent(e))
        applykey(e, w);
    else
        applywindowevent(e, *w);
    return true;
}

// Fires every event whose picture number says it is due: frame N once N - 1 pictures are shown.
void firedue() {
    State& s = state();
    // After 4 pictures, events numbered up to 5 are due. With none shown yet, those of frame 1
    // already fire. A false from firenext ends the loop, so a waiting window event cannot make it
    // spin.
    while (s.nextScript < s.script.size() && s.script[s.nextScript].frame <= s.pictures + 1 &&
           firenext()) {
    }
}

// Runs after a picture is shown, so a tapped key is down while that picture is being made and up
// for the next one.
void endtaps() {
    State& s = state();
    Window* w = scriptwindow();
    for (int key : s.taps) {
        s.scriptKeys[key] = 0;
        queuefor(w, WindowEvent::KeyUp, key);
    }
    s.taps.clear();
}

void capture(const uint32_t* xrgb, int width, int height, int pitchInPixels) {
    State& s = state();
    if (s.settings.captureDir.empty()) return;
    // present has already counted this picture, so the first one is number 1 here and in the file
    // name.
    if (!s.captureFrames.empty() && !s.captureFrames.count(s.pictures)) return;
    std::string error;
    if (!writepng(capturepath(s.settings.captureDir, s.pictures), xrgb, width, height,
                  pitchInPixels, error)) {
        // The run was asked for its pictures: one that cannot save them ends.
        printline(error);
        std::exit(1);
    }
}

double steadyms() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

// Waits for the refresh after a present into a real window (unless DEMO3D_VSYNC=0).
void pace(Window& w) {
    State& s = state();
#ifdef __EMSCRIPTEN__
    return; // the page's present has waited for the browser's next frame
#endif
    if (!w.real || !s.settings.vsync) return;
    if (!s.pacerReady) {
        // Made once per start from the first window paced; later windows use the same pacer.
        s.pacer = makepacer(display::refreshrate(w.real), display::renderervsync(w.real));
        s.pacerReady = true;
    }
    // pacingwait may clear rendererWaits. The value from before is kept to catch that change once
    // and turn the renderer's own wait off, so that a frame is not delayed by both.
    const bool rendererWaited = s.pacer.rendererWaits;
    const double wait = pacingwait(s.pacer, steadyms());
    if (rendererWaited && !s.pacer.rendererWaits) display::stoprenderervsync(w.real);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
}

// DEMO3D_FPS: once a second, the frame rate and the mean frame time.
void countframe() {
    State& s = state();
    if (!s.settings.showFps) return;
    auto now = std::chrono::steady_clock::now();
    FrameMeter& m = s.meter;
    // The first present only starts the clock, so frames counts the intervals between presents. 61
    // of them in 1010 ms print as 60.4 frames/s and 16.56 ms a frame.
    if (m.since == std::chrono::steady_clock::time_point{}) {
        m = FrameMeter{now, 0};
        return;
    }
    ++m.frames;
    const double spanMs = std::chrono::duration<double, std::milli>(now - m.since).count();
    if (spanMs < 1000) return;
    char line[64];
    std::snprintf(line, sizeof line, "%.1f frames/s, %.2f ms a frame", 1000.0 * m.frames / spanMs,
                  spanMs / m.frames);
    printline(line);
    m = FrameMeter{now, 0};
}

// Does not return, and callers depend on that: loadprofile and loadscript would otherwise go on
// with half-read data. Status 1 means no display, 2 bad settings or a bad file.
void failstart(const std::string& message, int status) {
    printline(message);
    std::exit(status);
}

bool displayavailable() {
#ifdef __EMSCRIPTEN__
    return true; // the page's canvas
#endif
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set.
    return (x11 && *x11) || (wayland && *wayland);
}

void displaylost() {
    printline("the connection to the display was lost; ending");
}

void openrealdisplay(const Settings& settings) {
#ifndef __EMSCRIPTEN__
    finishpicturesbeforestopping(); // a stop signal while the display opens ends the process
#endif
    std::string error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (!displayavailable() || !display::open(error, settings.vsync, displaylost))
        failstart("no display to open a window on (" + error +
                      "); set DEMO3D_HEADLESS=1 to run without one",
                  1);
    state().display = true;
#ifndef __EMSCRIPTEN__
    closeonstopsignal(); // ... and from now on it closes the window
#endif
    std::atexit(finish);
}

// A stop signal (Ctrl-C, kill) taken as the window's close, once there is a window to close.
void takestopsignal() {
#ifndef __EMSCRIPTEN__
    State& s = state();
    Window* w = scriptwindow();
    if (!w || !stopsignalaskedclose()) return;
    s.closeRequested = true;
    queuefor(w, WindowEvent::Close);
#endif
}

void closewindows() {
    // Slots stay alive with real cleared, so a program that destroys its window afterwards finds
    // nothing to destroy twice.
    for (Window& w : state().windows)
        if (w.real) {
            display::destroywindow(w.real);
            w.real = nullptr;
        }
}

Profile loadprofile(const Settings& settings) {
    if (settings.profilePath.empty()) return builtinprofile();
    std::string text, error;
    Profile profile;
    // The chain stops at the first step that fails, so error holds that step's message.
    if (!readtextfile(settings.profilePath, text, error) ||
        !parseprofile(text, settings.profilePath, profile, error) ||
        !checkprofile(profile, settings.profilePath, error))
        failstart(error, 2);
    return profile;
}

std::vector<ScriptEvent> loadscript(const Settings& settings) {
    std::vector<ScriptEvent> events;
    if (settings.scriptPath.empty()) return events;
    std::string text, error;
    if (!readtextfile(settings.scriptPath, text, error) ||
        !parsescript(text, settings.scriptPath, events, error))
        failstart(error, 2);
    return events;
}

Window* windowofid(uint32_t id) {
    for (Window& w : state().windows)
        if (w.alive && w.real && display::windowid(w.real) == id) return &w;
    return nullptr;
}

} // namespace

void takedisplayevent(const display::Event& e) {
    // Quit belongs to no window and goes to the first shown one. The result may be null, for
    // instance for a window already destroyed; queuefor then drops the event, but a close request
    // is still recorded.
    Window* w = e.kind == display::Event::Quit ? scriptwindow() : windowofid(e.windowId);
    switch (e.kind) {
    case display::Event::Resized:
        // While a display mode is set the program sees the mode's size, so changes of the real
        // window are not passed on.
        if (w && !w->hasMode) queueresize(*w, e.width, e.height);
        return;
    case display::Event::Minimized:
        if (w) w->minimized = true;
        queuefor(w, WindowEvent::Minimized);
        return;
    case display::Event::Restored:
        if (w) w->minimized = false;
        queuefor(w, WindowEvent::Restored);
        return;
    case display::Event::FocusGained:
    case display::Event::FocusLost:
        if (w) w->focused = e.kind == display::Event::FocusGained;
        queuefor(w, e.kind == display::Event::FocusGained ? WindowEvent::FocusGained
                                                          : WindowEvent::FocusLost);
        return;
    case display::Event::Close:
    case display::Event::Quit:
        state().closeRequested = true;
        queuefor(w, WindowEvent::Close);
        return;
    case display::Event::KeyDown:
        if (e.key <= 0 || e.key > 255) return;
        // Remembers a press that is over before the keyboard is next read. KeyUp leaves the mark
        // in place; keyboardstate clears it.
        state().tappedKeys[e.key] = 0x80;
        // The repeat test keeps a held F12 from saving one file after another.
        if (e.key == dikF12 && !e.repeat) savescreenshot(w ? w : scriptwindow());
        queuefor(w, WindowEvent::KeyDown, e.key);
        return;
    case display::Event::KeyUp:
        queuefor(w, WindowEvent::KeyUp, e.key);
        return;
    default:
        return;
    }
}

void startwith(const char* programName, const Settings& settings, const Profile& profile,
               const std::vector<ScriptEvent>& script) {
    closewindows();
    State& s = state();
    bool display = s.display;
    unsigned generation = s.generation;
    s = State{};
    s.display = display;
    s.generation = generation + 1;
    s.program = programName ? programName : "program";
    s.settings = settings;
    s.profile = profile;
    for (const ScriptEvent& e : script)
        if (e.kind == EventKind::Capture)
            s.captureFrames.insert(e.frame);
        else
            s.script.push_back(e);
    firedue();
}

void start(const char* programName) {
    state().program = programName ? programName : "program";
    programfolder(); // a program that cannot tell its own folder stops before anything else
    Settings settings;
    std::string error;
    if (!readsettings(settings, error)) failstart(error, 2);
    Profile profile = loadprofile(settings);
    std::vector<ScriptEvent> script = loadscript(settings);
    if (!settings.headless) openrealdisplay(settings);
    if (settings.headless) finishpicturesbeforestopping();
    startwith(programName, settings, profile, script);
}

void finish() {
    State& s = state();
    const bool open = s.display;
    s.display = false; // an exit from inside the closing below finds nothing left to close
    closewindows();
    if (open) display::close();
}

const char* programname() {
    return state().program.c_str();
}
const Settings& settings() {
    return state().settings;
}
const Profile& profile() {
    return state().profile;
}

HWND createwindow(const WindowSpec& shape) {
    State& s = state();
    Window w;
    w.alive = true;
    w.shape = shape;
    int frameWidth = shape.border ? 2 * frameSide : 0;
    int frameHeight = shape.border ? 2 * frameSide + captionHeight : 0;
    // Turns the outer size into the client size; a window smaller than its frame gets 0 instead of
    // a negative side.
    setclient(w, std::max(shape.width - frameWidth, 0), std::max(shape.height - frameHeight, 0));
    if (s.display) {
        bool placed = shape.x != INT_MIN || shape.y != INT_MIN;
        int x = placed ? shape.x + (shape.border ? frameSide : 0) : INT_MIN;
        int y = placed ? shape.y + (shape.border ? frameSide + captionHeight : 0) : INT_MIN;
        w.real = display::createwindow(shape.caption, x, y, w.clientWidth, w.clientHeight,
                                       shape.border, shape.resizable);
    }
    // The handle is taken from the stored element, not from the local w, since handleof works by
    // position. Earlier Window pointers may be stale after this line, but handles stay good.
    s.windows.push_back(w);
    return handleof(s.windows.back());
}

void showwindow(HWND handle) {
    Window* w = findwindow(handle);
    if (!w) return;
    // Only the first showing gives focus; showing the window again does not undo a Blur.
    if (!w->shown) w->focused = true;
    w->shown = true;
    if (w->real) display::showwindow(w->real);
    firedue();
}

// The slot is emptied and not erased, since erasing would shift the handles of later windows. The
// handle is not given out again before the next start.
void destroywindow(HWND handle) {
    Window* w = findwindow(handle);
    if (!w) return;
    if (w->real) display::destroywindow(w->real);
    *w = Window{};
}

void setcaption(HWND handle, const std::string& caption) {
    Window* w = findwindow(handle);
    if (!w) return;
    w->shape.caption = caption;
    if (w->real) display::setcaption(w->real, caption);
}

void clientsize(HWND handle, int& width, int& height) {
    Window* w = findwindow(handle);
    width = height = 0;
    // 0 x 0 stands for an unknown or a minimized window; isminimized is built on this.
    if (!w || w->minimized) return;
    width = w->hasMode ? w->modeWidth : w->clientWidth;
    height = w->hasMode ? w->modeHeight : w->clientHeight;
}

POINT clienttoscreen(HWND handle, POINT point) {
    Window* w = findwindow(handle);
    if (!w) return point;
    int x = 0, y = 0;
    if (w->real) {
        display::clientposition(w->real, x, y);
    } else if (!w->hasMode && w->shape.x != INT_MIN) {
        // Without a real window the place is computed: for a bordered window at (100, 50), client
        // point (10, 20) becomes (114, 93).
        x = w->shape.x + (w->shape.border ? frameSide : 0);
        y = w->shape.y + (w->shape.border ? frameSide + captionHeight : 0);
    }
    if (w->hasMode && !state().settings.windowed) x = y = 0;
    return POINT{point.x + x, point.y + y};
}

bool isminimized(HWND handle) {
    int width, height;
    clientsize(handle, width, height);
    // A client area with a zero side counts as minimized too, while an unknown handle does not.
    return findwindow(handle) && (width == 0 || height == 0);
}

bool isforeground(HWND handle) {
    Window* w = findwindow(handle);
    // After a close request the keyboard stays readable, so that a loop that waits for the
    // foreground (a window destroyed by another client never gets it back) reads its Escape.
    if (w && w->shown && state().closeRequested) return true;
    return w && w->shown && w->focused && !isminimized(handle);
}

void setdisplaymode(HWND handle, int width, int height, int /*bits*/) {
    Window* w = findwindow(handle);
    if (!w) return;
    // Recorded before the test for a real window, so a headless program sees its mode's size as
    // well. The client size is left alone and shows again after restoredisplay.
    w->hasMode = true;
    w->modeWidth = width;
    w->modeHeight = height;
    if (!w->real) return;
    if (state().settings.windowed)
        display::setmodewindow(w->real, true, width, height);
    else
        display::setfullscreen(w->real, true);
}

void restoredisplay(HWND handle) {
    Window* w = findwindow(handle);
    if (!w || !w->hasMode) return;
    w->hasMode = false;
    if (!w->real) return;
    if (state().settings.windowed)
        display::setmodewindow(w->real, false, 0, 0);
    else
        display::setfullscreen(w->real, false);
}

void present(HWND handle, const uint32_t* xrgb, int width, int height, int pitchInPixels) {
    State& s = state();
    Window* w = findwindow(handle);
    if (w && w->real) {
        display::present(w->real, xrgb, width, height, pitchInPixels,
                         w->hasMode && !s.settings.windowed);
        pace(*w);
    }
    // From here on the picture counts even headless or with a handle that names no window.
    countframe();
    ++s.pictures;
    capture(xrgb, width, height, pitchInPixels);
    if (s.settings.steppedClock) s.steppedMs += s.settings.stepMs;
    // Has to come before pumpevents: taps fired there are meant for the next picture and would be
    // released at once.
    endtaps();
    s.idleTurns = 0;
    if (s.presentObserver) s.presentObserver(s.pictures);
    pumpevents(); // fires the script events now due, then takes the display's events
}

void setpresentobserver(std::function<void(int picture)> observer) {
    state().presentObserver = std::move(observer);
}

unsigned startgeneration() {
    return state().generation;
}

int picturecount() {
    return state().pictures;
}

void pumpevents() {
    State& s = state();
    firedue();
    if (!s.display) return;
    takestopsignal();
    display::Event e;
    while (display::pollevent(e))
        takedisplayevent(e);
}

bool nextevent(WindowEvent& event) {
    State& s = state();
    if (s.events.empty()) return false;
    event = s.events.front();
    s.events.pop_front();
    Window* w = findwindow(event.window);
    // This is where a size from the display takes effect. It is skipped if a mode was set, or the
    // window destroyed, while the event waited.
    if (event.kind == WindowEvent::Resized && w && !w->hasMode)
        setclient(*w, event.width, event.height);
    return true;
}

void heldkeys(uint8_t keys[256]) {
    State& s = state();
    std::memset(keys, 0, 256);
    if (s.display) {
        // Brings in waiting script and display events first, so the snapshot is current. Reading
        // the keys can therefore queue events.
        pumpevents();
        display::addkeys(keys);
    }
    for (int i = 0; i < 256; ++i)
        keys[i] |= s.scriptKeys[i];
    if (s.closeRequested) keys[dikEscape] |= 0x80;
}

void keyboardstate(uint8_t keys[256]) {
    State& s = state();
    // Goes first because it pumps events, which may mark more tapped keys; those must be merged
    // below before the marks are cleared.
    heldkeys(keys);
    for (int i = 0; i < 256; ++i)
        keys[i] |= s.tappedKeys[i];
    std::memset(s.tappedKeys, 0, sizeof s.tappedKeys);
}

void loopturn() {
    State& s = state();
    ++s.idleTurns;
    if (s.display && s.idleTurns > idleTurnsPerEvent) std::this_thread::sleep_for(idleNap);
    firedue();
    bool scriptLeft = s.nextScript < s.script.size();
    // A paused or minimized program may present nothing more, so picture numbers would never come
    // due. An event for frame 50 then fires on the tenth idle turn even if just 3 pictures were
    // shown, which lets a Restore wake the program.
    if (scriptLeft && s.idleTurns >= idleTurnsPerEvent) {
        if (firenext()) s.idleTurns = 0;
    } else if (!scriptLeft && !s.display && s.idleTurns >= stuckTurns && !s.closeRequested) {
        printline("no picture for " + std::to_string(stuckTurns) +
                  " turns and nothing left in the script: closing the window");
        Window* w = scriptwindow();
        // Also keeps this branch from running again on the following turns.
        s.closeRequested = true;
        queuefor(w, WindowEvent::Close);
    }
}

uint32_t milliseconds() {
    State& s = state();
    // Time moves only with pictures here: with a step of 16 ms the value is 48 after three
    // presents, however long they took.
    if (s.settings.steppedClock) return s.steppedMs;
    auto elapsed = std::chrono::steady_clock::now() - s.startTime;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void messagebox(const std::string& text, const std::string& caption) {
    printline(text);
    State& s = state();
    // A dialog would hold up a scripted run. The path is tested too because a script of capture
    // lines alone leaves s.script empty.
    if (s.display && s.script.empty() && s.settings.scriptPath.empty())
        display::messagebox(text, caption);
}

void setcursorvisible(bool visible) {
    if (state().display) display::showcursor(visible);
}

} // namespace host
