// The host's own state, its pictures on screen, and its lines and message boxes.
#include "platform/host/host.h"

#include "platform/host/display.h"
#include "platform/host/hoststate.h"

#include <cstdio>

namespace host {

// Never destroyed: a program's own static objects release their DirectX objects at exit, after
// any function-local static, and those releases still reach the windows here.
State& state() {
    static State& s = *new State;
    return s;
}

unsigned startgeneration() {
    return state().generation;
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

void present(HWND window, const Picture& picture) {
    Window* w = findwindow(window);
    if (w && w->real)
        display::present(w->real, picture.xrgb, picture.width, picture.height,
                         picture.pitchInPixels, w->hasMode && !state().settings.windowed);
}

void printline(const std::string& text) {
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

void messagebox(const std::string& text, const std::string& caption) {
    printline(text);
    State& s = state();
    if (s.display && s.player.script.empty() && s.settings.scriptPath.empty())
        display::messagebox(text, caption);
}

void setcursorvisible(bool visible) {
    if (state().display) display::showcursor(visible);
}

} // namespace host
