// The X reader through LoadMeshFromXFile, on small fixtures for each feature and each fault.
#include "tests/mesh/meshfixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace {

using Position = std::array<float, 3>;

// An array brings operator== and can be printed by a failing assertion. The comparison is exact,
// with no tolerance, so tests that use it keep to coordinates that float holds without rounding.
Position positionof(const D3DVERTEX& v) {
    return {v.x, v.y, v.z};
}

// The triangles as position triples, for comparing meshes whatever their vertex order.
std::vector<std::array<Position, 3>> triangles(const LoadOutcome& mesh) {
    // Equality of two such lists still depends on the order of the triangles and on which corner
    // comes first in each. Only the numbering of the vertices drops out, along with normals and
    // texture coordinates, which are not copied here.
    std::vector<std::array<Position, 3>> out;
    // Writing the bound as i + 2 < size() skips an incomplete last triple and copes with an empty
    // list, where size() - 2 would wrap around. The indices themselves are not checked, so each
    // must be below vertices.size().
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        out.push_back({positionof(mesh.vertices[mesh.indices[i]]),
                       positionof(mesh.vertices[mesh.indices[i + 1]]),
                       positionof(mesh.vertices[mesh.indices[i + 2]])});
    return out;
}

// Each texture coordinate pair equals the x and y of its vertex, so a test can check the pairing
// by comparing tu with x and tv with y, whatever order the vertices come out in. The literal
// starts right at the header, with no leading newline: the header must be at byte 0, and
// badcases() cuts off exactly its 17 bytes.
const std::string unitQuad = R"(xof 0303txt 0032
Mesh quad {
  4;
  0.0;0.0;0.0;,
  1.0;0.0;0.0;,
  1.0;1.0;0.0;,
  0.0;1.0;0.0;;
  1;
  4;0,1,2,3;;
  MeshTextureCoords {
    4;
    0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;;
  }
}
)";

TEST(XReaderText, QuadBecomesFanWithTextureCoordinates) {
    LoadOutcome mesh = loadxbytes(unitQuad);
    ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
    EXPECT_TRUE(mesh.errorOutput.empty());
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // The fan keeps corner 0 in each triangle: face 0,1,2,3 gives (0,1,2) and (0,2,3), which also
    // keeps the winding of the face.
    ASSERT_EQ(mesh.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    for (const D3DVERTEX& v : mesh.vertices) {
        EXPECT_EQ(v.tu, v.x);
        EXPECT_EQ(v.tv, v.y);
    }
}

// A face of n corners yields n - 2 triangles, here 5 - 2 = 3. The file is also written on one line
// with integer coordinates, so neither line breaks nor decimal points may be required.
TEST(XReaderText, PolygonOfFiveCornersGivesThreeTriangles) {
    LoadOutcome mesh = loadxbytes(R"(xof 0303txt 0032
Mesh { 5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;; 1; 5;0,1,2,3,4;; }
)");
    ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
    EXPECT_EQ(mesh.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
}

TEST(XReaderText, NestedFrameTransformsApplyInnerFirst) {
    // Inner frame scales by 2, outer moves by (10, 0, 0): a point p lands at 2p + (10, 0, 0).
    LoadOutcome mesh = loadxbytes(R"(xof 0303txt 0032
Frame outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Frame inner {
    FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }
    Mesh { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;;
      MeshNormals { 1; 0;0;-1;; 1; 3;0,0,0;; } }
  }
}
)");
    ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
    ASSERT_EQ(mesh.vertices.size(), 3u);
    // Vertex 0 starts at (1,0,0), is doubled to (2,0,0) and then moved to (12,0,0). Applying the
    // outer frame first would give (1 + 10) * 2 = 22 instead, so this value alone tells the two
    // orders apart.
    EXPECT_EQ(positionof(mesh.vertices[0]), (Position{12, 0, 0}));
    EXPECT_EQ(positionof(mesh.vertices[1]), (Position{10, 2, 0}));
    EXPECT_EQ(positionof(mesh.vertices[2]), (Position{10, 0, 2}));
    // The normal keeps unit length through the scale.
    EXPECT_NEAR(mesh.vertices[0].nz, -1.0f, 1e-6);
}

