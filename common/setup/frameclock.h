// The frame loops' clock: the milliseconds from one frame to the next, where the first
// frame of a loop and the first frame after an idle stretch (minimized, keyboard not ready)
// count 0, so that neither the timer's whole count nor the length of a pause turns into one
// jump of the motion.
#pragma once

#include "platform/win32/types.h"

namespace setup {

struct FrameClock {
    DWORD previous = 0;   // the timer reading of the last frame
    bool running = false; // a frame was timed and no idle turn came since
};

// The milliseconds from the last frame's reading to now (the exact difference, modulo 2^32, so
// the timer wrapping round is harmless); 0 when the clock is not running. Now becomes the last
// reading and the clock runs.
inline DWORD frameelapsed(FrameClock& clock, DWORD now) {
    const DWORD elapsed = clock.running ? now - clock.previous : 0;
    clock.previous = now;
    clock.running = true;
    return elapsed;
}

// A turn of the loop without a frame, or a loop starting afresh: the next frame counts 0.
inline void frameidle(FrameClock& clock) {
    clock.running = false;
}

} // namespace setup
