/*
 * Supplies small vector operations and fills vertex records field by field. Length rests on the
 * dot product, and the bounding box folds the componentwise minimum and maximum over its points.
 */
#include "common/math/vectors.h"

#include <cmath>

D3DVECTOR makevector(float x, float y, float z) {
    return D3DVECTOR{x, y, z};
}

D3DVERTEX makevertex(float x, float y, float z, float nx, float ny, float nz, float tu, float tv) {
    return D3DVERTEX{x, y, z, nx, ny, nz, tu, tv};
}

D3DVERTEX makevertexfromvectors(const D3DVECTOR& position, const D3DVECTOR& normal, float tu,
                                float tv) {
    return makevertex(position.x, position.y, position.z, normal.x, normal.y, normal.z, tu, tv);
}

namespace {

// lrint rounds halves to even under the default rounding mode; long is 64 bits here, so the
// whole 32-bit range fits and the cast keeps the low 32 bits.
D3DCOLOR colourfromfloat(float value) {
    return static_cast<D3DCOLOR>(std::lrint(value));
}

} // namespace

D3DLVERTEX makelvertex(float x, float y, float z, float color, float specular, float tu, float tv) {
    return D3DLVERTEX{x, y, z, 0, colourfromfloat(color), colourfromfloat(specular), tu, tv};
}

float magnitude(const D3DVECTOR& v) {
    return std::sqrt(dotproduct(v, v));
}

float dotproduct(const D3DVECTOR& a, const D3DVECTOR& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DVECTOR crossproduct(const D3DVECTOR& a, const D3DVECTOR& b) {
    // Swapping the operands negates the result: (0, 1, 0) × (0, 0, 1) is (1, 0, 0), the reverse
    // order (-1, 0, 0).
    return makevector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

D3DVECTOR vectormin(const D3DVECTOR& a, const D3DVECTOR& b) {
    // A comparison with NaN is false, so b's component is taken then, as it is on a tie.
    return makevector(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

D3DVECTOR vectormax(const D3DVECTOR& a, const D3DVECTOR& b) {
    return makevector(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

float absvalue(float x) {
    return x >= 0 ? x : x * -1;
}

void boundingbox(std::span<const D3DVECTOR> points, D3DVECTOR& min, D3DVECTOR& max) {
    if (points.empty()) return;
    // Starts from a real point, not from zero, which would stretch the box to the origin. Points
    // (2, 5, 1) and (4, 3, 1) give min (2, 3, 1) and max (4, 5, 1).
    min = points[0];
    max = points[0];
    for (const D3DVECTOR& point : points) {
        min = vectormin(min, point);
        max = vectormax(max, point);
    }
}
