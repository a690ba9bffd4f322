// Counting the instructions the process retires in user space, on the calling thread and every
// thread it starts afterwards (the device's band workers), through the kernel's performance
// counters. Many machines refuse them (virtual machines without a counter, a strict
// perf_event_paranoid, a container's seccomp filter): the counter is then not available.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct InstructionCounter {
    int fd = -1;
    std::string failure; // why it is not available ("" when it is)
};

// Opens and starts a counter; fd stays -1 (with failure set) when the machine refuses.
InstructionCounter openinstructioncounter();
void closeinstructioncounter(InstructionCounter&);

// The instructions counted so far; -1 when the counter is not available.
int64_t instructions(const InstructionCounter&);

} // namespace bench