TEST(XReaderText, RotatedFrameTurnsNormalsToo) {
    // 90 degrees about z as a row-vector matrix: x -> y.
    LoadOutcome mesh = loadxbytes(R"(xof 0303txt 0032
Frame { FrameTransformMatrix { 0,1,0,0, -1,0,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;; MeshNormals { 1; 1;0;0;; 1; 3;0,0,0;; } } }
)");
    ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
    // The first matrix row, 0,1,0, is where the x axis goes, so position (1,0,0) must land at
    // (0,1,0). The normal (1,0,0) must make the same turn. Reading the matrix as its transpose
    // would give -1 in both places.
    EXPECT_NEAR(mesh.vertices[0].y, 1.0f, 1e-6);
    EXPECT_NEAR(mesh.vertices[0].ny, 1.0f, 1e-6);
    EXPECT_NEAR(mesh.vertices[0].nx, 0.0f, 1e-6);
}

TEST(XReaderText, CornersWithTheirOwnNormalsSplitVertices) {
    // Two triangles share positions 0 and 2. With one normal for both they share vertices; with
    // a normal per face the shared positions are split.
    const std::string shared = R"(xof 0303txt 0032
Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;
  MeshNormals { 2; 0;0;-1;, 0;0;1;; 2; 3;0,0,0;, 3;NORMALS;; } }
)";
    // The search is case sensitive, so it passes over MeshNormals and hits the capital
    // placeholder. The 7 is the length of that placeholder. Each call works on its own copy, which
    // leaves the shared text ready for the next one.
    auto withsecondface = [&](const std::string& normals) {
        std::string text = shared;
        text.replace(text.find("NORMALS"), 7, normals);
        return loadxbytes(text);
    };
    LoadOutcome same = withsecondface("0,0,0");
    ASSERT_EQ(same.result, 1.0f) << same.errorOutput;
    EXPECT_EQ(same.vertices.size(), 4u);

    LoadOutcome split = withsecondface("1,1,1");
    ASSERT_EQ(split.result, 1.0f) << split.errorOutput;
    // Positions 0 and 2 are used by both faces with different normals and so count twice, while 1
    // and 3 belong to one face each: 2 * 2 + 2 = 6 vertices.
    ASSERT_EQ(split.vertices.size(), 6u);
    // Indices 0 to 2 are the first face, with normal 0 pointing to -z, and indices 3 to 5 are the
    // second, with normal 1 pointing to +z. Going through the index list avoids relying on where
    // the split vertices are stored.
    for (size_t i = 0; i < split.indices.size(); ++i)
        EXPECT_EQ(split.vertices[split.indices[i]].nz, i < 3 ? -1.0f : 1.0f) << "corner " << i;
    EXPECT_EQ(triangles(same), triangles(split));
}

// The normals have an index list of their own, so one normal can serve four corners. A reader that
// paired normal i with vertex i would run past the single normal here. The header differs from the
// other text fixtures as well, and the numbers must still be read as text.
TEST(XReaderText, MeshNormalsWithFewerNormalsThanVertices) {
    LoadOutcome mesh = loadxbytes(R"(xof 0302txt 0064
Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;;
  MeshNormals { 1; 0.0;0.0;-1.0;; 1; 4;0,0,0,0;; } }
)");
    ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
    EXPECT_EQ(mesh.vertices.size(), 4u);
    for (const D3DVERTEX& v : mesh.vertices)
        EXPECT_EQ(v.nz, -1.0f);
}

// The animation refers to quad before the mesh is defined, and that reference must neither draw
// the mesh a second time nor remove it from its own place. The braces inside the quoted string
// must not count as the end of an object, or everything after them would be read at the wrong
// level.
TEST(XReaderText, SkipsCommentsTemplatesMaterialsUnknownObjectsAndReferences) {
    LoadOutcome plain = loadxbytes(unitQuad);
    LoadOutcome decorated = loadxbytes(R"(xof 0303txt 0032 // a comment on the header line
# a hash comment
template Vector {
  <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
  FLOAT x; FLOAT y; FLOAT z;
}
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; [...] }
Header { 1; 0; 1; }
Material shared { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
AnimationSet { Animation { { quad } AnimationKey { 0; 1; 0; 3; 0.0, 0.0, 0.0;;; } } }
Mesh quad {  // trailing comment
  4;
  0.0;0.0;0.0;,   # another
  1.0;0.0;0.0;,
  1.0;1.0;0.0;,
  0.0;1.0;0.0;;
  1;
  4;0,1,2,3;;
  VertexDuplicationIndices { 4; 4; 0, 1, 2, 3; }
  MeshMaterialList { 1; 1; 0;; { shared }
    Material { 1.0;0.5;0.0;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFileName { "C:\\maps\\fur.bmp"; } } }
  MeshTextureCoords {
    4;
    0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;;
  }
  UnknownThing { 7; "text { with braces }"; SubThing { 1.5; } }
}
)");
    ASSERT_EQ(decorated.result, 1.0f) << decorated.errorOutput;
    EXPECT_EQ(triangles(decorated), triangles(plain));
}

