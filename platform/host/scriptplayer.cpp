// The script player: each event fires when its picture is due (or, while no picture comes, after
// a few turns of the program's loop), as keys the program reads and window events it takes.
#include "platform/host/display.h"
#include "platform/host/hoststate.h"

#include <chrono>
#include <thread>

namespace host {
namespace {

// Headless, with nothing left in the script: turns without a picture before the window is closed.
constexpr int stuckTurns = 100000;
constexpr int idleTurnsPerEvent = 10;
// A real window's loop that turns without presenting (minimized, paused, or waiting after its
// one picture) naps this long a turn instead of keeping a core busy, paced or not: the nap only
// follows turns that presented nothing.
constexpr std::chrono::milliseconds idleNap{1};

void applykey(const ScriptEvent& e, Window* w) {
    State& s = state();
    Player& p = s.player;
    if (e.kind == EventKind::Release) {
        p.keys[e.key] = 0;
        std::erase(p.taps, e.key);
        queuefor(w, WindowEvent::KeyUp, e.key);
        return;
    }
    p.keys[e.key] = 0x80;
    if (e.kind == EventKind::Tap) p.taps.push_back(e.key);
    if (e.key == dikF12 && s.display) savescreenshot(w);
    queuefor(w, WindowEvent::KeyDown, e.key);
}

void applywindowevent(const ScriptEvent& e, Window& w) {
    switch (e.kind) {
    case EventKind::Resize:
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
        state().registry.closeRequested = true;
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
    Player& p = state().player;
    if (p.next >= p.script.size()) return false;
    const ScriptEvent& e = p.script[p.next];
    Window* w = scriptwindow();
    if (!iskeyevent(e) && !w) return false;
    ++p.next;
    if (iskeyevent(e))
        applykey(e, w);
    else
        applywindowevent(e, *w);
    return true;
}

} // namespace

void firedue() {
    State& s = state();
    Player& p = s.player;
    while (p.next < p.script.size() && p.script[p.next].frame <= s.frames.pictures + 1 &&
           firenext()) {
    }
}

void endscriptframe() {
    Player& p = state().player;
    Window* w = scriptwindow();
    for (int key : p.taps) {
        p.keys[key] = 0;
        queuefor(w, WindowEvent::KeyUp, key);
    }
    p.taps.clear();
    p.idleTurns = 0;
}

void loopturn() {
    State& s = state();
    Player& p = s.player;
    ++p.idleTurns;
    if (s.display && p.idleTurns > idleTurnsPerEvent) std::this_thread::sleep_for(idleNap);
    firedue();
    bool scriptLeft = p.next < p.script.size();
    if (scriptLeft && p.idleTurns >= idleTurnsPerEvent) {
        if (firenext()) p.idleTurns = 0;
    } else if (!scriptLeft && !s.display && p.idleTurns >= stuckTurns &&
               !s.registry.closeRequested) {
        printline("no picture for " + std::to_string(stuckTurns) +
                  " turns and nothing left in the script: closing the window");
        Window* w = scriptwindow();
        s.registry.closeRequested = true;
        queuefor(w, WindowEvent::Close);
    }
}

} // namespace host
