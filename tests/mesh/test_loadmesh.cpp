// loadmesh's copies of the library's blocks, the run-time binding, and MatrixMult.
#include "common/scene/loadmesh.h"
#include "common/scene/meshlibrary.h"
#include "platform/win32/errors.h"
#include "tests/mesh/meshfixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

std::string writefixture(const std::string& name, const std::string& text) {
    // The process id keeps the files apart when ctest runs the tests side by side.
    std::filesystem::path path =
        std::filesystem::path(testing::TempDir()) / (std::to_string(getpid()) + "-" + name);
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is returned.
    std::ofstream(path) << text;
    return path.string();
}

// The texture coordinates of the second vertex are (0, 1), which gives the later tests a non-zero
// tv to look for.
const std::string triangleFile = R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; MeshTextureCoords { 3; 0;0;, 0;1;, 1;0;; } }
)";
// All corners lie at z = 5, so data left over from this mesh is easy to tell from the triangle at
// z = 0. The single four-cornered face becomes two triangles, so the mesh has 4 vertices and 6
// indices.
const std::string quadFile = R"(xof 0303txt 0032
Mesh { 4; 0;0;5;, 0;2;5;, 2;2;5;, 2;0;5;; 1; 4;0,1,2,3;; }
)";

// Looks at bytes, not float values, so even -0.0f would fail.
bool iszero(const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
}

