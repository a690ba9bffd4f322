// Start-up and the end: the settings, the machine profile and the script read and checked, the
// real display opened (unless headless), and all of it let go at the end.
#include "platform/host/display.h"
#include "platform/host/hoststate.h"
#include "platform/host/stopsignals.h"
#include "platform/readers/textlines.h"
#include "platform/win32/process.h"

#include <cstdlib>

namespace host {
namespace {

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

Profile loadprofile(const Settings& settings) {
    if (settings.profilePath.empty()) return builtinprofile();
    std::string text, error;
    Profile profile;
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

} // namespace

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
            s.frames.captureFrames.insert(e.frame);
        else
            s.player.script.push_back(e);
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

} // namespace host
