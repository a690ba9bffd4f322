// The windowed programs' life cycle: rebuild on resize, the frame loop, the end.
#include "common/setup/windowedlife.h"

namespace setup {
namespace {

constexpr int minimized = 1;

} // namespace

void resizewindowed(const forms::Form& window, bool& displayReady, void (*shutdown)(),
                    void (*initall)()) {
    displayReady = false;
    shutdown();
    if (window.WindowState == minimized) return;
    displayReady = true;
    initall();
}

void windowedloop(const bool& displayReady, Keyboard* keyboard, FrameClock* clock,
                  void (*frame)()) {
    // A loop entered by a set-up starts its timing afresh.
    if (clock) frameidle(*clock);
    for (;;) {
        forms::doevents();
        // Minimized, or the keyboard belonging to another window: nothing is drawn or moved,
        // and the first frame after counts 0.
        if (!displayReady || (keyboard && !keyboardready(*keyboard))) {
            if (clock) frameidle(*clock);
            continue;
        }
        frame();
    }
}

void endwindowed(bool& displayReady, void (*release)()) {
    displayReady = false;
    release();
    forms::endprogram(0);
}

} // namespace setup