TEST(XReaderText, MergesMeshesAndDrawsReferencedMeshesWhereTheyAreReferenced) {
    LoadOutcome mesh = loadxbytes(R"(xof 0303txt 0032
Mesh A { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
Mesh B { 3; 0;0;5;, 1;0;5;, 0;1;5;; 1; 3;0,2,1;; }
Frame { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,7,0,1;; } { A } }
)");
    ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
    // Two meshes of one triangle each give 6 indices. If A were drawn in its own place as well as
    // through the frame there would be 9.
    ASSERT_EQ(mesh.indices.size(), 6u);
    // B stays where it is; A only appears through the frame, moved up by 7.
    std::vector<float> ys;
    for (const D3DVERTEX& v : mesh.vertices)
        ys.push_back(v.y);
    // A has y values 0, 0, 1, which the frame turns into 7, 7, 8. B keeps 0, 0, 1. So 7 and 0 each
    // occur twice, and an untransformed copy of A would raise the count of zeros to four.
    EXPECT_EQ(std::count(ys.begin(), ys.end(), 7.0f), 2);
    EXPECT_EQ(std::count(ys.begin(), ys.end(), 0.0f), 2);
    // Each mesh numbers its vertices from 0 in the file, so merging has to shift the indices of
    // the later one. This checks that none ends up outside the merged vertex list.
    for (uint16_t index : mesh.indices)
        EXPECT_LT(index, mesh.vertices.size());
}

// Numbers in every notation exporters write read as a full conversion reads them: plain
// decimals, exponents short and long, powers beyond what one exact operation covers.
TEST(XReaderText, NumbersReadAsAFullConversionReadsThem) {
    // The length of this list must stay a multiple of three, because the faces below take the
    // numbers in threes. The values must also differ from one another, since each is expected to
    // come out as its own vertex. 1E22 is the largest power of ten a double holds exactly, so 1e23
    // lies just past it.
    const std::vector<std::string> numbers = {"9.99964E-01",
                                              "-8.48508E-03",
                                              "3.599973E-05",
                                              "0.00E+00",
                                              "1E22",
                                              "1e-22",
                                              "5e+3",
                                              "123456789012345e-7",
                                              "1.5e0005",
                                              "1e23",
                                              "2.5E-30",
                                              "0.1",
                                              "-7",
                                              "1234567.890123",
                                              "1.0000000000000002",
                                              ".5",
                                              "-.25e1",
                                              "-1.5e-3"};
    std::string text = "xof 0303txt 0032\nMesh { " + std::to_string(numbers.size()) + ";\n";
    for (const std::string& number : numbers)
        text += number + ";0;0;,\n";
    // The last character is the newline after the final comma, so the vertex list ends in ";,;"
    // and the reader has to take that run of separators as the end of the list. In the face list
    // below, the last character is the comma itself and the end becomes ";;".
    text.back() = ';';
    // One triangle for every three numbers, so that every vertex is used, in order.
    text += "\n" + std::to_string(numbers.size() / 3) + ";";
    for (size_t i = 0; i < numbers.size(); i += 3)
        text += " 3;" + std::to_string(i) + "," + std::to_string(i + 1) + "," +
                std::to_string(i + 2) + ";,";
    text.back() = ';';
    text += " }\n";
    LoadOutcome mesh = loadxbytes(text);
    ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
    // All points lie on the x axis, so each triangle has zero area. They have to be kept all the
    // same, or vertices would be missing and the comparison by position i would no longer line up.
    ASSERT_EQ(mesh.vertices.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The value is rounded to double first and to float second, and the reader has to match
        // that sequence. Converting straight to float can differ in the last bit for some inputs.
        float expected = float(std::strtod(numbers[i].c_str(), nullptr));
        // Comparing the bytes allows no rounding error at all and would also tell -0 from 0, which
        // == does not.
        EXPECT_EQ(std::memcmp(&mesh.vertices[i].x, &expected, sizeof expected), 0)
            << numbers[i] << " read as " << mesh.vertices[i].x << ", not " << expected;
    }
}

TEST(XReaderText, MeshWithoutNormalsGetsOutwardFaceNormals) {
    // Clockwise as seen from -z, so the face looks toward -z.
    LoadOutcome mesh = loadxbytes(R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }
)");
    ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
    // With edges (0,1,0) and (1,0,0) from the first corner, the cross product is (0,0,-1).
    // Swapping the order of the edges would flip the sign and turn the face inside out.
    for (const D3DVERTEX& v : mesh.vertices)
        EXPECT_NEAR(v.nz, -1.0f, 1e-6);
}

