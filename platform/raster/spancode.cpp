/*
 * Detects whether the CPU has AVX2 and holds the process-wide choice of span loop build.
 */
#include "platform/raster/spanloop.h"

namespace raster {

SpanCode bestspancode() {
#if RASTER_AVX2_BUILD
    __builtin_cpu_init(); // this may run among the static constructors
    return __builtin_cpu_supports("avx2") ? SpanCode::Avx2 : SpanCode::Baseline;
#else
    return SpanCode::Baseline;
#endif
}

namespace detail {
std::atomic<SpanCode> chosenspancode{bestspancode()};
}

void usespancode(SpanCode code) {
    // A request for Avx2 goes through detection again, so a CPU without it gets Baseline.
    detail::chosenspancode.store(code == SpanCode::Avx2 ? bestspancode() : SpanCode::Baseline,
                                 std::memory_order_relaxed);
}

} // namespace raster
