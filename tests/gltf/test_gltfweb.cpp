// xmesh gltf against the tools people load its files with: the Khronos validator passes every
// converted corpus file with no errors, and three.js's GLTFLoader in headless Chromium shows the
// tiger with tigerview's silhouette from tigerview's view.
#include "command.h"
#include "corpusfolder.h"
#include "meshlib/filebytes.h"
#include "meshlib/xfile.h"
#include "picture.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

bool readerloads(const std::string& path) {
    try {
        FileBytes bytes(path.c_str());
        readxfile(bytes.bytes());
        return true;
    } catch (const XFileError&) {
        return false;
    }
}

CommandRun xmeshgltf(const std::vector<std::string>& arguments) {
    std::string command = shellquoted(DEMO3D_BIN_DIR "/xmesh") + " gltf";
    for (const std::string& argument : arguments)
        command += " " + shellquoted(argument);
    return runcommand(command);
}

// A 2 x 2 24-bit BMP, for a texture that is there.
std::string smallbmp() {
    const unsigned char bytes[] = {
        'B', 'M', 70,   0,    0,   0, 0,    0,    0,   0, 54, 0,   0,   0,   40,  0, 0,  0,
        2,   0,   0,    0,    2,   0, 0,    0,    1,   0, 24, 0,   0,   0,   0,   0, 16, 0,
        0,   0,   0x13, 0x0B, 0,   0, 0x13, 0x0B, 0,   0, 0,  0,   0,   0,   0,   0, 0,  0,
        0,   0,   255,  0,    255, 0, 0,    0,    255, 0, 0,  255, 255, 255, 255, 0, 0,  0};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

const char* const texturedquad = R"(xof 0303txt 0032
Frame Quad {
 Mesh {
  4; -1.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, -1.0;1.0;0.0;;
  1; 4;0,3,2,1;;
  MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }
  MeshMaterialList { 1; 1; 0;;
   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "%s"; } }
  }
 }
}
)";

