// The zero and identity matrices, element access by row and column, and the matrix product.
// Matrices are row-major and points are row vectors transformed as v' = v·M, so a transform's
// translation lies in _41, _42, _43.
#pragma once

#include "platform/direct3d/d3dtypes.h"

// The element of m in row `row` and column `column`, both counted from 1 (element (2,3) is _23).
// Both must lie in 1..4.
D3DVALUE& matrixelement(D3DMATRIX& m, int row, int column);
D3DVALUE matrixelement(const D3DMATRIX& m, int row, int column);

// All sixteen elements 0.
D3DMATRIX zeromatrix();

// 1 on the diagonal, 0 elsewhere.
D3DMATRIX identmatrix();

// The product b·a: as a transform of row vectors it applies b first and then a.
// Element (i,j) is the sum over k of a(k,j)·b(i,k). The result is built apart from both
// operands, so it may be stored over either of them.
D3DMATRIX matrixmultiply(const D3DMATRIX& a, const D3DMATRIX& b);
