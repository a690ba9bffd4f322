/*
 * Wraps one perf_event descriptor whose count runs from opening to closing, so a caller measures a
 * stretch of work by subtracting two readings.
 */
#include "bench/instructions.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bench {

InstructionCounter openinstructioncounter() {
    InstructionCounter counter;
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    attr.inherit = 1; // threads started later count too; reading sums them
    // Pid 0 with cpu -1 follows the calling thread on whichever core it runs; the zeroed
    // attr.disabled means counting starts here, without an enabling ioctl.
    const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
    if (fd < 0) {
        counter.failure = std::string("perf_event_open: ") + std::strerror(errno);
        return counter;
    }
    counter.fd = int(fd);
    return counter;
}

void closeinstructioncounter(InstructionCounter& counter) {
    if (counter.fd >= 0) close(counter.fd);
    // Makes a second close harmless and later readings -1.
    counter.fd = -1;
}

int64_t instructions(const InstructionCounter& counter) {
    if (counter.fd < 0) return -1;
    uint64_t value = 0;
    // With read_format zero, a read yields exactly one 64-bit total.
    if (read(counter.fd, &value, sizeof value) != ssize_t(sizeof value)) return -1;
    return int64_t(value);
}

} // namespace bench
