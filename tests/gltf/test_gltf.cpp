// xmesh gltf as a user runs it, the files read back: every corpus file the reader loads keeps the
// reader's triangles (positions, normals, texture coordinates) in glTF's convention; a small
// file with each feature (frames, material, texture, skin, animation set) shows each where glTF
// keeps it; faults and what glTF cannot hold are named on standard error.
#include "command.h"
#include "corpusfolder.h"
#include "glbfile.h"
#include "meshlib/filebytes.h"
#include "meshlib/xfile.h"
#include "picture.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

struct Converted {
    CommandRun run;
    GlbFile glb;
    std::string readError;
};

// xmesh gltf with arguments; the .glb at out read back when the run succeeds.
Converted convert(const std::vector<std::string>& arguments, const std::string& out) {
    std::string command = shellquoted(DEMO3D_BIN_DIR "/xmesh") + " gltf";
    for (const std::string& argument : arguments)
        command += " " + shellquoted(argument);
    Converted c;
    c.run = runcommand(command);
    if (c.run.status == 0 && !readglbfile(out, c.glb, c.readError) && c.readError.empty())
        c.readError = "unreadable";
    return c;
}

double distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The reader's triangles as glTF shows them: z negated, corners a, c, b.
std::vector<WorldTriangle> readertriangles(const MeshBlocks& mesh) {
    std::vector<WorldTriangle> out;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        WorldTriangle t;
        const size_t order[3] = {0, 2, 1};
        for (size_t k = 0; k < 3; ++k) {
            const D3DVERTEX& v = mesh.vertices[mesh.indices[i + order[k]]];
            t[k] = {{v.x, v.y, -double(v.z)}, {v.nx, v.ny, -double(v.nz)}, {v.tu, v.tv}};
        }
        out.push_back(t);
    }
    return out;
}

// How many of expected have no triangle in shown with the same corners in the same order
// (positions within tolerance, normals within about 2.5 degrees, texture coordinates within
// 1e-4); a zero normal in expected, which glTF cannot hold, matches any. Each shown triangle
// matches once. Triangles are found through a grid of their first
// corners.
size_t unmatched(const std::vector<WorldTriangle>& expected,
                 const std::vector<WorldTriangle>& shown, double tolerance) {
    auto cell = [&](const Vec3& p) {
        return std::array<long, 3>{long(std::floor(p[0] / (4 * tolerance))),
                                   long(std::floor(p[1] / (4 * tolerance))),
                                   long(std::floor(p[2] / (4 * tolerance)))};
    };
    std::map<std::array<long, 3>, std::vector<size_t>> grid;
    for (size_t i = 0; i < shown.size(); ++i)
        grid[cell(shown[i][0].position)].push_back(i);
    std::vector<bool> used(shown.size(), false);
    auto same = [&](const WorldTriangle& a, const WorldTriangle& b) {
        for (size_t k = 0; k < 3; ++k)
            if (distance(a[k].position, b[k].position) > tolerance ||
                (dot(a[k].normal, a[k].normal) > 0 && dot(a[k].normal, b[k].normal) < 0.999) ||
                std::abs(a[k].uv[0] - b[k].uv[0]) > 1e-4 ||
                std::abs(a[k].uv[1] - b[k].uv[1]) > 1e-4)
                return false;
        return true;
    };
    size_t missing = 0;
    for (const WorldTriangle& t : expected) {
        std::array<long, 3> c = cell(t[0].position);
        bool found = false;
        for (long dx = -1; dx <= 1 && !found; ++dx)
            for (long dy = -1; dy <= 1 && !found; ++dy)
                for (long dz = -1; dz <= 1 && !found; ++dz) {
                    auto at = grid.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (at == grid.end()) continue;
                    for (size_t i : at->second)
                        if (!used[i] && same(t, shown[i])) {
                            used[i] = found = true;
                            break;
                        }
                }
        missing += !found;
    }
    return missing;
}

std::vector<std::string> corpusfiles() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(corpusroot() + "/xfiles"))
        if (entry.is_regular_file() && entry.path().extension() != ".md")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string scratchfolder() {
    return makefolder("demo3d-gltf");
}

