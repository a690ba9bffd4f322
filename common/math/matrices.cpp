/*
 * Builds 4x4 matrices and multiplies them. A table of pointers to members lets loops reach the
 * named fields of D3DMATRIX by number, and the product reads and writes through it.
 */
#include "common/math/matrices.h"

namespace {

using Field = D3DVALUE D3DMATRIX::*;

// The sixteen named fields, indexed [row - 1][column - 1].
constexpr Field fields[4][4] = {
    {&D3DMATRIX::_11, &D3DMATRIX::_12, &D3DMATRIX::_13, &D3DMATRIX::_14},
    {&D3DMATRIX::_21, &D3DMATRIX::_22, &D3DMATRIX::_23, &D3DMATRIX::_24},
    {&D3DMATRIX::_31, &D3DMATRIX::_32, &D3DMATRIX::_33, &D3DMATRIX::_34},
    {&D3DMATRIX::_41, &D3DMATRIX::_42, &D3DMATRIX::_43, &D3DMATRIX::_44},
};

} // namespace

D3DVALUE& matrixelement(D3DMATRIX& m, int row, int column) {
    return m.*fields[row - 1][column - 1];
}

D3DVALUE matrixelement(const D3DMATRIX& m, int row, int column) {
    return m.*fields[row - 1][column - 1];
}

D3DMATRIX zeromatrix() {
    return D3DMATRIX{};
}

D3DMATRIX identmatrix() {
    D3DMATRIX m = zeromatrix();
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

D3DMATRIX matrixmultiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX q = zeromatrix();
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            for (int k = 1; k <= 4; ++k) {
                // Sums into q, which must therefore start at zero. With a translation as a and a
                // rotation as b, _41 gets a's _41 times b's _44, which is 1, so the move stays
                // unrotated.
                matrixelement(q, i, j) += matrixelement(a, k, j) * matrixelement(b, i, k);
            }
        }
    }
    return q;
}
