/*
 * Composes world, view and projection matrices from simple parts. The three axis rotations share
 * one plane rotation, and the world matrix chains them with a translation through matrixmultiply,
 * whose second operand acts first. The view matrix is built from three perpendicular unit axes and
 * the eye's position. View and projection check their inputs before the first write to m, so a
 * refusal leaves it untouched.
 */
#include "common/math/transforms.h"

#include "common/math/matrices.h"
#include "common/math/vectors.h"

#include <cmath>

void settranslation(D3DMATRIX& m, float x, float y, float z) {
    m = identmatrix();
    m._41 = x;
    m._42 = y;
    m._43 = z;
}

void settranslationv(D3DMATRIX& m, const D3DVECTOR& v) {
    settranslation(m, v.x, v.y, v.z);
}

D3DMATRIX translationmatrix(float x, float y, float z) {
    D3DMATRIX m;
    settranslation(m, x, y, z);
    return m;
}

D3DMATRIX uniformscale(float s) {
    D3DMATRIX m = identmatrix();
    m._11 = m._22 = m._33 = s;
    return m;
}

namespace {

// The identity turned by angle in the plane of axes a and b (1 x, 2 y, 3 z): the cosine at
// (a,a) and (b,b), the sine at (b,a) and minus the sine at (a,b).
D3DMATRIX planerotation(float angle, int a, int b) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    D3DMATRIX m = identmatrix();
    matrixelement(m, a, a) = c;
    matrixelement(m, a, b) = -s;
    matrixelement(m, b, a) = s;
    matrixelement(m, b, b) = c;
    return m;
}

} // namespace

D3DMATRIX rotationx(float angle) {
    return planerotation(angle, 2, 3);
}

D3DMATRIX rotationy(float angle) {
    // The axis order 3, 1 matters: passing 1, 3 would swap the signs of the sines and turn the
    // other way.
    return planerotation(angle, 3, 1);
}

D3DMATRIX rotationz(float angle) {
    return planerotation(angle, 1, 2);
}

D3DMATRIX worldmatrix(const D3DVECTOR& position, float rx, float ry, float rz) {
    D3DMATRIX translation;
    settranslationv(translation, position);
    D3DMATRIX rotation = identmatrix();
    // Each new rotation enters as the second operand and so acts before those already gathered; z,
    // multiplied in last, reaches the vertex first.
    rotation = matrixmultiply(rotation, rotationx(rx));
    rotation = matrixmultiply(rotation, rotationy(ry));
    rotation = matrixmultiply(rotation, rotationz(rz));
    // As the first operand the translation acts last, so position is not itself rotated.
    return matrixmultiply(translation, rotation);
}

namespace {

// Shorter than this, a direction cannot be normalised.
constexpr float shortestdirection = 0.000001f;

D3DVECTOR difference(const D3DVECTOR& a, const D3DVECTOR& b) {
    return makevector(a.x - b.x, a.y - b.y, a.z - b.z);
}

D3DVECTOR scaled(const D3DVECTOR& v, float factor) {
    return makevector(v.x * factor, v.y * factor, v.z * factor);
}

D3DVECTOR divided(const D3DVECTOR& v, float divisor) {
    return makevector(v.x / divisor, v.y / divisor, v.z / divisor);
}

// candidate less its part along the unit vector view.
D3DVECTOR perpendicularpart(const D3DVECTOR& candidate, const D3DVECTOR& view) {
    // Holds only for a view of length 1. For candidate (0, 1, 0) and view (0, 0.6, 0.8) the dot
    // product is 0.6, leaving (0, 0.64, -0.48), of length 0.8.
    return difference(candidate, scaled(view, dotproduct(candidate, view)));
}

} // namespace

int32_t setviewmatrix(D3DMATRIX& m, const D3DVECTOR& from, const D3DVECTOR& at,
                      const D3DVECTOR& up) {
    D3DVECTOR view = difference(at, from);
    const float distance = magnitude(view);
    if (distance < shortestdirection) return -1;
    view = divided(view, distance);

    // Try the caller's up first, then the world's y and z axes.
    const D3DVECTOR candidates[] = {up, makevector(0, 1, 0), makevector(0, 0, 1)};
    D3DVECTOR upv{};
    float length = 0;
    for (const D3DVECTOR& candidate : candidates) {
        // Looking straight up, with view and up both (0, 1, 0), the first two candidates leave
        // nothing and the z axis gives (0, 0, 1).
        upv = perpendicularpart(candidate, view);
        length = magnitude(upv);
        if (length >= shortestdirection) break;
    }
    if (length < shortestdirection) return -1;
    upv = divided(upv, length);

    // upv and view are perpendicular unit vectors, so their product already has length 1 and needs
    // no division.
    const D3DVECTOR right = crossproduct(upv, view);
    m = identmatrix();
    m._11 = right.x;
    m._21 = right.y;
    m._31 = right.z;
    m._12 = upv.x;
    m._22 = upv.y;
    m._32 = upv.z;
    m._13 = view.x;
    m._23 = view.y;
    m._33 = view.z;
    // The eye's position along each new axis, negated, so that from lands on the origin. An eye at
    // (0, 0, -5) looking along +z gets _43 = 5, which puts the world origin 5 in front of it.
    m._41 = -dotproduct(from, right);
    m._42 = -dotproduct(from, upv);
    m._43 = -dotproduct(from, view);
    return 0;
}

int32_t setprojectionmatrix(D3DMATRIX& m, float fov, float aspect, float znear, float zfar) {
    if (absvalue(zfar - znear) < 0.01f) return -1;
    const float s = std::sin(fov / 2);
    if (absvalue(s) < 0.01f) return -1;
    const float c = std::cos(fov / 2);
    // Chosen so that depth, after the division by w (which is z, through _34), runs from 0 at
    // znear to 1 at zfar. With 1 and 101, q is 1.01 and _43 is -1.01: z = 101 gives (102.01 -
    // 1.01) / 101 = 1.
    const float q = zfar / (zfar - znear);
    m._11 = aspect * c / s;
    m._22 = c / s;
    m._33 = q;
    m._34 = 1;
    m._43 = -q * znear;
    return 0;
}

D3DMATRIX viewportprojection(int32_t width, int32_t height, float znear, float zfar, float fov) {
    // Divided as doubles because integer division would turn 480 / 640 into 0 instead of 0.75.
    const float aspect = static_cast<float>(static_cast<double>(height) / width);
    D3DMATRIX p = zeromatrix();
    setprojectionmatrix(p, fov, aspect, znear, zfar);
    return p;
}