TEST(GltfCorpus, EveryFileTheReaderLoadsKeepsItsTrianglesInGltfSpace) {
    SKIP_WITHOUT_CORPUS("xfiles");
    std::string folder = scratchfolder();
    std::vector<std::string> files = corpusfiles();
    files.push_back(DEMO3D_BIN_DIR "/tiger.x");
    int converted = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        MeshBlocks mesh;
        try {
            FileBytes bytes(path.c_str());
            mesh = readxfile(bytes.bytes());
        } catch (const XFileError&) {
            // The reader refuses it: so must the export, with a message naming the file.
            Converted c = convert({path, "-o", folder + "/refused.glb"}, folder + "/refused.glb");
            EXPECT_EQ(c.run.status, 1);
            EXPECT_NE(c.run.output.find(path), std::string::npos) << c.run.output;
            continue;
        }
        std::string out = folder + "/" + fs::path(path).filename().string() + ".glb";
        Converted c = convert({path, "-o", out}, out);
        ASSERT_EQ(c.run.status, 0) << c.run.output;
        ASSERT_EQ(c.readError, "");
        std::vector<WorldTriangle> shown = worldtriangles(c.glb);
        // Tolerance relative to the mesh's size: the export composes float matrices.
        double size = 0;
        for (const D3DVERTEX& v : mesh.vertices)
            size = std::max(
                {size, std::abs(double(v.x)), std::abs(double(v.y)), std::abs(double(v.z))});
        EXPECT_EQ(shown.size(), mesh.indices.size() / 3);
        EXPECT_EQ(unmatched(readertriangles(mesh), shown, 1e-4 * std::max(size, 1.0)), 0u);
        ++converted;
    }
    EXPECT_GE(converted, 20);
}

// The tiger's normals point outward and its triangles run clockwise as seen from outside; in
// glTF they must run counter-clockwise, so each triangle's right-handed normal agrees with its
// corners' normals.
TEST(GltfTiger, FrontFacesRunCounterClockwiseAroundTheOutwardNormals) {
    std::string folder = scratchfolder();
    Converted c =
        convert({DEMO3D_BIN_DIR "/tiger.x", "-o", folder + "/tiger.glb"}, folder + "/tiger.glb");
    ASSERT_EQ(c.run.status, 0) << c.run.output;
    std::vector<WorldTriangle> triangles = worldtriangles(c.glb);
    ASSERT_GT(triangles.size(), 1000u);
    size_t inward = 0;
    for (const WorldTriangle& t : triangles) {
        Vec3 u, v;
        for (size_t k = 0; k < 3; ++k)
            u[k] = t[1].position[k] - t[0].position[k], v[k] = t[2].position[k] - t[0].position[k];
        Vec3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        Vec3 corners{};
        for (const WorldCorner& corner : t)
            for (size_t k = 0; k < 3; ++k)
                corners[k] += corner.normal[k];
        inward += dot(n, corners) <= 0;
    }
    EXPECT_EQ(inward, 0u);
}

// A frame tree (Root moved by (1, 2, 3), Bone under it turned a quarter about y and raised by 1),
// a quad in Root with a textured material, skin weights on Bone and on a frame that is not there,
// and an animation set with position and rotation keys for Bone whose first rotation is Bone's
// own pose.
const char* const fixture = R"(xof 0303txt 0032
Material Red {
 1.0;0.0;0.0;1.0;;
 20.0;
 0.5;0.5;0.5;;
 0.1;0.2;0.3;;
 TextureFilename { "skin.bmp"; }
}
Frame Root {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 1.0,2.0,3.0,1.0;; }
 Frame Bone {
  FrameTransformMatrix { 0.0,0.0,-1.0,0.0, 0.0,1.0,0.0,0.0, 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,1.0;; }
 }
 Mesh Quad {
  4;
  -1.0;0.0;0.5;, 1.0;0.0;0.5;, 1.0;1.0;0.5;, -1.0;1.0;0.5;;
  1;
  4;0,3,2,1;;
  MeshNormals { 1; 0.0;0.0;-1.0;; 1; 4;0,0,0,0;; }
  MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }
  MeshMaterialList { 1; 1; 0;; { Red } }
  SkinWeights {
   "Bone"; 2; 2,3; 1.0,1.0;
   0.0,0.0,1.0,0.0, 0.0,1.0,0.0,0.0, -1.0,0.0,0.0,0.0, 0.0,-1.0,0.0,1.0;;
  }
  SkinWeights {
   "Tail"; 1; 0; 1.0;
   1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;;
  }
 }
}
AnimTicksPerSecond { 10; }
AnimationSet Walk {
 Animation {
  { Bone }
  AnimationKey { 2; 2; 0;3;0.0,1.0,0.0;;, 10;3;0.0,2.0,0.5;;; }
  AnimationKey { 0; 2; 0;4;0.707107,0.0,-0.707107,0.0;;, 10;4;1.0,0.0,0.0,0.0;;; }
 }
}
)";

