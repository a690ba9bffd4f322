// Counting the process's heap allocations through operator new, for tests that steady-state
// drawing allocates nothing.
#pragma once

#include <cstdint>

// The calls of the (non-aligned) operator new so far, on every thread.
int64_t allocationcount();
