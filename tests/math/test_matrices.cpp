/*
 * Checks the 4x4 matrix helpers under the row-vector convention, where a point is a row multiplied
 * by the matrix on its right and translation sits in row four. The layout test underpins the rest,
 * since the comparison helpers read through matrixelement. The multiply tests pin the argument
 * order: matrixmultiply(a, b) is the product b·a, so b acts first.
 */
#include "common/math/matrices.h"

#include "common/math/transforms.h"
#include "tests/math/geometrychecks.h"

#include <cstddef>

namespace {

TEST(MatrixBasics, ElementAddressesFollowRowMajorFieldOrder) {
    D3DMATRIX m = zeromatrix();
    const char* base = reinterpret_cast<const char*>(&m);
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c) {
            const auto offset = reinterpret_cast<const char*>(&matrixelement(m, r, c)) - base;
            // Offsets are in bytes: element (2,3) lies (1 * 4 + 2) * 4 = 24 bytes in, which is
            // where _23 sits.
            EXPECT_EQ(offset, static_cast<std::ptrdiff_t>(((r - 1) * 4 + (c - 1)) * sizeof(float)))
                << "element (" << r << "," << c << ")";
        }
    }
    EXPECT_EQ(&matrixelement(m, 2, 3), &m._23);
}

TEST(MatrixBasics, ZeroAndIdentity) {
    const D3DMATRIX zero = zeromatrix();
    const D3DMATRIX ident = identmatrix();
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(matrixelement(zero, r, c), 0);
            EXPECT_EQ(matrixelement(ident, r, c), r == c ? 1 : 0);
        }
    }
}

TEST(MatrixMultiply, IdentityOnEitherSideChangesNothing) {
    const D3DMATRIX m = distinctmatrix(1);
    EXPECT_TRUE(matricesnear(matrixmultiply(m, identmatrix()), m, 0));
    EXPECT_TRUE(matricesnear(matrixmultiply(identmatrix(), m), m, 0));
}

TEST(MatrixMultiply, ScaleThenTranslate) {
    const D3DMATRIX scale = uniformscale(2);
    const D3DMATRIX move = translationmatrix(1, 2, 3);

    D3DMATRIX scalefirst = identmatrix();
    scalefirst._11 = scalefirst._22 = scalefirst._33 = 2;
    scalefirst._41 = 1;
    scalefirst._42 = 2;
    scalefirst._43 = 3;
    // The scale acts first here, so the offset (1, 2, 3) is added afterwards and stays unscaled.
    EXPECT_TRUE(matricesnear(matrixmultiply(move, scale), scalefirst, 0));

    // Moving first lets the scale double the offset too, giving (2, 4, 6).
    D3DMATRIX movefirst = scalefirst;
    movefirst._41 = 2;
    movefirst._42 = 4;
    movefirst._43 = 6;
    EXPECT_TRUE(matricesnear(matrixmultiply(scale, move), movefirst, 0));
}

TEST(MatrixMultiply, AppliesSecondArgumentFirst) {
    // For any row vector v, v·matrixmultiply(a, b) must equal (v·b)·a.
    const D3DMATRIX a = distinctmatrix(-3);
    const D3DMATRIX b = distinctmatrix(0.25f);
    const D3DMATRIX product = matrixmultiply(a, b);
    for (const std::array<float, 4>& v : {std::array<float, 4>{1, 0, 0, 0},
                                          {0, 1, 0, 0},
                                          {0, 0, 1, 0},
                                          {0, 0, 0, 1},
                                          {1, -2, 0.5f, 3}}) {
        const std::array<float, 4> direct = applied(v, product);
        const std::array<float, 4> stepwise = applied(applied(v, b), a);
        for (int i = 0; i < 4; ++i) {
            // The relative part lets the allowed error grow with the value; the constant part
            // keeps it above zero for a component of 0.
            EXPECT_NEAR(direct[i], stepwise[i], 1e-5f * absvalue(stepwise[i]) + 1e-5f)
                << "component " << i;
        }
    }
}

TEST(MatrixMultiply, KnownProduct) {
    // b·a worked out by hand: rows of b times columns of a.
    D3DMATRIX a = identmatrix();
    a._12 = 2;
    a._31 = 3;
    D3DMATRIX b = identmatrix();
    b._21 = 4;
    b._44 = 5;
    D3DMATRIX expected = identmatrix();
    expected._12 = 2;
    expected._21 = 4;
    // Row two of b is (4, 1, 0, 0) and column two of a is (2, 1, 0, 0), so this is 4 * 2 + 1 * 1 =
    // 9. The reverse product a·b would have its 9 in _11.
    expected._22 = 9;
    expected._31 = 3;
    expected._44 = 5;
    EXPECT_TRUE(matricesnear(matrixmultiply(a, b), expected, 0));
}

TEST(MatrixMultiply, ResultMayReplaceAnOperand) {
    const D3DMATRIX a = distinctmatrix(1);
    const D3DMATRIX b = distinctmatrix(-2);
    const D3DMATRIX expected = matrixmultiply(a, b);

    // A multiply that wrote into an operand while still reading it would spoil the later elements,
    // so each operand is overwritten in turn and compared with a product taken from intact inputs.
    D3DMATRIX overa = a;
    overa = matrixmultiply(overa, b);
    EXPECT_TRUE(matricesnear(overa, expected, 0));

    D3DMATRIX overb = b;
    overb = matrixmultiply(a, overb);
    EXPECT_TRUE(matricesnear(overb, expected, 0));
}

} // namespace
