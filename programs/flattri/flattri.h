// flattri: the smallest program. It takes the display full-screen, draws one frame with a
// colour-shaded triangle and a line given in screen coordinates, and waits for Escape.
#pragma once

namespace flattri {

// Start-up, the one frame, the wait for Escape and shutdown: the whole run of the program. Its
// objects live only for the call, so it can run more than once in one process.
void Main();

} // namespace flattri