// A 2 x 1 24-bit BMP: red then blue.
std::string twopixelbmp() {
    const unsigned char bytes[] = {
        'B',  'M',  62, 0, 0,    0,    0, 0, 0, 0, 54, 0, 0, 0, // file header
        40,   0,    0,  0, 2,    0,    0, 0, 1, 0, 0,  0, 1, 0,
        24,   0,    0,  0, 0,    0,    8, 0, 0, 0, // info
        0x13, 0x0B, 0,  0, 0x13, 0x0B, 0, 0, 0, 0, 0,  0, 0, 0,
        0,    0,    0,  0, 255,  255,  0, 0, 0, 0}; // one row: blue-green-red per pixel, padded to
                                                    // 8
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

struct Fixture {
    std::string folder = scratchfolder();
    std::string xfile = folder + "/quad.x", glb = folder + "/quad.glb";
    Fixture() { writefile(xfile, fixture); }
};

int nodenamed(const GlbFile& glb, const std::string& name) {
    for (size_t i = 0; i < glb.json["nodes"].size(); ++i)
        if (glb.json["nodes"][i].value("name", "") == name) return int(i);
    return -1;
}

void expectnear(const std::vector<double>& shown, const std::vector<double>& expected,
                double tolerance = 1e-5) {
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i], expected[i], tolerance) << "element " << i;
}

// q and -q are one rotation.
void expectsamerotation(const std::vector<double>& shown, const std::vector<double>& expected) {
    ASSERT_EQ(shown.size(), 4u);
    double d = 0;
    for (size_t i = 0; i < 4; ++i)
        d += shown[i] * expected[i];
    EXPECT_NEAR(std::abs(d), 1, 1e-5);
}

TEST(GltfFixture, FramesMaterialAndAnimationLandWhereGltfKeepsThem) {
    Fixture f;
    Converted c = convert({f.xfile}, f.glb); // the default output: FILE with .glb
    ASSERT_EQ(c.run.status, 0) << c.run.output;
    ASSERT_EQ(c.readError, "");
    const nlohmann::json& json = c.glb.json;
    int root = nodenamed(c.glb, "Root"), bone = nodenamed(c.glb, "Bone");
    ASSERT_GE(root, 0);
    ASSERT_GE(bone, 0);
    const nlohmann::json &rootNode = json["nodes"][size_t(root)],
                         &boneNode = json["nodes"][size_t(bone)];
    expectnear(rootNode["translation"], {1, 2, -3});
    expectnear(boneNode["translation"], {0, 1, 0});
    // A quarter turn about the file's y is a quarter turn the other way in the mirror.
    expectsamerotation(boneNode["rotation"], {0, -std::sqrt(0.5), 0, std::sqrt(0.5)});

    const nlohmann::json& material = json["materials"][0];
    expectnear(material["pbrMetallicRoughness"]["baseColorFactor"], {1, 0, 0, 1});
    expectnear(material["emissiveFactor"], {0.1, 0.2, 0.3});
    expectnear(material["extensions"]["KHR_materials_specular"]["specularColorFactor"],
               {0.5, 0.5, 0.5});
    EXPECT_EQ(json["images"][0]["uri"], "skin.bmp");
    EXPECT_NE(c.run.output.find("\"skin.bmp\""), std::string::npos) << c.run.output;

    const nlohmann::json& animation = json["animations"][0];
    EXPECT_EQ(animation["name"], "Walk");
    std::map<std::string, std::vector<double>> inputs, outputs;
    for (const nlohmann::json& channel : animation["channels"]) {
        EXPECT_EQ(channel["target"]["node"], bone);
        const nlohmann::json& sampler = animation["samplers"][channel["sampler"].get<size_t>()];
        inputs[channel["target"]["path"]] = accessorvalues(c.glb, sampler["input"]);
        outputs[channel["target"]["path"]] = accessorvalues(c.glb, sampler["output"]);
    }
    expectnear(inputs["translation"], {0, 1}); // ticks at 10 a second
    expectnear(outputs["translation"], {0, 1, 0, 0, 2, -0.5});
    ASSERT_EQ(outputs["rotation"].size(), 8u);
    // The first key is Bone's own pose, the last no turn.
    expectsamerotation({outputs["rotation"].begin(), outputs["rotation"].begin() + 4},
                       boneNode["rotation"]);
    expectsamerotation({outputs["rotation"].begin() + 4, outputs["rotation"].end()}, {0, 0, 0, 1});
}

