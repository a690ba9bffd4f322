/*
 * Checks the builders of translation, scale, rotation, world, view and projection matrices against
 * hand-worked elements or by sending points through them. World matrices are compared with their
 * single rotations and translation applied one after another. The view and projection setters
 * return 0 on success and -1 on refusal, and a refusal must leave the caller's matrix untouched.
 * Many tests therefore start from a matrix of distinct values, which makes a stale or wrongly
 * written element visible.
 */
#include "common/math/transforms.h"

#include "common/math/matrices.h"
#include "tests/math/geometrychecks.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float halfpi = std::numbers::pi_v<float> / 2;
// Allowance for the float quarter turn, whose cosine comes out tiny but not exactly zero.
constexpr float rounding = 1e-6f;

TEST(Translations, SetTranslationReplacesTheWholeMatrix) {
    const D3DMATRIX expected = [] {
        D3DMATRIX m = identmatrix();
        m._41 = 1;
        m._42 = -2;
        m._43 = 3.5f;
        return m;
    }();

    // Starting from distinct values proves that the setter also writes the zeros and ones, not
    // just row four.
    D3DMATRIX m = distinctmatrix(7);
    settranslation(m, 1, -2, 3.5f);
    EXPECT_TRUE(matricesnear(m, expected, 0));

    D3DMATRIX v = distinctmatrix(7);
    settranslationv(v, makevector(1, -2, 3.5f));
    EXPECT_TRUE(matricesnear(v, expected, 0));

    EXPECT_TRUE(matricesnear(translationmatrix(1, -2, 3.5f), expected, 0));
    EXPECT_TRUE(vectorsnear(applied(makevector(1, 1, 1), expected), makevector(2, -1, 4.5f), 0));
}

TEST(Translations, UniformScaleKeepsW) {
    const D3DMATRIX s = uniformscale(3);
    D3DMATRIX expected = identmatrix();
    // _44 stays 1: were it scaled too, dividing by w would cancel the scale.
    expected._11 = expected._22 = expected._33 = 3;
    EXPECT_TRUE(matricesnear(s, expected, 0));
}

struct RotationCase {
    const char* name;
    D3DMATRIX (*rotation)(float);
    D3DVECTOR point, turned;
};

class RotationDirection : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationDirection, QuarterTurnMovesAxisAsDocumented) {
    const RotationCase c = GetParam();
    EXPECT_TRUE(vectorsnear(applied(c.point, c.rotation(halfpi)), c.turned, rounding)) << c.name;
}

// Directions are those of row vectors times the matrix. A positive angle about y takes +x to +z,
// so a transposed matrix would fail the rows that move an axis.
INSTANTIATE_TEST_SUITE_P(
    Table, RotationDirection,
    ::testing::Values(RotationCase{"x: +z to +y", rotationx, {0, 0, 1}, {0, 1, 0}},
                      RotationCase{"x: +y to -z", rotationx, {0, 1, 0}, {0, 0, -1}},
                      RotationCase{"x keeps x", rotationx, {1, 0, 0}, {1, 0, 0}},
                      RotationCase{"y: +z to -x", rotationy, {0, 0, 1}, {-1, 0, 0}},
                      RotationCase{"y: +x to +z", rotationy, {1, 0, 0}, {0, 0, 1}},
                      RotationCase{"y keeps y", rotationy, {0, 1, 0}, {0, 1, 0}},
                      RotationCase{"z: +x to -y", rotationz, {1, 0, 0}, {0, -1, 0}},
                      RotationCase{"z: +y to +x", rotationz, {0, 1, 0}, {1, 0, 0}},
                      RotationCase{"z keeps z", rotationz, {0, 0, 1}, {0, 0, 1}}));

TEST(WorldMatrix, ZeroAnglesIsATranslation) {
    EXPECT_TRUE(
        matricesnear(worldmatrix(makevector(3, 0, 4), 0, 0, 0), translationmatrix(3, 0, 4), 0));
}

TEST(WorldMatrix, RotatesAboutYThenMoves) {
    // The rotation is the second argument and acts first, so the object turns about its own origin
    // and row four keeps (-6, -1, 10) unrotated.
    EXPECT_TRUE(matricesnear(worldmatrix(makevector(-6, -1, 10), 0, 5, 0),
                             matrixmultiply(translationmatrix(-6, -1, 10), rotationy(5)),
                             rounding));
}

