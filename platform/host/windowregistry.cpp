// The window registry and the event queue: windows by handle, their sizes and modes, and the
// events the forms runtime takes from the queue.
#include "platform/host/display.h"
#include "platform/host/hoststate.h"
#include "platform/host/stopsignals.h"

#include <algorithm>
#include <climits>

namespace host {
namespace {

// At most this many events wait in the queue; full-screen programs never take them.
constexpr size_t queueLimit = 1024;

// The handle is the window's position in the registry plus one, so the first window is 1 and null
// names none. w must be the registry's own element: the position of a copy would mean nothing.
HWND handleof(const Window& w) {
    auto index = static_cast<uintptr_t>(&w - state().registry.windows.data()) + 1;
    return reinterpret_cast<HWND>(index);
}

void queue(const WindowEvent& event) {
    Registry& r = state().registry;
    // A full queue drops its oldest event, so the latest input still gets in.
    if (r.events.size() >= queueLimit) r.events.pop_front();
    r.events.push_back(event);
}

Window* windowofid(uint32_t id) {
    for (Window& w : state().registry.windows)
        if (w.alive && w.real && display::windowid(w.real) == id) return &w;
    return nullptr;
}

// A stop signal (Ctrl-C, kill) taken as the window's close, once there is a window to close.
void takestopsignal() {
#ifndef __EMSCRIPTEN__
    Window* w = scriptwindow();
    // The order matters: stopsignalaskedclose clears the request as it reports it, so it is asked
    // only when a shown window can take the close. Until then the request waits for a later pump.
    if (!w || !stopsignalaskedclose()) return;
    state().registry.closeRequested = true;
    queuefor(w, WindowEvent::Close);
#endif
}

} // namespace

// The pointer leads into the registry's vector, so it must not be kept across createwindow, whose
// push_back may move the windows.
Window* findwindow(HWND handle) {
    auto index = reinterpret_cast<uintptr_t>(handle);
    Registry& r = state().registry;
    if (index == 0 || index > r.windows.size() || !r.windows[index - 1].alive) return nullptr;
    return &r.windows[index - 1];
}

// The first shown window in order of creation stands in where an event names no window, as with
// Quit or a stop signal.
Window* scriptwindow() {
    for (Window& w : state().registry.windows)
        if (w.alive && w.shown) return &w;
    return nullptr;
}

// A null window is ignored, so callers can pass a lookup's result unchecked.
void queuefor(Window* w, WindowEvent::Kind kind, int key) {
    if (!w) return;
    WindowEvent event{kind, handleof(*w)};
    event.width = w->clientWidth;
    event.height = w->clientHeight;
    event.key = key;
    queue(event);
}

void queueresize(Window& w, int width, int height) {
    Registry& r = state().registry;
    WindowEvent event{WindowEvent::Resized, handleof(w)};
    event.width = width;
    event.height = height;
    // Only the newest event is compared, so resizes keep their order among other events. 640x480
    // then 650x490 in a row leave just 650x490; with a key press between them both stay.
    if (!r.events.empty() && r.events.back().kind == WindowEvent::Resized &&
        r.events.back().window == event.window)
        r.events.back() = event;
    else
        queue(event);
}

void setclient(Window& w, int width, int height) {
    w.clientWidth = width;
    w.clientHeight = height;
}

// Only the real windows go; the registry entries stay. Clearing the pointer keeps a second call
// from destroying the same window twice.
void closewindows() {
    for (Window& w : state().registry.windows)
        if (w.real) {
            display::destroywindow(w.real);
            w.real = nullptr;
        }
}

HWND createwindow(const WindowSpec& shape) {
    State& s = state();
    Window w;
    w.alive = true;
    w.shape = shape;
    // The shape gives the outer size: the client area loses a frame side at each edge and the
    // caption's height, but never goes below zero.
    int frameWidth = shape.border ? 2 * frameSide : 0;
    int frameHeight = shape.border ? 2 * frameSide + captionHeight : 0;
    setclient(w, std::max(shape.width - frameWidth, 0), std::max(shape.height - frameHeight, 0));
    if (s.display) {
        // INT_MIN for both coordinates means no position was asked for and is passed on as it is.
        // Otherwise the outer corner is moved inwards by the frame to give the client area's
        // corner.
        bool placed = shape.x != INT_MIN || shape.y != INT_MIN;
        int x = placed ? shape.x + (shape.border ? frameSide : 0) : INT_MIN;
        int y = placed ? shape.y + (shape.border ? frameSide + captionHeight : 0) : INT_MIN;
        w.real = display::createwindow(shape.caption, x, y, w.clientWidth, w.clientHeight,
                                       shape.border, shape.resizable);
    }
    s.registry.windows.push_back(w);
    // The handle comes from the stored element, since the local w has no position in the registry.
    return handleof(s.registry.windows.back());
}

void showwindow(HWND handle) {
    Window* w = findwindow(handle);
    if (!w) return;
    // Only the first showing gives focus; showing the window again must not undo a FocusLost.
    if (!w->shown) w->focused = true;
    w->shown = true;
    if (w->real) display::showwindow(w->real);
    firedue(); // window events of the script waited for a shown window
}

// The entry is blanked rather than erased: erasing would shift the later windows and make their
// handles name the wrong ones.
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

// While a display mode is set the program sees the mode's size, whatever the window's own. An
// unknown or minimized window gives 0 by 0, which isminimized builds on.
void clientsize(HWND handle, int& width, int& height) {
    Window* w = findwindow(handle);
    width = height = 0;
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
        x = w->shape.x + (w->shape.border ? frameSide : 0);
        y = w->shape.y + (w->shape.border ? frameSide + captionHeight : 0);
    }
    // A full-screen mode covers the screen from its origin, so the window's own position must not
    // count.
    if (w->hasMode && !state().settings.windowed) x = y = 0;
    return POINT{point.x + x, point.y + y};
}