// Files that bend the format the way real exporters do, each beside the plain file it means.
struct LenientCase {
    const char* label;
    std::string bent;
    std::string plain;
};

// The mesh stands outside the frame and is drawn by reference, so a name that is not matched
// changes the result: the quad would not appear 7 higher. The animated name is written directly
// against its braces, which means a name also has to end at a brace and not just at a space.
std::string framedquad(const std::string& frame, const std::string& mesh,
                       const std::string& animated) {
    return "xof 0303txt 0032\nMesh " + mesh +
           " { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;; }\n"
           "Frame " +
           frame + " { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,7,0,1;; } { " + mesh +
           " } }\nAnimationSet { Animation { {" + animated +
           "} AnimationKey { 0; 1; 0; 3; 0.0, 0.0, 0.0;;; } } }\n";
}

// A frame named frame inside another frame, drawing the mesh named mesh, with the animation after
// them; between stands between the frames and the animation.
std::string nestedframes(const std::string& frame, const std::string& mesh,
                         const std::string& between) {
    return "xof 0303txt 0032\nMesh " + mesh +
           " { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;; }\n"
           "Frame outer {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,7,0,1;; }\n"
           "  Frame " +
           frame + " {\n    FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n    { " +
           mesh + " }\n  }\n}\n" + between + "AnimationSet { Animation { { " + frame +
           " } AnimationKey { 0; 1; 0; 3; 0.0, 0.0, 0.0;;; } } }\n";
}

// Bent and plain files may use different names because only the loaded vertices and indices are
// compared. What matters is that definition and reference agree within one file. In the
// digits-only case, { 0310 } must be taken as a reference although it looks like a number. The
// surplus braces all follow at least one complete object; one before any object is refused, as
// badcases() shows.
std::vector<LenientCase> lenientcases() {
    return {
        {"surplus_closing_brace", unitQuad + "}\n", unitQuad},
        {"surplus_braces_and_separator", unitQuad + "} ;\n}\n", unitQuad},
        {"surplus_brace_between_objects", nestedframes("inner", "part", "}\n"),
         nestedframes("inner", "part", "")},
        {"names_of_digits_only", nestedframes("294", "0310", ""),
         nestedframes("inner", "part", "")},
        {"names_starting_with_digits", framedquad("294_screen", "01_part", "294_screen"),
         framedquad("screen", "part", "screen")},
        {"odd_characters_in_names", framedquad("x3ds_Gound8&2", "mesh@1:a*b", "x3ds_Gound8&2"),
         framedquad("x3ds_Gound82", "mesh1ab", "x3ds_Gound82")},
    };
}

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as the type. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const LenientCase& lenient, std::ostream* out) {
    *out << lenient.label;
}

class XReaderLenient : public testing::TestWithParam<LenientCase> {};

TEST_P(XReaderLenient, ReadsTheBentFileAsThePlainOne) {
    const LenientCase& lenient = GetParam();
    // The plain file is loaded and asserted first, so a broken fixture is reported as such and not
    // as a failure to read the bent one.
    LoadOutcome plain = loadxbytes(lenient.plain, "plain.x");
    ASSERT_EQ(plain.result, 1.0f) << plain.errorOutput;
    LoadOutcome bent = loadxbytes(lenient.bent, "bent.x");
    ASSERT_EQ(bent.result, 1.0f) << bent.errorOutput;
    EXPECT_TRUE(bent.errorOutput.empty()) << bent.errorOutput;
    EXPECT_EQ(bent.indices, plain.indices);
    // The sizes must be known to match before the memory comparison, which reads as many bytes
    // from the bent vertices as the plain ones occupy. That comparison covers normals and texture
    // coordinates as well as positions.
    ASSERT_EQ(bent.vertices.size(), plain.vertices.size());
    EXPECT_EQ(std::memcmp(bent.vertices.data(), plain.vertices.data(),
                          plain.vertices.size() * sizeof(D3DVERTEX)),
              0);
}

INSTANTIATE_TEST_SUITE_P(BentFiles, XReaderLenient, testing::ValuesIn(lenientcases()),
                         [](const testing::TestParamInfo<LenientCase>& info) {
                             return info.param.label;
                         });

