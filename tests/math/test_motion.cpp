/*
 * Drives a viewer through a box-shaped room and checks position, matrices and accumulated angles
 * after each turn or move. The turns add to a pitch and a yaw kept outside ViewMatrices and update
 * state.rotation; the moves step along the resulting axes, test the new coordinates against the
 * room, then store the position and its negation as state.translation. Because the angles outlive
 * a test's own state, resetmotion has to run around each test. A refused move leaves both position
 * and translation as they were.
 */
#include "common/scene/motion.h"

#include "common/math/matrices.h"
#include "common/math/transforms.h"
#include "tests/math/geometrychecks.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float halfpi = std::numbers::pi_v<float> / 2;

// A viewer at the origin of the room (±15, ±4, ±15), looking along +z, as a program starts it.
class Motion : public ::testing::Test {
  protected:
    // Identity matrices in state agree with the module's angles only if those are zero, so both
    // must start fresh together.
    void SetUp() override { resetmotion(); }
    void TearDown() override { resetmotion(); }

    // The world direction the viewer looks along: the view-space +z axis taken back to the world.
    D3DVECTOR viewingdirection() const {
        // The rotation takes world rows to view rows, and its inverse is its transpose. The row
        // (0, 0, 1) times that transpose is the third column of the rotation.
        return makevector(state.rotation._13, state.rotation._23, state.rotation._33);
    }

    ViewMatrices state{identmatrix(), identmatrix(), identmatrix()};
    D3DVECTOR position{0, 0, 0};
    const BoxBounds room{{-15, -4, -15}, {15, 4, 15}};
};

TEST_F(Motion, WalksBackAlongZ) {
    // A positive step goes backward, against the viewing direction, so 9 from the origin ends at z
    // = -9 and the stored translation is +9.
    movealongview(state, 9, position, room);
    EXPECT_TRUE(vectorsnear(position, makevector(0, 0, -9), 0));
    D3DMATRIX expected = identmatrix();
    expected._43 = 9;
    EXPECT_TRUE(matricesnear(state.translation, expected, 0));
    EXPECT_TRUE(matricesnear(state.rotation, identmatrix(), 0));
}

TEST_F(Motion, TranslationIsMinusThePosition) {
    movealongview(state, -3, position, room);
    movesideways(state, 2, position, room);
    movevertical(state, -1.5f, position, room);
    EXPECT_TRUE(vectorsnear(position, makevector(2, -1.5f, 3), 1e-6f));
    // Applying the translation to the viewer's own position must give the view-space origin: (2,
    // -1.5, 3) plus (-2, 1.5, -3) is zero.
    EXPECT_TRUE(vectorsnear(applied(position, state.translation), makevector(0, 0, 0), 1e-6f));
}

using Move = void (*)(ViewMatrices&, float, D3DVECTOR&, const BoxBounds&);

// One move from the origin of the unturned room. When accepted is false, reached is left zero and
// not read.
struct MarginCase {
    const char* name;
    Move move;
    float step;
    bool accepted;
    D3DVECTOR reached; // the position when accepted
};

class MotionMargin : public Motion, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(MotionMargin, RefusesCoordinatesWithinTwoOfAWall) {
    const MarginCase c = GetParam();
    const D3DVECTOR start = makevector(0, 0, 0);
    // The marker differs from both the identity and the negated start, so a refused move that
    // rewrote the translation would show. An accepted move must replace it entirely, not add to
    // it.
    const D3DMATRIX before = translationmatrix(0.5f, 0.5f, 0.5f); // any marker value
    state.translation = before;
    c.move(state, c.step, position, room);
    if (c.accepted) {
        EXPECT_TRUE(vectorsnear(position, c.reached, 0)) << c.name;
        EXPECT_TRUE(matricesnear(state.translation,
                                 translationmatrix(-c.reached.x, -c.reached.y, -c.reached.z), 0))
            << c.name;
    } else {
        EXPECT_TRUE(vectorsnear(position, start, 0)) << c.name;
        EXPECT_TRUE(matricesnear(state.translation, before, 0)) << c.name;
    }
}

