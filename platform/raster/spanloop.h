// The hottest span loops are built twice, for AVX2 and for the SSE2 baseline every x86-64 has;
// the loader picks one for the CPU once, at start-up. The build keeps multiplies and adds apart
// (-ffp-contract=off), so both give the same bits.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define RASTER_SPAN_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define RASTER_SPAN_LOOP
#endif

// A helper of such a loop, inlined into each build of it.
#define RASTER_SPAN_STEP [[gnu::always_inline]] inline
