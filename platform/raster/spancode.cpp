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

SpanCode usablespancode(SpanCode wanted) {
    static const SpanCode best = bestspancode();
    return wanted == SpanCode::Avx2 ? best : SpanCode::Baseline;
}

} // namespace raster
