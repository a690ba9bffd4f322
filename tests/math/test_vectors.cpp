/*
 * Checks the vertex builders, the vector operations and the bounding box against results worked
 * out by hand. The inputs are mostly small whole numbers, which float holds exactly, so most
 * results are compared for equality and not within a tolerance. Where two arguments or fields
 * could be mixed up, the tests give them different values, so that a swap changes the result. The
 * tests share no state and can run in any order; the two value tables feed parameterised tests,
 * one test for each row.
 */
#include "common/math/vectors.h"

#include "tests/math/geometrychecks.h"

#include <array>
#include <cstdint>

namespace {

TEST(VertexBuilders, MakeVertexKeepsFieldOrder) {
    const D3DVERTEX v = makevertex(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ((std::array{v.x, v.y, v.z, v.nx, v.ny, v.nz, v.tu, v.tv}),
              (std::array<float, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(VertexBuilders, MakeVertexFromVectorsSplitsPositionAndNormal) {
    const D3DVERTEX v = makevertexfromvectors(makevector(-15, 4, 15), makevector(0, 0, 0), 0, 1);
    EXPECT_EQ((std::array{v.x, v.y, v.z, v.nx, v.ny, v.nz, v.tu, v.tv}),
              (std::array<float, 8>{-15, 4, 15, 0, 0, 0, 0, 1}));

    // The zero normal above would hide swapped or unset normal components, so this second vertex
    // has a different non-zero value in every field.
    const D3DVERTEX w = makevertexfromvectors(makevector(1, 2, 3), makevector(4, 5, 6), 7, 8);
    EXPECT_EQ((std::array{w.x, w.y, w.z, w.nx, w.ny, w.nz, w.tu, w.tv}),
              (std::array<float, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(VertexBuilders, MakeLVertexKeepsPositionAndTextureAndClearsReserved) {
    const D3DLVERTEX v = makelvertex(1.5f, -2, 3, 255, 0, 0.25f, 0.75f);
    EXPECT_EQ((std::array{v.x, v.y, v.z, v.tu, v.tv}),
              (std::array<float, 5>{1.5f, -2, 3, 0.25f, 0.75f}));
    EXPECT_EQ(v.dwReserved, 0u);
    // A colour goes in as a float and is stored as the whole number of the same value: 255 becomes
    // 0x000000FF, full blue with the alpha byte left at 0.
    EXPECT_EQ(v.color, 0x000000FFu);
    EXPECT_EQ(v.specular, 0u);
}

// A float has a 24-bit significand, so it holds each whole number up to 0xFFFFFF exactly and the
// round trip can be asked to lose nothing. The specular argument gets the complement of the
// colour. As 0xFFFFFF is odd, the two are never equal, so a builder that swapped them would fail
// on every pass.
TEST(VertexBuilders, MakeLVertexRoundTripsEveryRgbColour) {
    // Every value that RGB can give, passed as a float, must come back unchanged.
    std::uint32_t firstmismatch = 0;
    int mismatches = 0;
    for (std::uint32_t colour = 0; colour <= 0xFFFFFF; ++colour) {
        const D3DLVERTEX v = makelvertex(0, 0, 0, static_cast<float>(colour),
                                         static_cast<float>(0xFFFFFF - colour), 0, 0);
        // Mismatches are counted here and checked once after the loop, since an EXPECT on each
        // pass could print millions of failures. The postfix increment is 0 only for the first
        // mismatch, so that is the colour reported.
        if (v.color != colour || v.specular != 0xFFFFFF - colour) {
            if (mismatches++ == 0) firstmismatch = colour;
        }
    }
    EXPECT_EQ(mismatches, 0) << "first colour that did not survive: " << firstmismatch;
}

struct RoundingCase {
    float value;
    D3DCOLOR stored;
};

class LVertexColourRounding : public ::testing::TestWithParam<RoundingCase> {};

// The same value goes in as colour and as specular, so both conversions must follow the same
// rounding rule.
TEST_P(LVertexColourRounding, RoundsToNearestWithHalvesToEven) {
    const RoundingCase c = GetParam();
    const D3DLVERTEX v = makelvertex(0, 0, 0, c.value, c.value, 0, 0);
    EXPECT_EQ(v.color, c.stored) << "from " << c.value;
    EXPECT_EQ(v.specular, c.stored) << "from " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Table, LVertexColourRounding,
                         ::testing::Values(RoundingCase{255.0f, 0x000000FF},
                                           RoundingCase{16777215.0f, 0x00FFFFFF},
                                           RoundingCase{0.5f, 0}, RoundingCase{1.5f, 2},
                                           RoundingCase{2.5f, 2}, RoundingCase{3.5f, 4},
                                           RoundingCase{254.4f, 254}, RoundingCase{254.6f, 255}));

TEST(VectorOperations, MagnitudeAndDotProduct) {
    EXPECT_FLOAT_EQ(magnitude(makevector(3, 4, 0)), 5);
    // The squares add up to 4 + 9 + 36 = 49, so the signs must drop out before the root gives 7.
    EXPECT_FLOAT_EQ(magnitude(makevector(-2, 3, -6)), 7);
    EXPECT_EQ(magnitude(makevector(0, 0, 0)), 0);
    // 1 * 4 + 2 * -5 + 3 * 6 = 4 - 10 + 18 = 12.
    EXPECT_FLOAT_EQ(dotproduct(makevector(1, 2, 3), makevector(4, -5, 6)), 12);
}

struct CrossCase {
    D3DVECTOR a, b, product;
};

class CrossProduct : public ::testing::TestWithParam<CrossCase> {};

TEST_P(CrossProduct, FollowsTheAxisCycle) {
    const CrossCase c = GetParam();
    EXPECT_TRUE(vectorsnear(crossproduct(c.a, c.b), c.product, 0));
}

// The first two rows are the same pair in both orders, which must flip the sign. The fifth mixes
// all components: 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6 and 1 * 5 - 2 * 4 = -3. The last pair is
// parallel, so its product is zero.
INSTANTIATE_TEST_SUITE_P(Table, CrossProduct,
                         ::testing::Values(CrossCase{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                           CrossCase{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                                           CrossCase{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                                           CrossCase{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                           CrossCase{{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
                                           CrossCase{{2, 2, 2}, {-1, -1, -1}, {0, 0, 0}}));

// In the first pair x is smaller in one vector, y in the other, and z is equal, so returning
// either vector whole would fail.
TEST(VectorOperations, MinAndMaxCompareEachComponentOnItsOwn) {
    EXPECT_TRUE(vectorsnear(vectormin(makevector(1, 5, -2), makevector(3, -1, -2)),
                            makevector(1, -1, -2), 0));
    EXPECT_TRUE(vectorsnear(vectormax(makevector(1, 5, -2), makevector(3, -1, -2)),
                            makevector(3, 5, -2), 0));
    EXPECT_TRUE(vectorsnear(vectormin(makevector(-7, 0, 9), makevector(2, -3, 8)),
                            makevector(-7, -3, 8), 0));
}

TEST(VectorOperations, AbsValue) {
    EXPECT_EQ(absvalue(-0.5f), 0.5f);
    EXPECT_EQ(absvalue(0), 0);
    EXPECT_EQ(absvalue(2.25f), 2.25f);
    EXPECT_EQ(absvalue(-1e30f), 1e30f);
}

TEST(BoundingBox, RoomCornersGiveTheRoom) {
    std::array<D3DVECTOR, 8> corners{};
    int i = 0;
    // Two values on each of three axes give 2 * 2 * 2 = 8 corners, which fills the array exactly.
    for (float x : {15.0f, -15.0f})
        for (float y : {4.0f, -4.0f})
            for (float z : {15.0f, -15.0f})
                corners[i++] = makevector(x, y, z);
    D3DVECTOR min{}, max{};
    boundingbox(corners, min, max);
    EXPECT_TRUE(vectorsnear(min, makevector(-15, -4, -15), 0));
    EXPECT_TRUE(vectorsnear(max, makevector(15, 4, 15), 0));
}

TEST(BoundingBox, MixesComponentsOfDifferentPoints) {
    // No single point holds all the extremes, and the first point holds none of them.
    const std::array<D3DVECTOR, 4> points{makevector(0, 0, 0), makevector(-3, 1, 2),
                                          makevector(5, -2, 1), makevector(1, 4, -6)};
    // These start values lie outside all the points. If boundingbox took the incoming min and max
    // into the comparison, -100 and 100 would survive; the expected box, (-3, -2, -6) to (5, 4,
    // 2), comes from the points alone.
    D3DVECTOR min = makevector(-100, -100, -100);
    D3DVECTOR max = makevector(100, 100, 100);
    boundingbox(points, min, max);
    EXPECT_TRUE(vectorsnear(min, makevector(-3, -2, -6), 0));
    EXPECT_TRUE(vectorsnear(max, makevector(5, 4, 2), 0));
}

TEST(BoundingBox, SinglePointIsItsOwnBox) {
    const std::array<D3DVECTOR, 1> point{makevector(2, -1, 7)};
    // Zero starts matter here too: counted as a point, they would pull min to (0, -1, 0) and max
    // to (2, 0, 7).
    D3DVECTOR min{}, max{};
    boundingbox(point, min, max);
    EXPECT_TRUE(vectorsnear(min, point[0], 0));
    EXPECT_TRUE(vectorsnear(max, point[0], 0));
}

// With no points there is no box, so the caller's values must stay; a caller that needs a defined
// result has to set them first.
TEST(BoundingBox, NoPointsLeavesMinAndMaxAlone) {
    D3DVECTOR min = makevector(1, 2, 3);
    D3DVECTOR max = makevector(4, 5, 6);
    boundingbox({}, min, max);
    EXPECT_TRUE(vectorsnear(min, makevector(1, 2, 3), 0));
    EXPECT_TRUE(vectorsnear(max, makevector(4, 5, 6), 0));
}

} // namespace
