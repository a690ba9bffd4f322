// Our generated tiger, read back through the library: closed, wound clockwise from outside,
// normals outward, the size and place the programs expect.
#include "tests/mesh/meshfixtures.h"
#include "tools/meshgen/tigershape.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numeric>

namespace {

using Vec3 = std::array<double, 3>;

Vec3 position(const D3DVERTEX& v) {
    return {v.x, v.y, v.z};
}
Vec3 sub(Vec3 a, Vec3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(Vec3 a, Vec3 b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class Tiger : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        mesh = new LoadOutcome(loadxbytes(tigerxfile(buildtiger()), "tiger.x"));
    }
    static void TearDownTestSuite() { delete mesh; }
    static LoadOutcome* mesh;

    // Vertices at the same place count as one, so seams cannot hide holes.
    std::vector<uint32_t> weldedcorners() const {
        std::map<Vec3, uint32_t> ids;
        std::vector<uint32_t> corners;
        for (uint16_t index : mesh->indices)
            corners.push_back(
                ids.emplace(position(mesh->vertices[index]), uint32_t(ids.size())).first->second);
        return corners;
    }
};
LoadOutcome* Tiger::mesh = nullptr;

TEST_F(Tiger, ReadsBackWithinTheTriangleBudget) {
    ASSERT_EQ(mesh->result, 1.0f) << mesh->errorOutput;
    size_t triangles = mesh->indices.size() / 3;
    EXPECT_GE(triangles, 1000u);
    EXPECT_LE(triangles, 4000u);
}

TEST_F(Tiger, EveryEdgeIsSharedByTwoTrianglesRunningOppositeWays) {
    std::vector<uint32_t> corners = weldedcorners();
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (size_t t = 0; t < corners.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            ++directed[{corners[t + k], corners[t + (k + 1) % 3]}];
    for (const auto& [edge, count] : directed) {
        ASSERT_EQ(count, 1) << "edge used twice the same way";
        ASSERT_EQ(directed.count({edge.second, edge.first}), 1u) << "open edge";
    }
}

TEST_F(Tiger, WoundClockwiseFromOutsideWithOutwardNormals) {
    // Clockwise from outside (Direct3D front faces) gives an outward cross product, hence a
    // positive enclosed volume; each vertex normal must agree with its triangles.
    double volume = 0;
    size_t disagreeing = 0;
    for (size_t t = 0; t < mesh->indices.size(); t += 3) {
        const D3DVERTEX* v[3] = {&mesh->vertices[mesh->indices[t]],
                                 &mesh->vertices[mesh->indices[t + 1]],
                                 &mesh->vertices[mesh->indices[t + 2]]};
        Vec3 face =
            cross(sub(position(*v[1]), position(*v[0])), sub(position(*v[2]), position(*v[0])));
        volume += dot(position(*v[0]), cross(position(*v[1]), position(*v[2]))) / 6;
        for (const D3DVERTEX* corner : v)
            if (dot(face, {corner->nx, corner->ny, corner->nz}) <= 0) ++disagreeing;
    }
    EXPECT_GT(volume, 0.1);
    EXPECT_EQ(disagreeing, 0u);
}

TEST_F(Tiger, StandsOnTheGroundCentredAndSizedLikeTheScene) {
    Vec3 low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    for (const D3DVERTEX& v : mesh->vertices) {
        Vec3 p = position(v);
        for (int k = 0; k < 3; ++k)
            low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
        EXPECT_TRUE(v.tu >= 0 && v.tu <= 1 && v.tv >= 0 && v.tv <= 1);
    }
    EXPECT_NEAR(low[1], -0.75, 1e-5);
    EXPECT_NEAR(high[1], 0.75, 0.1);
    EXPECT_NEAR(high[0] - low[0], 2.0, 0.2);
    EXPECT_NEAR(low[0] + high[0], 0.0, 1e-4);
    EXPECT_NEAR(low[2] + high[2], 0.0, 1e-4);
    EXPECT_LT(high[2] - low[2], high[0] - low[0]);
}

TEST_F(Tiger, StandsOnFourPawsAndHoldsItsHeadHighest) {
    // The ground touches a sole under each corner of the body; the highest point (the ears) is
    // at the front.
    std::map<std::pair<bool, bool>, int> soleVertices;
    const D3DVERTEX* highest = &mesh->vertices.front();
    for (const D3DVERTEX& v : mesh->vertices) {
        if (v.y < -0.75f + 1e-4f) ++soleVertices[{v.x > 0, v.z > 0}];
        if (v.y > highest->y) highest = &v;
    }
    EXPECT_EQ(soleVertices.size(), 4u);
    for (const auto& [corner, count] : soleVertices)
        EXPECT_GE(count, 3) << "front " << corner.first << " left " << corner.second;
    EXPECT_GT(highest->x, 0.3f);
}

} // namespace
