// How long the calling thread spends inside banded jobs (jobs cut into more than one band, which
// the device's pool spreads over its threads), measured at link time from outside the device:
// the benchmark's link wraps the pool's run and the row-band runner (see peer_gl.cmake), and the
// wrappers add up the wall time of each outermost call made on the thread marked here.
#pragma once

#include <cstdint>

namespace bench {

// Marks the calling thread as the one whose banded time is counted.
void markcallingthread();

// The marked thread's wall milliseconds inside banded jobs so far, how many jobs it ran, and the
// sum over those jobs of the threads that ran at least one of a job's bands (the pool may use
// fewer threads than it has when the machine is busy).
double bandedms();
int64_t bandedjobs();
int64_t bandedthreads();

// Whether the link wrapped both runners (false: the banded time cannot be measured).
bool bandclockwired();

} // namespace bench