TEST(WorldMatrix, RotatesAboutZThenYThenXThenMoves) {
    const D3DVECTOR position = makevector(2, -3, 5);
    // Three different nonzero angles are needed, since with only one of them nonzero any order of
    // rotations would give the same matrix.
    const float rx = 0.3f, ry = 0.7f, rz = 1.1f;
    const D3DMATRIX world = worldmatrix(position, rx, ry, rz);
    // The three unit points lie in the plane x + y + z = 1 and the last point, with sum 2, does
    // not, so together they fix the whole affine map, translation included.
    for (const D3DVECTOR& p :
         {makevector(1, 0, 0), makevector(0, 1, 0), makevector(0, 0, 1), makevector(1, -2, 3)}) {
        D3DVECTOR stepwise = applied(p, rotationz(rz));
        stepwise = applied(stepwise, rotationy(ry));
        stepwise = applied(stepwise, rotationx(rx));
        stepwise = applied(stepwise, translationmatrix(position.x, position.y, position.z));
        EXPECT_TRUE(vectorsnear(applied(p, world), stepwise, 1e-5f)) << "point " << p;
    }
}

class ViewMatrix : public ::testing::Test {
  protected:
    D3DMATRIX m = distinctmatrix(100);
};

TEST_F(ViewMatrix, LookingAlongZFromTheOriginIsTheIdentity) {
    ASSERT_EQ(setviewmatrix(m, makevector(0, 0, 0), makevector(0, 0, 1), makevector(0, 1, 0)), 0);
    EXPECT_TRUE(matricesnear(m, identmatrix(), 0));
}

TEST_F(ViewMatrix, EyeBehindTheOriginMovesTheWorldAway) {
    ASSERT_EQ(setviewmatrix(m, makevector(0, 0, -9), makevector(0, 0, 0), makevector(0, 1, 0)), 0);
    D3DMATRIX expected = identmatrix();
    // The eye at z = -9 must land on the origin, so every point gains 9 in z and the world origin
    // ends up nine units ahead.
    expected._43 = 9;
    EXPECT_TRUE(matricesnear(m, expected, 0));
}

TEST_F(ViewMatrix, LookingStraightUpFallsBackToZAsUp) {
    // up is parallel to the view, and so is the first fallback (0, 1, 0).
    ASSERT_EQ(setviewmatrix(m, makevector(0, 0, 0), makevector(0, 5, 0), makevector(0, 1, 0)), 0);
    // Columns three, two and one of the view matrix hold the forward, up and right axes in world
    // terms. Right is up cross forward: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
    EXPECT_TRUE(vectorsnear(makevector(m._13, m._23, m._33), makevector(0, 1, 0), 0));
    EXPECT_TRUE(vectorsnear(makevector(m._12, m._22, m._32), makevector(0, 0, 1), 0));
    EXPECT_TRUE(vectorsnear(makevector(m._11, m._21, m._31), makevector(-1, 0, 0), 0));
}

TEST_F(ViewMatrix, ZeroUpFallsBackToYBeforeZ) {
    // A zero up vector gives no direction. The fallback (0, 1, 0) works here because the view runs
    // along +x, and right becomes (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    ASSERT_EQ(setviewmatrix(m, makevector(0, 0, 0), makevector(3, 0, 0), makevector(0, 0, 0)), 0);
    EXPECT_TRUE(vectorsnear(makevector(m._13, m._23, m._33), makevector(1, 0, 0), 0));
    EXPECT_TRUE(vectorsnear(makevector(m._12, m._22, m._32), makevector(0, 1, 0), 0));
    EXPECT_TRUE(vectorsnear(makevector(m._11, m._21, m._31), makevector(0, 0, -1), 0));
}

TEST_F(ViewMatrix, EyeAtTargetFailsAndLeavesMatrixAlone) {
    const D3DMATRIX before = m;
    // With eye and target equal there is no viewing direction to normalize.
    EXPECT_EQ(setviewmatrix(m, makevector(1, 2, 3), makevector(1, 2, 3), makevector(0, 1, 0)), -1);
    EXPECT_TRUE(matricesnear(m, before, 0));
}

TEST_F(ViewMatrix, PutsTheEyeAtTheOriginAndTheTargetOnPlusZ) {
    const D3DVECTOR from = makevector(4, 3, -7);
    const D3DVECTOR at = makevector(-1, 0.5f, 2);
    // This up vector is neither unit length nor perpendicular to the view, so the function has to
    // straighten it for distances to be kept. The target must come out at its true distance,
    // sqrt(25 + 6.25 + 81), about 10.59.
    ASSERT_EQ(setviewmatrix(m, from, at, makevector(0.2f, 1, 0)), 0);
    const D3DVECTOR offset = makevector(at.x - from.x, at.y - from.y, at.z - from.z);
    EXPECT_TRUE(vectorsnear(applied(from, m), makevector(0, 0, 0), 1e-5f));
    EXPECT_TRUE(vectorsnear(applied(at, m), makevector(0, 0, magnitude(offset)), 1e-5f));
    // A point above the eye (world +y) must come out above it in view space.
    EXPECT_GT(applied(makevector(from.x, from.y + 1, from.z), m).y, 0);
}

