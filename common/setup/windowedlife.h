// The life cycle the windowed programs share. Everything is built from the window's resize
// event, for the client size of the moment, and released before each rebuild; a minimized
// window (or a client of 0 pixels) holds nothing. The frame loop lets the window messages run
// and draws only while a complete set of objects exists and, where the program reads a
// DirectInput keyboard, while that keyboard can be had. Each program keeps its own state and
// routines; these routines only run them in the shared order.
#pragma once

#include "common/setup/frameclock.h"
#include "common/setup/keyboard.h"
#include "platform/forms/forms.h"

namespace setup {

// The window's Resize: displayReady false and shutdown(); unless the window is minimized,
// displayReady true and initall(), which builds everything for the current client size and
// enters the frame loop. A resize arriving inside initall restarts this handler (the forms
// runtime), so rebuilds never nest.
void resizewindowed(const forms::Form& window, bool& displayReady, void (*shutdown)(),
                    void (*initall)());

// The frame loop, forever: lets the window messages run (where resizes rebuild everything and
// the set-up takes the place of this loop); then, while displayReady is true and keyboard (when
// not null) is ready, runs frame(). A turn without a frame only lets messages run and marks
// clock (when not null) idle, as does the loop's start, so the next frame counts 0 ms. Leaves
// only by an error or the end of the program.
[[noreturn]] void windowedloop(const bool& displayReady, Keyboard* keyboard, FrameClock* clock,
                               void (*frame)());

// The end of the run (its end key or the close box): displayReady false, release(), and the
// program ends with status 0.
[[noreturn]] void endwindowed(bool& displayReady, void (*release)());

} // namespace setup