// The limit itself is refused: with walls at ±15 and a margin of 2, 13 fails and 12.99 passes. For
// height, 4 - 2 = 2 fails and 1.99 passes. Forward rows have negative steps because movealongview
// counts backward as positive.
INSTANTIATE_TEST_SUITE_P(
    Table, MotionMargin,
    ::testing::Values(
        MarginCase{"sideways to x = 13", movesideways, 13, false, {}},
        MarginCase{"sideways to x = 12.99", movesideways, 12.99f, true, {12.99f, 0, 0}},
        MarginCase{"sideways to x = -13", movesideways, -13, false, {}},
        MarginCase{"sideways to x = -12.99", movesideways, -12.99f, true, {-12.99f, 0, 0}},
        MarginCase{"forward to z = 13", movealongview, -13, false, {}},
        MarginCase{"forward to z = 12.99", movealongview, -12.99f, true, {0, 0, 12.99f}},
        MarginCase{"back to z = -13", movealongview, 13, false, {}},
        MarginCase{"back to z = -12.99", movealongview, 12.99f, true, {0, 0, -12.99f}},
        MarginCase{"up to y = 2", movevertical, 2, false, {}},
        MarginCase{"up to y = 1.99", movevertical, 1.99f, true, {0, 1.99f, 0}},
        MarginCase{"down to y = -2", movevertical, -2, false, {}},
        MarginCase{"down to y = -1.99", movevertical, -1.99f, true, {0, -1.99f, 0}}));

TEST_F(Motion, ForwardMoveIsRefusedWhenOnlyHeightLeavesTheRoom) {
    // Pitched down steeply, a long step forward stays inside in x and z but not in y.
    turnpitch(state, 1.2f);
    const D3DVECTOR start = position;
    // Three units forward at a pitch of 1.2 give y = -3 * sin(1.2), about -2.8, beyond the limit
    // of -2, while z is only about 1.09. The whole step is dropped, not just its vertical part.
    movealongview(state, -3, position, room);
    EXPECT_TRUE(vectorsnear(position, start, 0));
}

TEST_F(Motion, YawQuarterTurnThenForwardGoesAlongPlusX) {
    // The matrix turns the world opposite to the viewer: it carries +x onto the view's +z, so the
    // viewer now faces +x.
    turnyaw(state, halfpi, position);
    movealongview(state, -1, position, room);
    EXPECT_TRUE(vectorsnear(position, makevector(1, 0, 0), 1e-6f));
    EXPECT_TRUE(vectorsnear(viewingdirection(), makevector(1, 0, 0), 1e-6f));
}

TEST_F(Motion, PitchQuarterTurnThenForwardGoesStraightDown) {
    turnpitch(state, halfpi);
    movealongview(state, -1, position, room);
    EXPECT_TRUE(vectorsnear(position, makevector(0, -1, 0), 1e-6f));
    EXPECT_TRUE(vectorsnear(viewingdirection(), makevector(0, -1, 0), 1e-6f));
}

TEST_F(Motion, PitchThenYawKeepsTheOrientationInvariant) {
    const float a = 0.4f, b = 1.1f;
    turnpitch(state, a);
    turnyaw(state, b, position);
    // Yaw acts on world points first and pitch second, although turnpitch was called first. That
    // keeps yaw about the world's vertical axis and the horizon level, whatever the order of the
    // calls.
    EXPECT_TRUE(matricesnear(state.rotation, matrixmultiply(rotationx(a), rotationy(b)), 1e-6f));
    const D3DVECTOR look = viewingdirection();
    EXPECT_NEAR(std::asin(-look.y), a, 1e-6f) << "angle below the horizontal";
    EXPECT_TRUE(vectorsnear(
        look, makevector(std::sin(b) * std::cos(a), -std::sin(a), std::cos(b) * std::cos(a)),
        1e-6f));
}

