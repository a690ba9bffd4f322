// Vertex colours: ambient-only lighting of untransformed vertices, and colours as stored.
#pragma once

#include "platform/direct3d/pipeline.h"

namespace d3d {

struct Colour {
    float r, g, b, a;
};

// 0xAARRGGBB as four 0..1 channels.
Colour colourofargb(D3DCOLOR argb);

// The colour every lit vertex gets (no light objects exist, so it does not depend on the
// vertex): material ambient * ambient level + material emissive, clamped to 0..1, alpha the
// material's diffuse alpha. Without a material the material is white; with lighting off the
// colour is white.
Colour litcolour(const Lighting& lighting);

} // namespace d3d
