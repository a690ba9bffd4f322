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

// Compares the n fragment depths z[] with the stored depths starting at row (the address of the
// first pixel) and sets live[i] to 1 where the test passes, 0 where it fails; with write, stores
// the passing depths. Returns the number of passing fragments.
int depthtestspan(uint8_t* row, bool is16, Compare func, bool write, const uint32_t* z,
                  uint8_t* live, int n);

} // namespace raster
