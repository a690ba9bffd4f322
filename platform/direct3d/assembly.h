// Primitive assembly: which vertices make each triangle, line or point of a primitive type.
#pragma once

#include "platform/direct3d/d3d.h"

namespace d3d {

// The vertex number of the k-th element: indices[k], or k itself for a non-indexed draw.
struct IndexSource {
    const WORD* indices = nullptr;
    DWORD operator()(DWORD k) const { return indices ? DWORD(indices[k]) : k; }
};

inline bool istriangletype(D3DPRIMITIVETYPE t) {
    return t == D3DPT_TRIANGLELIST || t == D3DPT_TRIANGLESTRIP || t == D3DPT_TRIANGLEFAN;
}
inline bool islinetype(D3DPRIMITIVETYPE t) {
    return t == D3DPT_LINELIST || t == D3DPT_LINESTRIP;
}
inline bool isknownprimitive(D3DPRIMITIVETYPE t) {
    return istriangletype(t) || islinetype(t) || t == D3DPT_POINTLIST;
}

// Calls fn(a, b, c) with the vertex numbers of each triangle of count elements. Odd triangles
// of a strip have their first two vertices swapped, so every triangle of a strip keeps the
// winding of the first; a fan's triangles are (0, k+1, k+2).
template <class Fn>
void eachtriangle(D3DPRIMITIVETYPE type, DWORD count, const IndexSource& at, Fn&& fn) {
    if (type == D3DPT_TRIANGLELIST) {
        for (DWORD k = 0; k + 2 < count; k += 3)
            fn(at(k), at(k + 1), at(k + 2));
    } else if (type == D3DPT_TRIANGLESTRIP) {
        for (DWORD k = 0; k + 2 < count; ++k) {
            if (k % 2 == 0)
                fn(at(k), at(k + 1), at(k + 2));
            else
                fn(at(k + 1), at(k), at(k + 2));
        }
    } else if (type == D3DPT_TRIANGLEFAN) {
        for (DWORD k = 0; k + 2 < count; ++k)
            fn(at(0), at(k + 1), at(k + 2));
    }
}

// Calls fn(a, b) for each line of a line list or strip.
template <class Fn>
void eachline(D3DPRIMITIVETYPE type, DWORD count, const IndexSource& at, Fn&& fn) {
    const DWORD step = type == D3DPT_LINELIST ? 2 : 1;
    for (DWORD k = 0; k + 1 < count; k += step)
        fn(at(k), at(k + 1));
}

} // namespace d3d