// The parameterised cases only show that two files load alike. This one fixes the actual place:
// the quad has y values 0 and 1, so drawn through the frame they are 7 and 8, and drawn in place
// they would fall below 7.
TEST(XReaderLenientNames, ReferenceWithDigitsAndSymbolsFindsItsMesh) {
    // Drawn only through the frame's reference, so the quad lands 7 higher.
    LoadOutcome mesh = loadxbytes(framedquad("2&frame", "01_part&x", "2&frame"));
    ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
    ASSERT_EQ(mesh.vertices.size(), 4u);
    for (const D3DVERTEX& v : mesh.vertices)
        EXPECT_GE(v.y, 7.0f);
}

// The header is a parameter and replaces whatever the writer starts with. The mesh has the same
// positions, face and texture coordinates as unitQuad, so the two must be changed together. The
// extra template and material must leave the geometry untouched.
BinaryWriter binaryquad(const std::string& header) {
    BinaryWriter w;
    w.bytes = header;
    w.token(0x1F).name("Coords2d").open().token(0x2A).name("u").token(0x14).close(); // a template
    w.name("Mesh").name("quad").open();
    w.integers({4}).floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    // The face count, the corner count and the corners share one integer list: 1 face, 4 corners,
    // then 0,1,2,3. The reader therefore has to take counts and indices from the middle of a list
    // and not expect a new list for each field.
    w.integers({1, 4, 0, 1, 2, 3});
    w.name("MeshTextureCoords").open().integers({4}).floats({0, 0, 1, 0, 1, 1, 0, 1}).close();
    w.name("MeshMaterialList").open().integers({1, 1, 0});
    w.name("Material").open().floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    // The three closes end the texture name, the material and the material list, in that order.
    // The mesh itself is closed by the next statement.
    w.name("TextureFilename").open().string("fur.bmp").close().close().close();
    w.close();
    return w;
}

TEST(XReaderBinary, GivesTheSameMeshAsText) {
    LoadOutcome text = loadxbytes(unitQuad);
    LoadOutcome binary = loadxbytes(binaryquad("xof 0303bin 0032").bytes, "quad_bin.x");
    ASSERT_EQ(binary.result, 1.0f) << binary.errorOutput;
    EXPECT_EQ(triangles(binary), triangles(text));
    // The triangle comparison looks at positions only, so the texture coordinates need this check
    // of their own.
    for (const D3DVERTEX& v : binary.vertices)
        EXPECT_EQ(v.tu, v.x);
}

TEST(XReaderBinary, SixtyFourBitFloats) {
    BinaryWriter w;
    w.bytes = "xof 0302bin 0064";
    w.name("Mesh").open().integers({3}).token(7);
    const double values[] = {0, 0, 0, 0, 1, 0, 1, 0, 0};
    std::string list;
    uint32_t count = 9;
    // The count and the values are appended by hand: 4 bytes for the number of values, then 9
    // doubles of 8 bytes each, which is 72 bytes in the host's byte order. The width has to come
    // from the 0064 in the header; reading 4 bytes per value would give wrong positions and leave
    // half the data behind.
    w.bytes.append(reinterpret_cast<const char*>(&count), 4);
    w.bytes.append(reinterpret_cast<const char*>(values), sizeof values);
    w.integers({1, 3, 0, 1, 2}).close();
    LoadOutcome mesh = loadxbytes(w.bytes, "double.x");
    ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(positionof(mesh.vertices[1]), (Position{0, 1, 0}));
}

TEST(XReaderCompressed, BinaryAndTextInflateToTheSameMesh) {
    LoadOutcome text = loadxbytes(unitQuad);
    std::string binary = binaryquad("xof 0303bin 0032").bytes;
    // Small chunks make later chunks refer back into earlier ones.
    for (size_t chunk : {size_t(40), size_t(4096)}) {
        LoadOutcome bzip = loadxbytes(mszipcompress(binary, chunk), "quad_bzip.x");
        ASSERT_EQ(bzip.result, 1.0f) << bzip.errorOutput;
        EXPECT_EQ(triangles(bzip), triangles(text)) << "chunks of " << chunk;
        LoadOutcome tzip = loadxbytes(mszipcompress(unitQuad, chunk), "quad_tzip.x");
        ASSERT_EQ(tzip.result, 1.0f) << tzip.errorOutput;
        EXPECT_EQ(triangles(tzip), triangles(text)) << "chunks of " << chunk;
    }
}

