// Run-time binding of the mesh library libMatrix.so, which lives in the program's own folder and
// is loaded by its absolute path at the first call of one of its exports.
#pragma once

#include "platform/direct3d/d3dtypes.h"

#include <string>

// The export name in the library at libraryPath, loading the library if needed. Raises RuntimeError
// naming the library (and the export) when either cannot be found.
void* bindmeshexport(const std::string& libraryPath, const char* exportName);

// The absolute path of the mesh library beside the running program.
std::string meshlibrarypath();

// The library's MatrixMult, bound at the first call: result = the transform by b, then by a
// (the same product as matrixmultiply(a, b)); a and b unchanged, result may alias either.
void MatrixMult(D3DMATRIX& result, const D3DMATRIX& a, const D3DMATRIX& b);
