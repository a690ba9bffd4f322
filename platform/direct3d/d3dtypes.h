// The plain Direct3D records that geometry lives in and that the drawing calls take as they are.
// Layouts are those of the 32-bit DirectX 6 records; sizes and offsets are checked below.
#pragma once

#include "platform/win32/types.h"

#include <cstddef>

struct D3DVECTOR {
    D3DVALUE x, y, z;
};

// Row-major; element _rc is row r, column c. Points are row vectors: v' = v * M.
struct D3DMATRIX {
    D3DVALUE _11, _12, _13, _14;
    D3DVALUE _21, _22, _23, _24;
    D3DVALUE _31, _32, _33, _34;
    D3DVALUE _41, _42, _43, _44;
};

// Untransformed, unlit vertex (D3DFVF_VERTEX).
struct D3DVERTEX {
    D3DVALUE x, y, z;
    D3DVALUE nx, ny, nz;
    D3DVALUE tu, tv;
};

// Untransformed vertex with its own colour (D3DFVF_LVERTEX).
struct D3DLVERTEX {
    D3DVALUE x, y, z;
    DWORD dwReserved;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
};

// Screen-space vertex (D3DFVF_TLVERTEX): pixels, depth 0..1, reciprocal of w.
struct D3DTLVERTEX {
    D3DVALUE sx, sy, sz;
    D3DVALUE rhw;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
};

struct D3DCOLORVALUE {
    D3DVALUE r, g, b, a;
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_RESERVED1 = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_VERTEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1; // 274
constexpr DWORD D3DFVF_LVERTEX =
    D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1; // 482
constexpr DWORD D3DFVF_TLVERTEX =
    D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1; // 452

static_assert(sizeof(D3DVECTOR) == 12);
static_assert(sizeof(D3DMATRIX) == 64 && offsetof(D3DMATRIX, _23) == 24 &&
              offsetof(D3DMATRIX, _41) == 48);
static_assert(sizeof(D3DVERTEX) == 32 && offsetof(D3DVERTEX, nx) == 12 &&
              offsetof(D3DVERTEX, tu) == 24);
static_assert(sizeof(D3DLVERTEX) == 32 && offsetof(D3DLVERTEX, dwReserved) == 12 &&
              offsetof(D3DLVERTEX, color) == 16 && offsetof(D3DLVERTEX, specular) == 20 &&
              offsetof(D3DLVERTEX, tu) == 24);
static_assert(sizeof(D3DTLVERTEX) == 32 && offsetof(D3DTLVERTEX, rhw) == 12 &&
              offsetof(D3DTLVERTEX, color) == 16 && offsetof(D3DTLVERTEX, tu) == 24);
static_assert(D3DFVF_VERTEX == 274 && D3DFVF_LVERTEX == 482 && D3DFVF_TLVERTEX == 452);