TEST(ProjectionMatrix, SixtyDegreesAtThreeQuarterAspect) {
    D3DMATRIX m = zeromatrix();
    ASSERT_EQ(setprojectionmatrix(m, 1.0471976f, 0.75f, 1, 10000), 0);
    D3DMATRIX expected = zeromatrix();
    // _22 is the cotangent of half the field of view, 1.7320508, and _11 is that times the aspect
    // 0.75. _33 is far / (far - near) = 10000 / 9999, and _43 is -near times _33. With _34 = 1, w
    // becomes the view depth, so after the divide depth 1 maps to 0 and depth 10000 to 1.
    expected._11 = 1.2990381f;
    expected._22 = 1.7320508f;
    expected._33 = 1.0001f;
    expected._34 = 1;
    expected._43 = -1.0001f;
    EXPECT_TRUE(matricesnear(m, expected, 1e-5f));
}

TEST(ProjectionMatrix, NearPlaneCloseToTheEye) {
    D3DMATRIX m = zeromatrix();
    ASSERT_EQ(setprojectionmatrix(m, 1.0471976f, 0.75f, 0.01f, 10000), 0);
    EXPECT_NEAR(m._33, 1.000001f, 1e-6f);
    EXPECT_NEAR(m._43, -0.01f, 1e-6f);
}

TEST(ProjectionMatrix, WritesOnlyItsFiveElements) {
    D3DMATRIX m = distinctmatrix(50);
    D3DMATRIX expected = m;
    ASSERT_EQ(setprojectionmatrix(m, 1.0471976f, 0.75f, 1, 10000), 0);
    // Copying the five written elements from the result leaves the other eleven to be compared. A
    // caller must therefore pass a zeroed matrix to get a usable projection; here _44 would stay
    // 63.5.
    expected._11 = m._11;
    expected._22 = m._22;
    expected._33 = m._33;
    expected._34 = m._34;
    expected._43 = m._43;
    EXPECT_TRUE(matricesnear(m, expected, 0));
}

struct RefusedProjection {
    const char* name;
    float fov, znear, zfar;
};

class ProjectionRefused : public ::testing::TestWithParam<RefusedProjection> {};

TEST_P(ProjectionRefused, FailsLeavingMatrixAloneAndViewportGetsZero) {
    const RefusedProjection c = GetParam();
    D3DMATRIX m = distinctmatrix(3);
    const D3DMATRIX before = m;
    EXPECT_EQ(setprojectionmatrix(m, c.fov, 0.75f, c.znear, c.zfar), -1) << c.name;
    EXPECT_TRUE(matricesnear(m, before, 0)) << c.name;
    // viewportprojection returns a matrix and no status, so an all-zero result is how it reports
    // the same refusal. Its argument order also differs: near and far come before the field of
    // view.
    EXPECT_TRUE(matricesnear(viewportprojection(640, 480, c.znear, c.zfar, c.fov), zeromatrix(), 0))
        << c.name;
}

// The depth scale divides by far - near, and the second and third rows put the planes 0.005 apart
// in either direction. The cotangent divides by the sine of half the angle, which is about 0 for
// no angle and for a full turn, and about 0.0095 for 0.019.
INSTANTIATE_TEST_SUITE_P(
    Table, ProjectionRefused,
    ::testing::Values(RefusedProjection{"near equals far", 1.0471976f, 5, 5},
                      RefusedProjection{"planes 0.005 apart", 1.0471976f, 1, 1.005f},
                      RefusedProjection{"far before near, too close", 1.0471976f, 1, 0.995f},
                      RefusedProjection{"no field of view", 0, 1, 10000},
                      RefusedProjection{"field of view a full turn", 6.2831855f, 1, 10000},
                      RefusedProjection{"field of view just under 0.02", 0.019f, 1, 10000}));

TEST(ViewportProjection, UsesHeightOverWidthAsAspect) {
    const D3DMATRIX p = viewportprojection(640, 480, 1, 10000, 1.0471976f);
    D3DMATRIX expected = zeromatrix();
    ASSERT_EQ(setprojectionmatrix(expected, 1.0471976f, 0.75f, 1, 10000), 0);
    EXPECT_TRUE(matricesnear(p, expected, 0));
    EXPECT_NEAR(p._11 / p._22, 0.75f, 1e-6f);

    // Here 600 / 300 = 2, so x is scaled more than y, which a width-over-height aspect would turn
    // into 0.5.
    const D3DMATRIX tall = viewportprojection(300, 600, 1, 100, 1.0471976f);
    EXPECT_NEAR(tall._11 / tall._22, 2.0f, 1e-6f);
}

} // namespace