bool isminimized(HWND handle) {
    int width, height;
    clientsize(handle, width, height);
    // An unknown handle also measures 0 by 0, hence the separate lookup; a live window with an
    // empty client area does count as minimized.
    return findwindow(handle) && (width == 0 || height == 0);
}

bool isforeground(HWND handle) {
    Window* w = findwindow(handle);
    // After a close request the keyboard stays readable, so that a loop that waits for the
    // foreground (a window destroyed by another client never gets it back) reads its Escape.
    if (w && w->shown && state().registry.closeRequested) return true;
    return w && w->shown && w->focused && !isminimized(handle);
}

void setdisplaymode(HWND handle, int width, int height, int /*bits*/) {
    Window* w = findwindow(handle);
    if (!w) return;
    // The mode is recorded before the test for a real window, so clientsize reports it in a
    // headless run too. The client size is left alone for restoredisplay to fall back on.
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

void takedisplayevent(const display::Event& e) {
    Registry& r = state().registry;
    // w may be null from here on: queuefor accepts that, but each direct use needs its own test.
    Window* w = e.kind == display::Event::Quit ? scriptwindow() : windowofid(e.windowId);
    switch (e.kind) {
    case display::Event::Resized:
        // The new size is only queued here; nextevent applies it. During a display mode it is
        // dropped, as the program goes by the mode's size.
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
        r.closeRequested = true;
        queuefor(w, WindowEvent::Close);
        return;
    case display::Event::KeyDown:
        // The key indexes tappedKeys below, so only 1 to 255 may pass.
        if (e.key <= 0 || e.key > 255) return;
        r.tappedKeys[e.key] = 0x80;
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

void pumpevents() {
    // Due script events come before the display test, so a headless run gets them as well.
    firedue();
    if (!state().display) return;
    takestopsignal();
    display::Event e;
    while (display::pollevent(e))
        takedisplayevent(e);
}

bool nextevent(WindowEvent& event) {
    Registry& r = state().registry;
    if (r.events.empty()) return false;
    event = r.events.front();
    r.events.pop_front();
    // The window is looked up afresh because it may have been destroyed while the event waited.
    // Applying the size here makes clientsize change just as the program takes the event, and a
    // mode set in the meantime leaves the client size untouched.
    Window* w = findwindow(event.window);
    if (event.kind == WindowEvent::Resized && w && !w->hasMode)
        setclient(*w, event.width, event.height);
    return true;
}

} // namespace host