TEST(LoadMesh, CountsOfZeroLeaveOneZeroedElementEach) {
    // The vectors and counts start with non-zero contents and other sizes, so the checks below
    // fail if loadmesh leaves them untouched on a refused file.
    std::vector<D3DVERTEX> vertices(5, D3DVERTEX{1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<uint16_t> indices(7, 9);
    int32_t vertexCount = 3, indexCount = 3;
    testing::internal::CaptureStderr();
    float result = loadmesh(writefixture("broken.x", "xof 0303txt 0032\nMesh {"), vertices,
                            vertexCount, indices, indexCount);
    testing::internal::GetCapturedStderr();
    EXPECT_LT(result, 0);
    EXPECT_EQ(vertexCount, 0);
    EXPECT_EQ(indexCount, 0);
    // The count says 0 but the vector holds one element, so its first element can still be
    // addressed.
    ASSERT_EQ(vertices.size(), 1u);
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_TRUE(iszero(&vertices[0], sizeof(D3DVERTEX)));
    EXPECT_EQ(indices[0], 0);
}

// loadmesh and loadxfile read the same file, and the second gives the library's own blocks to
// compare with. The vectors are one longer than the counts say: for the quad, 5 vertices for a
// count of 4 and 7 indices for a count of 6. Code that needs the real number must use the counts,
// not size().
TEST(LoadMesh, CopiesTheLibraryBlocksByteForByteWithOneZeroedElementAfter) {
    std::string path = writefixture("quad.x", quadFile);
    std::vector<D3DVERTEX> vertices;
    std::vector<uint16_t> indices;
    int32_t vertexCount = 0, indexCount = 0;
    EXPECT_EQ(loadmesh(path, vertices, vertexCount, indices, indexCount), 1.0f);
    LoadOutcome direct = loadxfile(path);
    ASSERT_EQ(vertexCount, int32_t(direct.vertices.size()));
    ASSERT_EQ(indexCount, int32_t(direct.indices.size()));
    ASSERT_EQ(vertices.size(), direct.vertices.size() + 1);
    ASSERT_EQ(indices.size(), direct.indices.size() + 1);
    EXPECT_EQ(std::memcmp(vertices.data(), direct.vertices.data(), 32 * direct.vertices.size()), 0);
    EXPECT_EQ(std::memcmp(indices.data(), direct.indices.data(), 2 * direct.indices.size()), 0);
    EXPECT_TRUE(iszero(&vertices.back(), sizeof(D3DVERTEX)));
    EXPECT_EQ(indices.back(), 0);
}

// The larger mesh goes first, so that anything not cleared by the second load would show up as
// extra elements or old values.
TEST(LoadMesh, SecondLoadReplacesTheFirst) {
    std::vector<D3DVERTEX> vertices;
    std::vector<uint16_t> indices;
    int32_t vertexCount = 0, indexCount = 0;
    loadmesh(writefixture("quad.x", quadFile), vertices, vertexCount, indices, indexCount);
    ASSERT_EQ(vertexCount, 4);
    loadmesh(writefixture("triangle.x", triangleFile), vertices, vertexCount, indices, indexCount);
    EXPECT_EQ(vertexCount, 3);
    EXPECT_EQ(indexCount, 3);
    ASSERT_EQ(vertices.size(), 4u);
    // Three indices of the triangle, then the zeroed extra element.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0}));
    EXPECT_EQ(vertices[1].y, 1.0f);
    EXPECT_EQ(vertices[1].tv, 1.0f);
    EXPECT_EQ(vertices[0].z, 0.0f); // nothing left of the quad at z = 5
}

TEST(MeshLibraryBinding, MissingLibraryRaisesNamingIt) {
    const std::string path = "/nonexistent/folder/libMatrix.so";
    try {
        bindmeshexport(path, "LoadMeshFromXFile");
        // Reached only if nothing was thrown. FAIL records the failure and returns from the test
        // without throwing, so the handler below can't mistake it for the expected error.
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_TRUE(FAILED(error.code()));
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

// The library itself opens here and only the lookup fails, so the message must name both the
// export and the library searched.
TEST(MeshLibraryBinding, MissingExportRaisesNamingIt) {
    try {
        bindmeshexport(meshlibrarypath(), "NoSuchExport");
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_TRUE(FAILED(error.code()));
        EXPECT_NE(std::string(error.what()).find("NoSuchExport"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find(meshlibrarypath()), std::string::npos);
    }
}

// An absolute path finds the same file whatever directory the program was started in.
TEST(MeshLibraryBinding, LibraryPathIsAbsolute) {
    EXPECT_EQ(meshlibrarypath().front(), '/');
    EXPECT_TRUE(std::filesystem::exists(meshlibrarypath()));
}

// Fills the sixteen floats in storage order through a pointer to the first. The formula mixes
// signs and sizes without a regular pattern: with start 1, element 3 is 1 + 2 - 3 = 0 and element
// 4 is 1 + 2 - 4 = -1. The values are small whole numbers, so products and sums are exact in float
// in whatever order they are added, and results can be compared by bytes.
D3DMATRIX numbered(float start) {
    D3DMATRIX m;
    float* e = &m._11;
    for (int i = 0; i < 16; ++i)
        e[i] = start + float(i * i % 7) - float(i);
    return m;
}

// The plain sum that MatrixMult must match: element (i, j) is row i of b times column j of a. With
// row vectors, as Direct3D uses them, that applies b first and then a. It builds a separate
// result, so it never reads an element it has already overwritten.
D3DMATRIX reference(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    const float* ea = &a._11;
    const float* eb = &b._11;
    float* er = &r._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += ea[k * 4 + j] * eb[i * 4 + k];
            er[i * 4 + j] = sum;
        }
    return r;
}

bool same(const D3DMATRIX& x, const D3DMATRIX& y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
}

TEST(MatrixMult, TransformsByBThenA) {
    // b scales x by 2, a moves by (1, 0, 0): the point (1, 0, 0) goes to (3, 0, 0).
    D3DMATRIX a{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    D3DMATRIX b{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DMATRIX result{};
    MatrixMult(result, a, b);
    // For the row vector (1, 0, 0, 1) the new x is _11 + _41. Here that is 2 + 1 = 3; in the
    // opposite order the move would be scaled as well, giving 2 + 2 = 4.
    EXPECT_EQ(result._11 + result._41, 3.0f);
    EXPECT_EQ(result._11, 2.0f);
}

TEST(MatrixMult, MatchesTheSumAndLeavesOperandsWhenAliased) {
    const D3DMATRIX a = numbered(1), b = numbered(-3);
    D3DMATRIX result{}, copyA = a, copyB = b;
    MatrixMult(result, copyA, copyB);
    EXPECT_TRUE(same(result, reference(a, b)));
    EXPECT_TRUE(same(copyA, a));
    EXPECT_TRUE(same(copyB, b));

    // The result may be the same object as either operand. Writing elements while still reading
    // the operand would spoil later sums, so both cases are compared with a reference made from
    // the untouched matrices.
    D3DMATRIX aliasA = a;
    MatrixMult(aliasA, aliasA, b);
    EXPECT_TRUE(same(aliasA, reference(a, b)));
    D3DMATRIX aliasB = b;
    MatrixMult(aliasB, a, aliasB);
    EXPECT_TRUE(same(aliasB, reference(a, b)));
}

} // namespace