// Each triangle gets three vertices of its own at x = 0, 1, 2 and so on. No two positions are
// equal, so nothing can be merged and the vertex count is exactly three times the argument.
std::string bigmesh(size_t triangleCount) {
    std::string text = "xof 0303txt 0032\nMesh {\n" + std::to_string(3 * triangleCount) + ";\n";
    for (size_t i = 0; i < 3 * triangleCount; ++i)
        text += std::to_string(i) + ";0;0;,\n";
    text.back() = ';';
    text += std::to_string(triangleCount) + ";\n";
    for (size_t i = 0; i < triangleCount; ++i)
        text += "3;" + std::to_string(3 * i) + "," + std::to_string(3 * i + 1) + "," +
                std::to_string(3 * i + 2) + ";,\n";
    text.back() = ';';
    return text + "}\n";
}

TEST(XReaderLimits, AcceptsExactly65535VerticesAndRefusesMore) {
    // 3 * 21845 = 65535 vertices use indices 0 to 65534, which 16 bits can hold. One more triangle
    // makes 65538, and the refusal must mention the limit.
    LoadOutcome fits = loadxbytes(bigmesh(21845), "fits.x");
    ASSERT_EQ(fits.result, 1.0f) << fits.errorOutput;
    EXPECT_EQ(fits.vertices.size(), 65535u);
    LoadOutcome toobig = loadxbytes(bigmesh(21846), "toobig.x");
    EXPECT_LT(toobig.result, 0);
    EXPECT_NE(toobig.errorOutput.find("65535"), std::string::npos) << toobig.errorOutput;
}

// A triangle of three vertices with its last face index, its face's corner count and one child
// object given.
std::string trianglewith(int lastIndex, int corners, const std::string& child) {
    return "xof 0303txt 0032\nMesh {\n3;\n0;0;0;, 1;0;0;, 1;1;0;;\n1;\n" + std::to_string(corners) +
           ";0,1," + std::to_string(lastIndex) + ";;\n" + child + "\n}\n";
}

// The same triangle in binary form: its face list (count, then each face's corner count and
// corners) as one integer list, then one child object's bytes.
std::string binarytriangle(const std::vector<uint32_t>& faces, const std::string& child = "") {
    BinaryWriter w;
    w.bytes = "xof 0303bin 0032";
    w.name("Mesh").open().integers({3}).floats({0, 0, 0, 1, 0, 0, 1, 1, 0});
    w.integers(faces);
    // The child must go in after the face list and before the closing of the mesh, or it would not
    // be read as part of that mesh. An empty child adds nothing.
    w.bytes += child;
    return w.close().bytes;
}

// Binary skin weights for one vertex of the mesh: the frame name, then count and index as one
// integer list.
std::string binaryskinweight(uint32_t vertex) {
    BinaryWriter w;
    w.bytes.clear(); // a child object, no file header
    w.name("SkinWeights").open().string("b").integers({1, vertex}).floats({1}).close();
    return w.bytes;
}