TEST(GltfValidator, EveryFileTheReaderLoadsConvertsWithNoErrors) {
    SKIP_WITHOUT_CORPUS("xfiles");
    std::string folder = makefolder("demo3d-gltf-valid");
    std::vector<std::string> glbs;
    auto add = [&](const std::string& path, const std::vector<std::string>& options) {
        std::string out = folder + "/" + std::to_string(glbs.size()) + "-" +
                          fs::path(path).stem().string() + ".glb";
        std::vector<std::string> arguments{path, "-o", out};
        arguments.insert(arguments.end(), options.begin(), options.end());
        CommandRun run = xmeshgltf(arguments);
        EXPECT_EQ(run.status, 0) << path << ": " << run.output;
        glbs.push_back(out);
    };
    for (const auto& entry : fs::recursive_directory_iterator(corpusroot() + "/xfiles"))
        if (entry.is_regular_file() && readerloads(entry.path().string()))
            add(entry.path().string(), {});
    add(DEMO3D_BIN_DIR "/tiger.x", {});
    ASSERT_GE(glbs.size(), 20u);
    // A texture that is there: referenced beside the file (the validator reads it) and embedded.
    std::string png = folder + "/seen.bmp";
    writefile(png, smallbmp());
    char text[1024];
    std::snprintf(text, sizeof text, texturedquad, "seen.bmp");
    writefile(folder + "/quad.x", text);
    add(folder + "/quad.x", {});
    add(folder + "/quad.x", {"--embed"});

    std::string command = "node " + shellquoted(DEMO3D_GLTF_SCRIPTS "/validate.mjs") + " " +
                          shellquoted(DEMO3D_GLTF_NPM);
    for (const std::string& glb : glbs)
        command += " " + shellquoted(glb);
    CommandRun run = runcommand(command);
    EXPECT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    size_t reports = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("{\"file\"", 0) != 0) continue;
        ++reports;
        EXPECT_NE(line.find("\"errors\":0,"), std::string::npos) << line;
        // The texture that is there is read, not reported missing.
        if (line.find("quad.glb") != std::string::npos) {
            EXPECT_NE(line.find("\"missing\":[]"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(reports, glbs.size()) << run.output;
}

// Picture pixels that are not background: those the background, flood-filled from the picture's
// border over pixels at most `dark` in every channel, does not reach (so dark stripes inside the
// tiger count as tiger).
std::vector<bool> silhouette(const Picture& picture, int dark) {
    const int w = picture.width, h = picture.height;
    std::vector<bool> background(size_t(w * h), false);
    std::vector<int> stack;
    auto isdark = [&](int i) {
        uint32_t p = picture.rgb[size_t(i)];
        return int(p >> 16 & 0xFF) <= dark && int(p >> 8 & 0xFF) <= dark && int(p & 0xFF) <= dark;
    };
    auto push = [&](int x, int y) {
        int i = y * w + x;
        if (x >= 0 && y >= 0 && x < w && y < h && !background[size_t(i)] && isdark(i)) {
            background[size_t(i)] = true;
            stack.push_back(i);
        }
    };
    for (int x = 0; x < w; ++x)
        push(x, 0), push(x, h - 1);
    for (int y = 0; y < h; ++y)
        push(0, y), push(w - 1, y);
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        int x = i % w, y = i / w;
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
    std::vector<bool> inside(background.size());
    for (size_t i = 0; i < inside.size(); ++i)
        inside[i] = !background[i];
    return inside;
}

std::vector<std::pair<int, int>> outline(const std::vector<bool>& inside, int w, int h) {
    std::vector<std::pair<int, int>> out;
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && inside[size_t(y * w + x)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (in(x, y) && (!in(x + 1, y) || !in(x - 1, y) || !in(x, y + 1) || !in(x, y - 1)))
                out.push_back({x, y});
    return out;
}

// The farthest any point of a lies from the nearest point of b, in pixels.
double farthest(const std::vector<std::pair<int, int>>& a,
                const std::vector<std::pair<int, int>>& b) {
    double worst = 0;
    for (auto [ax, ay] : a) {
        double nearest = INFINITY;
        for (auto [bx, by] : b)
            nearest = std::min(nearest, std::hypot(double(ax - bx), double(ay - by)));
        worst = std::max(worst, nearest);
    }
    return worst;
}

// tigerview's picture n has turned the tiger 0.02 n radian about y; the glTF file is drawn from
// the same eye with the same turn, mirrored. At picture 40 the tiger is turned well towards the
// eye, so a file mirrored the wrong way (or turned the wrong way) shows another outline.
TEST(GltfThree, TheTigerShowsTigerviewsSilhouette) {
    std::string folder = makefolder("demo3d-gltf-three");
    RunOptions options;
    options.script = "at 1 capture\nat 40 capture\nat 41 tap ESCAPE\n";
    ProgramRun native = runprogram("tigerview", options);
    ASSERT_EQ(native.status, 0) << native.errors;
    std::string glb = folder + "/tiger.glb";
    CommandRun converted = xmeshgltf({DEMO3D_BIN_DIR "/tiger.x", "--embed", "-o", glb});
    ASSERT_EQ(converted.status, 0) << converted.output;
    ASSERT_EQ(native.pictures.size(), 2u);
    for (int n : {1, 40}) {
        SCOPED_TRACE("picture " + std::to_string(n));
        Picture expected = picturenumber(native, n == 1 ? 1 : 2);
        ASSERT_GT(expected.width, 0);
        std::string png = folder + "/three-" + std::to_string(n) + ".png";
        CommandRun rendered =
            runcommand("node " + shellquoted(DEMO3D_GLTF_SCRIPTS "/render.mjs") + " " +
                       shellquoted(DEMO3D_GLTF_NPM) + " " + shellquoted(glb) + " " +
                       shellquoted(png) + " " + std::to_string(expected.width) + " " +
                       std::to_string(expected.height) + " " + std::to_string(0.02 * n));
        ASSERT_EQ(rendered.status, 0) << rendered.output;
        Picture shown;
        ASSERT_TRUE(readpicture(png, shown));
        ASSERT_EQ(shown.width, expected.width);
        ASSERT_EQ(shown.height, expected.height);

        const int w = shown.width, h = shown.height;
        std::vector<bool> a = silhouette(expected, 0), b = silhouette(shown, 127);
        long inA = std::count(a.begin(), a.end(), true), inB = std::count(b.begin(), b.end(), true);
        ASSERT_GT(inA, 1000) << "tigerview shows no tiger";
        ASSERT_GT(inB, 1000) << "three.js shows no tiger";
        std::vector<std::pair<int, int>> outlineA = outline(a, w, h), outlineB = outline(b, w, h);
        EXPECT_LE(farthest(outlineA, outlineB), 2.0);
        EXPECT_LE(farthest(outlineB, outlineA), 2.0);
        EXPECT_NEAR(double(inB), double(inA), 0.01 * double(inA));
    }
}

} // namespace
