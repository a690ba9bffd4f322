// The hottest span loops are built twice, for AVX2 and for the SSE2 baseline every x86-64 has,
// and each call runs the build its draw's state names (State::spans, by default the best the CPU
// has). The build keeps multiplies and adds apart (-ffp-contract=off), so both give the same
// bits.
#pragma once

#include "platform/raster/raster.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define RASTER_AVX2_BUILD 1
#define RASTER_AVX2 __attribute__((target("avx2")))
#else
#define RASTER_AVX2_BUILD 0
#define RASTER_AVX2
#endif

// A span loop's body: inlined into each build of it.
#define RASTER_SPAN_BODY [[gnu::always_inline]] inline
// A helper of such a loop, inlined into each build of it.
#define RASTER_SPAN_STEP [[gnu::always_inline]] inline

#define RASTER_UNWRAP(...) __VA_ARGS__

// Defines function NAME(SpanCode spans, PARAMS) as a call of the body NAME##body(ARGS) in the
// build spans names.
#if RASTER_AVX2_BUILD
#define RASTER_SPAN_BUILDS(type, name, params, args)                                               \
    namespace {                                                                                    \
    RASTER_AVX2 type name##avx2 params {                                                           \
        return name##body args;                                                                    \
    }                                                                                              \
    type name##baseline params {                                                                   \
        return name##body args;                                                                    \
    }                                                                                              \
    }                                                                                              \
    type name(SpanCode spans, RASTER_UNWRAP params) {                                              \
        return spans == SpanCode::Avx2 ? name##avx2 args : name##baseline args;                    \
    }
#else
#define RASTER_SPAN_BUILDS(type, name, params, args)                                               \
    type name(SpanCode, RASTER_UNWRAP params) {                                                    \
        return name##body args;                                                                    \
    }
#endif