// Every index and count check of the reader, just inside its limit and one past it.
TEST(XReaderLimits, IndexCountAndSkinWeightChecksHoldAtTheLimitAndOnePast) {
    // The cases come in pairs, one that loads and its neighbour that is refused, so a check that
    // is off by one in either direction fails a case. For texture coordinates there are two ways
    // to be wrong: more declared than the data holds, and a complete list that is shorter than the
    // vertex list.
    const struct {
        const char* label;
        std::string file;
        const char* fault; // nullptr: the file loads
    } cases[] = {
        {"face index 2 of 3 vertices", trianglewith(2, 3, ""), nullptr},
        {"face index 3 of 3 vertices", trianglewith(3, 3, ""), "face index 3 beyond 3 vertices"},
        {"normal index 1 of 2 normals",
         trianglewith(2, 3, "MeshNormals { 2; 0;0;1;, 0;0;1;; 1; 3;0,1,1;; }"), nullptr},
        {"normal index 2 of 2 normals",
         trianglewith(2, 3, "MeshNormals { 2; 0;0;1;, 0;0;1;; 1; 3;0,1,2;; }"),
         "normal index 2 beyond 2 normals"},
        {"skin weight vertex 2 of 3", trianglewith(2, 3, "SkinWeights { \"b\"; 1; 2; 1.0; }"),
         nullptr},
        {"skin weight vertex 3 of 3", trianglewith(2, 3, "SkinWeights { \"b\"; 1; 3; 1.0; }"),
         "skin weight vertex 3 beyond 3 vertices"},
        {"2 weights in the data of 2",
         trianglewith(2, 3, "SkinWeights { \"b\"; 2; 0, 1; 0.5, 0.5; }"), nullptr},
        {"3 weights in the data of 2",
         trianglewith(2, 3, "SkinWeights { \"b\"; 3; 0, 1; 0.5, 0.5; }"),
         "declares 3 weights but holds data for 2"},
        {"3 face corners in the data of 3", trianglewith(2, 3, ""), nullptr},
        {"4 face corners in the data of 3", trianglewith(2, 4, ""),
         "declares 4 face corners but holds data for 3"},
        {"3 texture coordinates in the data of 3",
         trianglewith(2, 3, "MeshTextureCoords { 3; 0;0;, 1;0;, 1;1;; }"), nullptr},
        {"4 texture coordinates in the data of 3",
         trianglewith(2, 3, "MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;; }"),
         "declares 4 texture coordinates but holds data for 3"},
        {"2 texture coordinates for 3 vertices",
         trianglewith(2, 3, "MeshTextureCoords { 2; 0;0;, 1;0;; }"),
         "2 texture coordinates for 3 vertices"},
        // Binary integer lists take their own path through the same checks.
        {"binary face index 2 of 3 vertices", binarytriangle({1, 3, 0, 1, 2}), nullptr},
        {"binary face index 3 of 3 vertices", binarytriangle({1, 3, 0, 1, 3}),
         "face index 3 beyond 3 vertices"},
        {"binary skin weight vertex 2 of 3", binarytriangle({1, 3, 0, 1, 2}, binaryskinweight(2)),
         nullptr},
        {"binary skin weight vertex 3 of 3", binarytriangle({1, 3, 0, 1, 2}, binaryskinweight(3)),
         "skin weight vertex 3 beyond 3 vertices"},
    };
    for (const auto& c : cases) {
        // All cases share one test, so the trace puts the label into each failure. The checks
        // below do not abort either, which lets the remaining cases run after one has failed.
        SCOPED_TRACE(c.label);
        const LoadOutcome outcome = loadxbytes(c.file, "limits.x");
        if (!c.fault) {
            EXPECT_EQ(outcome.result, 1.0f) << outcome.errorOutput;
            EXPECT_EQ(outcome.indices.size(), 3u);
            continue;
        }
        EXPECT_LT(outcome.result, 0);
        EXPECT_TRUE(outcome.indices.empty());
        EXPECT_EQ(linecount(outcome.errorOutput), 1) << outcome.errorOutput;
        EXPECT_NE(outcome.errorOutput.find(c.fault), std::string::npos) << outcome.errorOutput;
    }
}

// The label serves twice: as the test name, which limits it to letters, digits and underscores,
// and with ".x" added as the file name that the error message must contain.
struct BadCase {
    const char* label;
    std::string bytes;
    const char* fault; // a word the message must hold
};

