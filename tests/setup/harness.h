// A headless host over a machine described in profile text, and the window a program shows.
#pragma once

#include "common/setup/dxobjects.h"
#include "common/setup/keyboard.h"
#include "platform/forms/forms.h"
#include "platform/host/host.h"
#include "platform/win32/refcounted.h"
#include "tests/setup/programs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace setuptest {

// The records a profile needs besides the one under test.
inline const std::string primaryDriver = "driver name=\"display\" description=\"Primary\"\n";
inline const std::string softwareDevice =
    "device name=\"Soft\" description=\"software\" guid={00000001-0000-0000-0000-000000000001} "
    "hardware=0 renderdepths=16,24,32\n";
inline const std::string hardwareDevice =
    "device name=\"Hard\" description=\"hardware\" guid={00000001-0000-0000-0000-000000000002} "
    "hardware=1 renderdepths=16,32 rastercaps=0x40031\n";
inline const std::string someModes = "mode 640 480 16\nmode 800 600 16\nmode 1024 768 16\n";
inline const std::string plainZ = "zformat flags=0x400 bits=16 zmask=0xffff\n";
inline const std::string systemKeyboard =
    "keyboard name=\"Keyboard\" guid={6F1D2B61-D5A0-11CF-BFC7-444553540000}\n";

// Starts the headless host on the machine of profileText with the script's events; the test
// fails at once on text that does not parse.
inline void startmachine(const std::string& profileText, const std::string& scriptText = "") {
    host::Profile profile;
    std::string error;
    ASSERT_TRUE(host::parseprofile(profileText, "test.profile", profile, error)) << error;
    std::vector<host::ScriptEvent> events;
    ASSERT_TRUE(host::parsescript(scriptText, "test.script", events, error)) << error;
    host::Settings settings;
    settings.headless = true;
    host::startwith("test_setup", settings, profile, events);
}

inline void startbuiltin(const std::string& scriptText = "") {
    startmachine(host::builtinprofiletext(), scriptText);
}

// A borderless window at 0,0 of width x height pixels, shown.
inline void showwindow(forms::Form& window, int width = 320, int height = 240) {
    window.BorderStyle = 0;
    window.StartUpPosition = 0;
    window.Left = window.Top = 0;
    window.Width = width * forms::twipsPerPixel;
    window.Height = height * forms::twipsPerPixel;
    forms::show(window);
}

// The releases a set-up's own code makes, by the name of the slot each object sat in: slots
// are named first, then the watch records until it goes. dd and dd4 are one object, "directdraw".
class ReleaseOrder {
  public:
    ReleaseOrder(const setup::DxObjects& dx, const setup::Keyboard* keyboard) {
        name(dx.dd, "directdraw");
        name(dx.dd4, "directdraw");
        name(dx.d3d, "d3d");
        name(dx.device, "device");
        name(dx.viewport, "viewport");
        name(dx.primary, "primary");
        name(dx.backBuffer, "backBuffer");
        name(dx.zBuffer, "zBuffer");
        name(dx.clipper, "clipper");
        if (keyboard) {
            name(keyboard->dinput, "dinput");
            name(keyboard->dinputDevice, "dinputDevice");
        }
        releases().clear();
        releaseWatch = [](const void* object, ULONG) {
            const auto found = names().find(object);
            releases().push_back(found != names().end() ? found->second : "another object");
        };
    }
    ~ReleaseOrder() {
        releaseWatch = nullptr;
        names().clear();
    }
    ReleaseOrder(const ReleaseOrder&) = delete;
    ReleaseOrder& operator=(const ReleaseOrder&) = delete;

    // The names in the order released so far.
    static const std::vector<std::string>& order() { return releases(); }

  private:
    template <class T> static void name(const ComPtr<T>& slot, const std::string& slotName) {
        if (slot) names()[dynamic_cast<const void*>(slot.get())] = slotName;
    }
    static std::map<const void*, std::string>& names() {
        static std::map<const void*, std::string> table;
        return table;
    }
    static std::vector<std::string>& releases() {
        static std::vector<std::string> list;
        return list;
    }
};

} // namespace setuptest
