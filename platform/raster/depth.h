// Depth stage: conversion of z to stored depth values, and the compare/write step over a span.
#pragma once

#include "platform/raster/raster.h"

#include <cstdint>

namespace raster {

// 2^bits - 1 for bits in 1..32 (bits outside that range count as 16 or 32).
double depthscale(int bits);

// True when the buffer holds one uint16 per pixel (bits <= 16), else one uint32.
inline bool depthis16(int bits) {
    return bits <= 16;
}

// z clamped to 0..1 (NaN as 0) and scaled to a stored-depth value plus one half, for truncation.
inline double depthrounding(double z, double scale) {
    z = z > 0.0 ? z : 0.0;
    z = z < 1.0 ? z : 1.0;
    return z * scale + 0.5;
}

// The stored-depth value of z for a buffer whose 2^bits - 1 is scale (z clamped to 0..1).
inline uint32_t depthfromz(double z, double scale) {
    return uint32_t(int64_t(depthrounding(z, scale)));
}

// As depthfromz, for a scale below 2^31 (buffers of up to 31 bits): the int32 conversion lets
// span loops of it vectorise.
inline uint32_t depthfromz31(double z, double scale) {
    return uint32_t(int32_t(depthrounding(z, scale)));
}

// Compares the n fragment depths z[] with the stored depths starting at row (the address of the
// first pixel) and sets live[i] to 1 where the test passes, 0 where it fails; with write, stores
// the passing depths. Returns the number of passing fragments.
int depthtestspan(SpanCode spans, uint8_t* row, bool is16, Compare func, bool write,
                  const uint32_t* z, uint8_t* live, int n);

} // namespace raster
