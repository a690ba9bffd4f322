// Helpers shared by the math and motion tests: comparing records within a tolerance and
// applying a matrix to a row vector.
#pragma once

#include "common/math/matrices.h"
#include "common/math/vectors.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

inline std::ostream& operator<<(std::ostream& out, const D3DVECTOR& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline std::ostream& operator<<(std::ostream& out, const D3DMATRIX& m) {
    for (int r = 1; r <= 4; ++r) {
        out << "\n  ";
        for (int c = 1; c <= 4; ++c)
            out << matrixelement(m, r, c) << " ";
    }
    return out;
}

inline ::testing::AssertionResult vectorsnear(const D3DVECTOR& actual, const D3DVECTOR& expected,
                                              float tolerance) {
    if (absvalue(actual.x - expected.x) <= tolerance &&
        absvalue(actual.y - expected.y) <= tolerance &&
        absvalue(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual << " differs from " << expected << " by more than " << tolerance;
}

inline ::testing::AssertionResult matricesnear(const D3DMATRIX& actual, const D3DMATRIX& expected,
                                               float tolerance) {
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c) {
            const float difference = matrixelement(actual, r, c) - matrixelement(expected, r, c);
            if (!(absvalue(difference) <= tolerance)) {
                return ::testing::AssertionFailure()
                       << "element (" << r << "," << c << ") differs by more than " << tolerance
                       << "\nactual:" << actual << "\nexpected:" << expected;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The homogeneous row vector v times m.
inline std::array<float, 4> applied(const std::array<float, 4>& v, const D3DMATRIX& m) {
    std::array<float, 4> result{};
    for (int c = 1; c <= 4; ++c) {
        for (int k = 1; k <= 4; ++k)
            result[c - 1] += v[k - 1] * matrixelement(m, k, c);
    }
    return result;
}

// The point p (w = 1) transformed by the affine matrix m.
inline D3DVECTOR applied(const D3DVECTOR& p, const D3DMATRIX& m) {
    const std::array<float, 4> r = applied(std::array<float, 4>{p.x, p.y, p.z, 1}, m);
    return makevector(r[0], r[1], r[2]);
}

// A matrix whose sixteen elements are all different, so that any mixed-up index shows.
inline D3DMATRIX distinctmatrix(float first) {
    D3DMATRIX m = zeromatrix();
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c)
            matrixelement(m, r, c) = first + 4 * (r - 1) + (c - 1) * 0.5f;
    }
    return m;
}
