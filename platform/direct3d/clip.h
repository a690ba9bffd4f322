// Clipping in homogeneous clip space against near (z >= 0), far (z <= w), the guard-banded
// window on x/w and y/w, and w > 0. Attributes are interpolated linearly in clip space.
#pragma once

#include "platform/direct3d/pipeline.h"

#include <vector>

namespace d3d {

constexpr int kClipPlanes = 7;

// One bit per plane the vertex lies outside of (0: inside the whole volume).
uint8_t outsidebits(const ClipVertex& v, const ClipVolume& volume);

// Clips the convex polygon in polygon (Sutherland–Hodgman) against the planes set in planes;
// spare is a work buffer. The result replaces polygon (fewer than 3 vertices: nothing left).
void clippolygon(std::vector<ClipVertex>& polygon, std::vector<ClipVertex>& spare, uint8_t planes,
                 const ClipVolume& volume);

// Clips the segment a-b against the planes set in planes; false when nothing is left.
bool clipsegment(ClipVertex& a, ClipVertex& b, uint8_t planes, const ClipVolume& volume);

} // namespace d3d