std::vector<BadCase> badcases() {
    std::string binary = binaryquad("xof 0303bin 0032").bytes;
    std::string compressed = mszipcompress(binary, 4096);
    std::string corrupt = compressed;
    // Byte 30 lies past the 16-byte header, so the file is still recognised and the damage is met
    // later. XOR with a nonzero value is certain to change the byte, whatever it held.
    corrupt[30] ^= 0x55;
    // The four bytes are a count of 0x0FFFFFFF, or 268435455 in little-endian order, and the file
    // ends right after them. The count has to be compared with the bytes that remain before memory
    // is reserved for it.
    std::string hugeList = BinaryWriter().name("Mesh").open().token(7).bytes + "\xff\xff\xff\x0f";
    return {
        {"empty", "", "header"},
        {"not_x", "P6\n2 2\n255\nxxxxxxxxxxxxxx", "not an X file"},
        {"bad_format", "xof 0303abc 0032 Mesh {}", "format"},
        {"truncated_text", unitQuad.substr(0, unitQuad.size() / 2), "line"},
        {"count_mismatch",
         "xof 0303txt 0032\nMesh {\n4;\n0;0;0;, 1;0;0;, 1;1;0;;\n1;\n3;0,1,2;;\n}\n", "line"},
        {"index_beyond",
         "xof 0303txt 0032\nMesh {\n3;\n0;0;0;, 1;0;0;, 1;1;0;;\n1;\n3;0,1,40;;\n}\n",
         "line 6: face index 40 beyond 3 vertices"},
        {"normal_index_beyond",
         "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;;\n"
         "MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }\n",
         "normal index 1 beyond 1 normals"},
        {"normal_faces_mismatch",
         "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;;\n"
         "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }\n",
         "faces"},
        {"huge_count", "xof 0303txt 0032\nMesh {\n178956970;\n0;0;0;;\n}\n", "178956970"},
        {"huge_binary_list", hugeList, "float list"},
        {"binary_index_beyond", binarytriangle({1, 3, 0, 1, 7}), "face index 7 beyond 3 vertices"},
        {"binary_face_past_its_list", binarytriangle({1, 4, 0, 1, 2}), "declares 4 face corners"},
        {"truncated_binary", binary.substr(0, binary.size() - 30), "byte"},
        {"corrupt_compressed", corrupt, "compressed"},
        {"truncated_compressed", compressed.substr(0, compressed.size() - 10), "compressed"},
        {"unclosed", "xof 0303txt 0032\nMesh {\n3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;;\n",
         "not closed"},
        {"no_mesh", "xof 0303txt 0032\nHeader { 1; 0; 1; }\n", "no mesh"},
        {"brace_before_any_object", "xof 0303txt 0032\n}\n" + unitQuad.substr(17),
         "line 2: unexpected '}' at the top level"},
        // Lines are counted past comments and strings that span lines, and a string left open
        // is named by the line of its quote.
        {"line_after_a_comment_and_a_string",
         "xof 0303txt 0032\n// note\nNote { \"two\nlines\"; }\nMesh {\n3;\n"
         "0;0;0;, 1;0;0;, 1;1;0;;\n1;\n3;0,1,40;;\n}\n",
         "line 9: face index 40 beyond 3 vertices"},
        {"string_left_open", "xof 0303txt 0032\nMesh {\n# x\n\"open\n\n",
         "line 4: string not closed"},
        {"malformed_number_on_its_line", "xof 0303txt 0032\n\nMesh { 3; 0;0;0;,\n 1.5x;0;0;, }\n",
         "line 4: malformed number \"1.5x\""},
        {"letter_after_a_point", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1.5x;0;0;, 1;1;0;; }\n",
         "malformed number \"1.5x\""},
        {"letter_after_a_sign", "xof 0303txt 0032\nMesh { 3; 0;0;0;, -1e;0;0;, 1;1;0;; }\n",
         "malformed number \"-1e\""},
        {"name_among_the_numbers",
         "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2x;; }\n",
         "unexpected name \"2x\" in Mesh"},
        {"control_byte_in_a_name",
         "xof 0303txt 0032\nMesh qu\x01"
         "ad { }\n",
         "unexpected byte 1"},
        {"deep_nesting",
         "xof 0303txt 0032\n" +
             [] {
                 // The 5000 objects are opened and never closed. The reader has to stop at a depth
                 // limit and say so, instead of descending until the stack runs out or complaining
                 // only about the missing braces.
                 std::string s;
                 for (int i = 0; i < 5000; ++i)
                     s += "A {";
                 return s;
             }(),
         "nested"},
    };
}

void PrintTo(const BadCase& bad, std::ostream* out) {
    *out << bad.label;
}

class XReaderRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(XReaderRefuses, WithOneLineNamingFileAndFault) {
    const BadCase& bad = GetParam();
    std::string name = std::string(bad.label) + ".x";
    LoadOutcome outcome = loadxbytes(bad.bytes, name);
    EXPECT_LT(outcome.result, 0);
    // A refused file must leave nothing half loaded behind: no vertices, no indices and null
    // blocks, even when the fault comes after a complete mesh.
    EXPECT_TRUE(outcome.vertices.empty());
    EXPECT_TRUE(outcome.indices.empty());
    EXPECT_TRUE(outcome.blocksNull);
    EXPECT_EQ(linecount(outcome.errorOutput), 1) << outcome.errorOutput;
    EXPECT_NE(outcome.errorOutput.find(name), std::string::npos) << outcome.errorOutput;
    EXPECT_NE(outcome.errorOutput.find(bad.fault), std::string::npos) << outcome.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(BadFiles, XReaderRefuses, testing::ValuesIn(badcases()),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             return info.param.label;
                         });

TEST(XReaderRefusesFile, MissingFile) {
    // This goes through loadxfile with a path, because the fixtures that start from bytes always
    // have content to load. The folder does not exist either, so the open itself must fail, and
    // the message has to repeat the full path.
    LoadOutcome outcome = loadxfile("/nonexistent/folder/tiger.x");
    EXPECT_LT(outcome.result, 0);
    EXPECT_TRUE(outcome.blocksNull);
    EXPECT_EQ(linecount(outcome.errorOutput), 1);
    EXPECT_NE(outcome.errorOutput.find("/nonexistent/folder/tiger.x"), std::string::npos);
}

} // namespace