TEST_F(Motion, ManyTurnsAccumulateBothAngles) {
    const float pitches[] = {0.3f, -0.5f, 0.9f, 0.2f};
    const float yaws[] = {0.7f, 1.4f, -2.0f, 3.0f};
    for (int i = 0; i < 4; ++i) {
        turnpitch(state, pitches[i]);
        turnyaw(state, yaws[i], position);
    }
    // The sums are 0.9 and 3.1. Interleaved turns must equal one turn by each sum, which would
    // fail if every new turn were simply multiplied on after the last.
    const float pitch = 0.3f - 0.5f + 0.9f + 0.2f;
    const float yaw = 0.7f + 1.4f - 2.0f + 3.0f;
    EXPECT_NEAR(motionangles().pitch, pitch, 1e-6f);
    EXPECT_NEAR(motionangles().yaw, yaw, 1e-6f);
    EXPECT_TRUE(
        matricesnear(state.rotation, matrixmultiply(rotationx(pitch), rotationy(yaw)), 1e-5f));
}

TEST_F(Motion, AnglesAreNeverWrapped) {
    for (int i = 0; i < 4; ++i)
        turnpitch(state, 2);
    // Four turns of 2 give 8 radians, more than a full turn of about 6.28; a wrapped angle would
    // read about 1.72.
    EXPECT_FLOAT_EQ(motionangles().pitch, 8);
    resetmotion();
    EXPECT_EQ(motionangles().pitch, 0);
    EXPECT_EQ(motionangles().yaw, 0);
}

struct SidewaysCase {
    const char* name;
    float pitch, yaw, step;
    D3DVECTOR reached;
};

class SidewaysStep : public Motion, public ::testing::WithParamInterface<SidewaysCase> {};

TEST_P(SidewaysStep, GoesRightInTheHorizontalPlaneShortenedByPitch) {
    const SidewaysCase c = GetParam();
    turnpitch(state, c.pitch);
    turnyaw(state, c.yaw, position);
    movesideways(state, c.step, position, room);
    EXPECT_TRUE(vectorsnear(position, c.reached, 1e-6f)) << c.name;
}

const float sixtydegrees = static_cast<float>(188.4955592154 / 180);

INSTANTIATE_TEST_SUITE_P(
    Table, SidewaysStep,
    ::testing::Values(
        SidewaysCase{"level", 0, 0, 0.1f, {0.1f, 0, 0}},
        SidewaysCase{"pitched 60 degrees", sixtydegrees, 0, 0.1f, {0.05f, 0, 0}},
        SidewaysCase{"pitched down 60 degrees", -sixtydegrees, 0, 0.1f, {0.05f, 0, 0}},
        SidewaysCase{"facing +x, right is -z", 0, halfpi, 1, {0, 0, -1}},
        SidewaysCase{"facing +x pitched 60", sixtydegrees, halfpi, 1, {0, 0, -0.5f}}));

TEST_F(Motion, MovesTestOnlyTheAxesTheyCompute) {
    // The program owns the position; one placed inside the margin on an axis that a move leaves
    // alone does not block that move.
    position = makevector(0, 3, 0);
    // Height 3 is past the limit of 2, yet the sideways step computes only x and z and goes
    // through.
    movesideways(state, 1, position, room);
    EXPECT_TRUE(vectorsnear(position, makevector(1, 3, 0), 0));

    position = makevector(14, 0, -14);
    movevertical(state, 1, position, room);
    EXPECT_TRUE(vectorsnear(position, makevector(14, 1, -14), 0));
}

TEST_F(Motion, EachMoveKeepsToItsAxes) {
    // Both angles are nonzero so that a move leaking into an axis it should leave alone would
    // show.
    turnpitch(state, 0.5f);
    turnyaw(state, 0.8f, position);

    movesideways(state, 1.5f, position, room);
    EXPECT_EQ(position.y, 0) << "sideways changed y";

    const D3DVECTOR beforevertical = position;
    movevertical(state, 1, position, room);
    EXPECT_EQ(position.x, beforevertical.x);
    EXPECT_EQ(position.z, beforevertical.z);
    EXPECT_EQ(position.y, 1);

    const float beforeforward = position.y;
    movealongview(state, -1, position, room);
    // One unit forward at a pitch of 0.5 lowers y by sin(0.5), about 0.479, from 1 to about 0.521.
    EXPECT_NEAR(position.y, beforeforward - std::sin(0.5f), 1e-6f) << "forward looks downward";
}

} // namespace
