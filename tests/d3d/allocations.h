// Counting the process's heap allocations through operator new, for tests that steady-state
// drawing allocates nothing.
#pragma once

#include <cstdint>

// The calls of operator new (aligned or not) so far, on every thread; -1 where the count is not
// kept (a sanitizer's run-time brings an operator new of its own).
int64_t allocationcount();
