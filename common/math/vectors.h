// Vector arithmetic and the builders of the vector and vertex records.
// Coordinates are Direct3D's: x to the right, y up, z into the screen.
#pragma once

#include "platform/direct3d/d3dtypes.h"

#include <span>

// The vector (x, y, z).
D3DVECTOR makevector(float x, float y, float z);

// An untransformed, unlit vertex with the eight values in field order.
D3DVERTEX makevertex(float x, float y, float z, float nx, float ny, float nz, float tu, float tv);

// An untransformed, unlit vertex at position with the given normal (taken as it is, not
// normalised) and texture coordinates.
D3DVERTEX makevertexfromvectors(const D3DVECTOR& position, const D3DVECTOR& normal, float tu,
                                float tv);

// A vertex with its own colours. Callers pass an RGB colour value converted to a float; each is
// rounded back to the nearest 32-bit integer, halves to even, so every value up to 0xFFFFFF
// survives exactly. A negative value keeps its 32-bit two's-complement pattern.
// dwReserved is always 0.
D3DLVERTEX makelvertex(float x, float y, float z, float color, float specular, float tu, float tv);

// The length of v: the square root of x² + y² + z² (0 for the zero vector).
float magnitude(const D3DVECTOR& v);

// a.x·b.x + a.y·b.y + a.z·b.z.
float dotproduct(const D3DVECTOR& a, const D3DVECTOR& b);

// a × b; in Direct3D's left-handed frame crossproduct(+x, +y) is +z.
D3DVECTOR crossproduct(const D3DVECTOR& a, const D3DVECTOR& b);

// Componentwise: a's component where it is less than b's, else b's.
D3DVECTOR vectormin(const D3DVECTOR& a, const D3DVECTOR& b);

// Componentwise: a's component where it is greater than b's, else b's.
D3DVECTOR vectormax(const D3DVECTOR& a, const D3DVECTOR& b);

// x if x ≥ 0, else −x.
float absvalue(float x);

// Fills min and max with the componentwise smallest and largest of points.
// With no points at all, min and max are left as they were.
void boundingbox(std::span<const D3DVECTOR> points, D3DVECTOR& min, D3DVECTOR& max);
