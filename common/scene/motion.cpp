#include "common/scene/motion.h"

#include "common/math/matrices.h"
#include "common/math/transforms.h"
#include "common/math/vectors.h"

#include <cmath>

namespace {

MotionAngles angles{0, 0};

// The axes a move computes new coordinates for; only those are tested against the bounds.
struct MovedAxes {
    bool x, y, z;
};

// Whether value lies strictly more than margin inside low and high.
bool insidemargin(float value, float low, float high) {
    return value + margin < high && low + margin < value;
}

bool allowed(const D3DVECTOR& moved, const MovedAxes& axes, const BoxBounds& bounds) {
    return (!axes.x || insidemargin(moved.x, bounds.min.x, bounds.max.x)) &&
           (!axes.y || insidemargin(moved.y, bounds.min.y, bounds.max.y)) &&
           (!axes.z || insidemargin(moved.z, bounds.min.z, bounds.max.z));
}

// The one pattern of all moves: if every moved coordinate passes the margin test, take the new
// position and rebuild the translation from it; otherwise change nothing.
void trymove(ViewMatrices& state, D3DVECTOR& position, const D3DVECTOR& moved,
             const MovedAxes& axes, const BoxBounds& bounds) {
    if (!allowed(moved, axes, bounds)) return;
    position = moved;
    state.translation = worldmatrix(makevector(-position.x, -position.y, -position.z), 0, 0, 0);
}

const D3DVECTOR origin{0, 0, 0};

} // namespace

const MotionAngles& motionangles() {
    return angles;
}

void resetmotion() {
    angles = MotionAngles{0, 0};
}

void turnpitch(ViewMatrices& state, float angle) {
    angles.pitch += angle;
    state.rotation = matrixmultiply(worldmatrix(origin, angle, 0, 0), state.rotation);
}

void turnyaw(ViewMatrices& state, float angle, [[maybe_unused]] const D3DVECTOR& position) {
    angles.yaw += angle;
    // Take the pitch off, turn about the world's y axis, and put the pitch back.
    state.rotation = matrixmultiply(worldmatrix(origin, -angles.pitch, 0, 0), state.rotation);
    state.rotation = matrixmultiply(worldmatrix(origin, 0, angle, 0), state.rotation);
    state.rotation = matrixmultiply(worldmatrix(origin, angles.pitch, 0, 0), state.rotation);
}

void movealongview(ViewMatrices& state, float step, D3DVECTOR& position, const BoxBounds& bounds) {
    const float cospitch = std::cos(angles.pitch);
    const D3DVECTOR moved = makevector(position.x - step * std::sin(angles.yaw) * cospitch,
                                       position.y + step * std::sin(angles.pitch),
                                       position.z - step * std::cos(angles.yaw) * cospitch);
    trymove(state, position, moved, MovedAxes{true, true, true}, bounds);
}

void movesideways(ViewMatrices& state, float step, D3DVECTOR& position, const BoxBounds& bounds) {
    const float cospitch = std::cos(angles.pitch);
    const D3DVECTOR moved =
        makevector(position.x + step * std::cos(angles.yaw) * cospitch, position.y,
                   position.z - step * std::sin(angles.yaw) * cospitch);
    trymove(state, position, moved, MovedAxes{true, false, true}, bounds);
}

void movevertical(ViewMatrices& state, float step, D3DVECTOR& position, const BoxBounds& bounds) {
    const D3DVECTOR moved = makevector(position.x, position.y + step, position.z);
    trymove(state, position, moved, MovedAxes{false, true, false}, bounds);
}
