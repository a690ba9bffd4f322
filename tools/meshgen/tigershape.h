// Our tiger: a low-poly big cat made of closed parametric parts (a deep body low on thick legs
// with broad paws, neck, round head with cheeks, muzzle, chin, ears, eyes and nose, a tail that
// hangs and curls up) merged into one triangle list, and its text X file.
#pragma once

#include "platform/direct3d/d3dtypes.h"

#include <cstdint>
#include <string>
#include <vector>

// One triangle list. Triangles run clockwise as seen from outside (Direct3D's front faces); each
// part is closed and shares no vertex with another part. Normals point outward; tu runs along
// each part's length (so the stripes of tiger.bmp ring the body, legs and tail), tv from the spine
// (0) down to the belly (1).
struct TigerMesh {
    std::vector<D3DVERTEX> vertices;
    std::vector<uint16_t> indices;
};

// The tiger facing +x, about 2 long, feet at y = -0.75, top near y = 0.75, centred on x and z.
TigerMesh buildtiger();

// The mesh as a text X file ("xof 0303txt 0032") with one Frame, the Mesh, its normals, texture
// coordinates and a material naming tiger.bmp.
std::string tigerxfile(const TigerMesh& mesh);