// Each joint's inverse bind matrix takes the mesh from where its node puts it into the joint's
// space: at the bind pose, joint world * inverse bind = the mesh node's world.
TEST(GltfFixture, SkinWeightsBecomeASkinWhoseBindPoseIsTheFramesPose) {
    Fixture f;
    Converted c = convert({f.xfile, "-o", f.glb}, f.glb);
    ASSERT_EQ(c.run.status, 0) << c.run.output;
    EXPECT_NE(c.run.output.find("\"Tail\", which is no frame"), std::string::npos) << c.run.output;
    const nlohmann::json& json = c.glb.json;
    int root = nodenamed(c.glb, "Root"), bone = nodenamed(c.glb, "Bone");
    const nlohmann::json& skin = json["skins"][0];
    ASSERT_EQ(json["nodes"][size_t(root)]["skin"], 0);
    std::vector<int> joints = skin["joints"];
    ASSERT_EQ(joints.size(), 2u); // Bone, and Root for the vertices no bone moves
    std::vector<double> inverseBinds = accessorvalues(c.glb, skin["inverseBindMatrices"]);
    ASSERT_EQ(inverseBinds.size(), 16 * joints.size());
    Mat4 meshWorld = nodematrix(json["nodes"][size_t(root)]);
    for (size_t j = 0; j < joints.size(); ++j) {
        SCOPED_TRACE("joint " + std::to_string(j));
        Mat4 local = nodematrix(json["nodes"][size_t(joints[j])]);
        Mat4 jointWorld = joints[j] == root ? local : multiply(meshWorld, local);
        Mat4 inverseBind;
        std::copy_n(inverseBinds.begin() + long(16 * j), 16, inverseBind.begin());
        Mat4 product = multiply(jointWorld, inverseBind);
        expectnear({product.begin(), product.end()}, {meshWorld.begin(), meshWorld.end()});
    }
    // The quad's top corners follow Bone, the bottom ones (one weighted by the missing frame)
    // follow Root.
    const nlohmann::json& attributes = json["meshes"][0]["primitives"][0]["attributes"];
    std::vector<double> positions = accessorvalues(c.glb, attributes["POSITION"]);
    std::vector<double> joint = accessorvalues(c.glb, attributes["JOINTS_0"]);
    std::vector<double> weight = accessorvalues(c.glb, attributes["WEIGHTS_0"]);
    ASSERT_EQ(positions.size(), 12u);
    for (size_t v = 0; v < 4; ++v) {
        SCOPED_TRACE("vertex " + std::to_string(v));
        EXPECT_EQ(joints[size_t(joint[4 * v])], positions[3 * v + 1] == 1 ? bone : root);
        expectnear({weight.begin() + long(4 * v), weight.begin() + long(4 * v + 4)}, {1, 0, 0, 0});
    }
}

TEST(GltfFixture, EmbedPutsTheTextureInsideAsPng) {
    Fixture f;
    writefile(f.folder + "/skin.bmp", twopixelbmp());
    Converted c = convert({f.xfile, "--embed", "-o", f.glb}, f.glb);
    ASSERT_EQ(c.run.status, 0) << c.run.output;
    EXPECT_EQ(c.run.output.find("skin.bmp"), std::string::npos) << c.run.output;
    const nlohmann::json& image = c.glb.json["images"][0];
    EXPECT_FALSE(image.contains("uri"));
    EXPECT_EQ(image["mimeType"], "image/png");
    const nlohmann::json& view = c.glb.json["bufferViews"][image["bufferView"].get<size_t>()];
    size_t offset = view.value("byteOffset", size_t(0)), length = view["byteLength"];
    ASSERT_LE(offset + length, c.glb.binary.size());
    std::string png = f.folder + "/inside.png";
    writefile(png, std::string(c.glb.binary.begin() + long(offset),
                               c.glb.binary.begin() + long(offset + length)));
    Picture picture;
    ASSERT_TRUE(readpicture(png, picture));
    ASSERT_EQ(picture.width, 2);
    ASSERT_EQ(picture.height, 1);
    EXPECT_EQ(picture.at(0, 0), 0xFF0000u);
    EXPECT_EQ(picture.at(1, 0), 0x0000FFu);
}

struct CommandCase {
    std::vector<std::string> arguments;
    int status;
    std::string message; // found in what xmesh prints
};

TEST(GltfCommand, FaultsAreNamedWithStatusOne) {
    Fixture f;
    const std::vector<CommandCase> cases = {
        {{}, 1, "no file"},
        {{f.xfile, "-o"}, 1, "\"-o\""},
        {{f.xfile, "--flat"}, 1, "\"--flat\""},
        {{f.xfile, f.xfile}, 1, "one file"},
        {{f.folder + "/none.x"}, 1, f.folder + "/none.x: cannot be read"},
        {{f.xfile, "-o", f.folder + "/no/such/folder/out.glb"},
         1,
         f.folder + "/no/such/folder/out.glb: cannot be written"},
    };
    for (const CommandCase& k : cases) {
        Converted c = convert(k.arguments, "");
        std::string shown;
        for (const std::string& a : k.arguments)
            shown += a + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(c.run.status, k.status);
        EXPECT_NE(c.run.output.find(k.message), std::string::npos) << c.run.output;
    }
}

} // namespace
