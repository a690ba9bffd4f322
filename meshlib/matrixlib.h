// The mesh library libMatrix.so: an X file reader and a matrix product, exported with C linkage.
// Programs load it at run time from their own folder (see common/scene/meshlibrary.h).
#pragma once

#include "platform/direct3d/d3dtypes.h"

#include <cstdint>

#define MATRIXLIB_EXPORT extern "C" __attribute__((visibility("default")))

// Reads the X file at path (text, binary or MSZIP-compressed; every mesh in it, frame transforms
// applied, merged into one triangle list).
// On success: *vertexBlock points at *vertexCount D3DVERTEX records, *indexBlock at *indexCount
// 16-bit indices (three a triangle, each below *vertexCount); returns 1.0f. The blocks belong to
// the library and stay valid until the next call.
// On failure: both counts 0, both blocks null, one line on standard error naming the file and the
// fault; returns -1.0f. Null output pointers count as a failure (the non-null ones are still
// reset).
MATRIXLIB_EXPORT float LoadMeshFromXFile(const char* path, void** vertexBlock, int32_t* vertexCount,
                                         void** indexBlock, int32_t* indexCount);

// result = b·a as row-vector transforms (b first, then a): result(i,j) = sum_k a(k,j)·b(i,k).
// a and b are left unchanged; result may be the same matrix as a or b. Null pointers: no effect.
MATRIXLIB_EXPORT void MatrixMult(D3DMATRIX* result, const D3DMATRIX* a, const D3DMATRIX* b);

using LoadMeshFromXFileFunction = float (*)(const char*, void**, int32_t*, void**, int32_t*);
using MatrixMultFunction = void (*)(D3DMATRIX*, const D3DMATRIX*, const D3DMATRIX*);
