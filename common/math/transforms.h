// Builders of the world, view and projection transforms.
// Row vectors, v' = v·M; angles in radians; matrixmultiply(a, b) applies b first, then a.
#pragma once

#include "platform/direct3d/d3dtypes.h"

#include <cstdint>

// m becomes the identity with _41, _42, _43 = x, y, z.
void settranslation(D3DMATRIX& m, float x, float y, float z);

// settranslation(m, v.x, v.y, v.z).
void settranslationv(D3DMATRIX& m, const D3DVECTOR& v);

// The identity with _41, _42, _43 = x, y, z: a move by (x, y, z).
D3DMATRIX translationmatrix(float x, float y, float z);

// The identity with _11, _22, _33 = s (_44 stays 1).
D3DMATRIX uniformscale(float s);

// Rotation about x: a positive angle turns +z toward +y.
// Sets _22 = c, _23 = −s, _32 = s, _33 = c.
D3DMATRIX rotationx(float angle);

// Rotation about y: a positive angle turns +x toward +z and +z toward −x.
// Sets _11 = c, _13 = s, _31 = −s, _33 = c.
D3DMATRIX rotationy(float angle);

// Rotation about z: a positive angle turns +x toward −y.
// Sets _11 = c, _12 = −s, _21 = s, _22 = c.
D3DMATRIX rotationz(float angle);

// Rotates a vertex about z by rz, then about y by ry, then about x by rx, then moves it by
// position.
D3DMATRIX worldmatrix(const D3DVECTOR& position, float rx, float ry, float rz);

// A look-at view matrix for an eye at from looking toward at, with up as the hint for the
// vertical. When up is (nearly) parallel to the viewing direction, (0, 1, 0) and then (0, 0, 1)
// are tried in its place. Returns 0 on success; −1 when from and at (nearly) coincide or no
// usable up vector is found, and m is then left unchanged.
int32_t setviewmatrix(D3DMATRIX& m, const D3DVECTOR& from, const D3DVECTOR& at,
                      const D3DVECTOR& up);

// Writes a perspective projection into _11, _22, _33, _34 and _43 of m and leaves the other
// eleven elements as they were, so callers pass a zero matrix. fov is the vertical field of
// view; aspect is height / width and scales x. Returns 0 on success; −1 when znear and zfar
// differ by less than 0.01 or sin(fov / 2) lies within 0.01 of 0, and m is then left unchanged.
int32_t setprojectionmatrix(D3DMATRIX& m, float fov, float aspect, float znear, float zfar);

// The projection for a viewport of width x height pixels (aspect height / width), or the zero
// matrix when setprojectionmatrix refuses the values. width must not be 0.
D3DMATRIX viewportprojection(int32_t width, int32_t height, float znear, float zfar, float fov);
