// tigerroom end to end: the start view worked out from the matrices, the walls that stop the
// viewer, the precedence of the movement keys, Escape, and the tiger without its bitmap or mesh.
#include "common/scene/loadmesh.h"
#include "platform/forms/forms.h"
#include "platform/host/host.h"
#include "platform/readers/script.h"
#include "programrun.h"
#include "programs/tigerroom/tigerroom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600; // the mode the built-in profile leads to
const std::vector<std::string> kDataFiles = {"blue.bmp",     "lake.bmp",   "mauer2.bmp",
                                             "mauer3.bmp",   "mauer5.bmp", "mauer6.bmp",
                                             "Whitrock.bmp", "tiger.bmp",  "tiger.x"};

struct Point {
    double x, y;
};

// A world point seen by a viewer at eye looking along +z: 60 degrees vertical field of view,
// x scaled by height / width, the viewport's centre at (400, 300).
Point screenpoint(double x, double y, double z, double eyeY = 0, double eyeZ = -9) {
    const double focal = 1 / std::tan(M_PI / 6);
    const double depth = z - eyeZ;
    return {kWidth / 2.0 * (1 + 0.75 * focal * x / depth),
            kHeight / 2.0 * (1 - focal * (y - eyeY) / depth)};
}

ProgramRun runtigerroom(const std::string& script, const std::string& folder = "") {
    RunOptions options;
    options.script = script;
    options.folder = folder;
    return runprogram("tigerroom", options);
}

// A copy of the program with every data file but `missing`.
std::string folderwithout(const std::string& missing) {
    std::string folder = makefolder("tigerroom-without");
    std::vector<std::string> files;
    for (const std::string& name : kDataFiles)
        if (name != missing) files.push_back(name);
    copyprogram("tigerroom", folder, files);
    return folder;
}

struct Mean {
    double red, green, blue;
};
Mean patchmean(const Picture& p, int cx, int cy, int radius = 4) {
    Mean m{0, 0, 0};
    int n = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x, ++n) {
            m.red += p.red(x, y);
            m.green += p.green(x, y);
            m.blue += p.blue(x, y);
        }
    return {m.red / n, m.green / n, m.blue / n};
}

// The blue wall's texture: deep blue tiles with white joints. The ceiling is brown, the floor
// dark grey, so neither passes.
bool bluewall(const Picture& p, int x, int y) {
    const int r = p.red(x, y), g = p.green(x, y), b = p.blue(x, y);
    return b > r + 40 || (r > 180 && g > 180 && b > 180);
}

double bluefraction(const Picture& p) {
    long count = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            count += bluewall(p, x, y);
    return double(count) / (double(p.width) * p.height);
}

// The first and last rows of column x that show the blue wall.
std::pair<int, int> wallrows(const Picture& p, int x) {
    int first = -1, last = -1;
    for (int y = 0; y < p.height; ++y)
        if (bluewall(p, x, y)) {
            if (first < 0) first = y;
            last = y;
        }
    return {first, last};
}

// Pixels that differ between two pictures, left of column `right`.
long differentleftof(const Picture& a, const Picture& b, int right) {
    long count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < right; ++x)
            count += a.at(x, y) != b.at(x, y);
    return count;
}

// The start picture, and the same with the mesh or the tiger's bitmap missing.
class StartView : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string script = "at 2 tap ESCAPE\n";
        normal = new ProgramRun(runtigerroom(script));
        noMesh = new ProgramRun(runtigerroom(script, folderwithout("tiger.x")));
        noBitmap = new ProgramRun(runtigerroom(script, folderwithout("tiger.bmp")));
    }
    static void TearDownTestSuite() {
        delete normal;
        delete noMesh;
        delete noBitmap;
    }
    // The tiger's pixels: where the start picture differs from the one without the mesh.
    static std::vector<bool> tigermask(const Picture& with, const Picture& without) {
        std::vector<bool> mask(with.rgb.size());
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = with.rgb[i] != without.rgb[i];
        return mask;
    }
    static ProgramRun *normal, *noMesh, *noBitmap;
};
ProgramRun *StartView::normal, *StartView::noMesh, *StartView::noBitmap;

TEST_F(StartView, BlueWallFillsTheMiddleBetweenItsProjectedEdges) {
    ASSERT_EQ(normal->status, 0) << normal->errors;
    ASSERT_EQ(normal->pictures.size(), 1u);
    Picture p = picturenumber(*normal, 1);
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);

    // Strip 0 lies at z = 15, 24 in front of the viewer.
    const Point topLeft = screenpoint(-15, 4, 15), bottomRight = screenpoint(15, -4, 15);
    // Tile middles: the texture's joints lie every 7.5 across and every 2 up.
    for (Point probe : {screenpoint(-3.75, 1, 15), screenpoint(-11.25, -1, 15),
                        screenpoint(11.25, 3, 15), screenpoint(-3.75, -3, 15)}) {
        Mean m = patchmean(p, int(probe.x), int(probe.y));
        EXPECT_GT(m.blue, m.red + 40) << "at " << probe.x << "," << probe.y;
    }
    for (int column : {150, 330}) {
        auto [first, last] = wallrows(p, column);
        EXPECT_NEAR(first, topLeft.y, 1.5) << "column " << column;
        EXPECT_NEAR(last, bottomRight.y, 1.5) << "column " << column;
    }
    // Just beyond the wall's left and right edges: the side walls, not blue.
    const int middle = kHeight / 2 - 40;
    EXPECT_FALSE(bluewall(p, int(topLeft.x) - 4, middle));
    EXPECT_FALSE(bluewall(p, int(bottomRight.x) + 4, middle));
    EXPECT_TRUE(bluewall(p, int(topLeft.x) + 4, middle));
    EXPECT_TRUE(bluewall(p, int(bottomRight.x) - 4, middle));
}

TEST_F(StartView, TriangleAddsOntoTheWallAheadOnTheRight) {
    Picture p = picturenumber(*normal, 1);
    // The triangle at (3, 0, 4), 13 in front, turned 6 degrees so far: apex (0, 3), base from
    // (-3, -3) to (3, -3) around its place.
    const Point apex = screenpoint(3, 3, 4), centre = screenpoint(3, -1, 4);
    Mean inside = patchmean(p, int(centre.x), int(centre.y));
    EXPECT_GT(inside.red, 200);
    EXPECT_GT(inside.green, 200);
    EXPECT_GT(inside.blue, 200);
    // Just below its apex the triangle, just above it the ceiling; left of its left edge and
    // right of its right edge the wall.
    auto bright = [&](int x, int y) {
        Mean m = patchmean(p, x, y, 1);
        return m.red > 200 && m.green > 200 && m.blue > 200;
    };
    EXPECT_TRUE(bright(int(apex.x), int(apex.y) + 6));
    EXPECT_FALSE(bright(int(apex.x), int(apex.y) - 6));
    Mean rightOfEdge = patchmean(p, int(centre.x) + 85, int(centre.y) - 20, 3);
    EXPECT_GT(rightOfEdge.blue, rightOfEdge.red + 40);
    Mean leftOfEdge = patchmean(p, int(centre.x) - 70, int(apex.y) + 40, 3);
    EXPECT_GT(leftOfEdge.blue, leftOfEdge.red + 40);
}

// The tiger's outline on the screen: every vertex of the mesh under the tiger's transform (scale
// 4, turn 5 radians about y, move to (-6, -1, 10)), projected.
struct Box {
    double left = kWidth, top = kHeight, right = 0, bottom = 0;
};
Box projectedtiger() {
    std::vector<D3DVERTEX> vertices;
    std::vector<uint16_t> indices;
    int32_t vertexCount = 0, indexCount = 0;
    loadmesh(std::string(DEMO3D_BIN_DIR) + "/tiger.x", vertices, vertexCount, indices, indexCount);
    EXPECT_GT(vertexCount, 100);
    const double c = std::cos(5.0), s = std::sin(5.0);
    Box box;
    for (int i = 0; i < vertexCount; ++i) {
        const D3DVERTEX& v = vertices[size_t(i)];
        const double x = 4 * v.x * c - 4 * v.z * s - 6, y = 4 * v.y - 1,
                     z = 4 * v.x * s + 4 * v.z * c + 10;
        Point q = screenpoint(x, y, z);
        box.left = std::min(box.left, q.x), box.right = std::max(box.right, q.x);
        box.top = std::min(box.top, q.y), box.bottom = std::max(box.bottom, q.y);
    }
    return box;
}

TEST_F(StartView, TigerStandsAheadOnTheLeftWhereItsMeshProjects) {
    ASSERT_EQ(noMesh->status, 0) << noMesh->errors;
    EXPECT_NE(noMesh->errors.find("tiger.x"), std::string::npos) << noMesh->errors;
    Picture with = picturenumber(*normal, 1), without = picturenumber(*noMesh, 1);
    std::vector<bool> mask = tigermask(with, without);

    Box drawn;
    long count = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (mask[size_t(y) * kWidth + x]) {
                ++count;
                drawn.left = std::min<double>(drawn.left, x);
                drawn.right = std::max<double>(drawn.right, x);
                drawn.top = std::min<double>(drawn.top, y);
                drawn.bottom = std::max<double>(drawn.bottom, y);
            }
    EXPECT_GT(count, 4000);
    // Its feet (the mesh's lowest points) reach the floor at y = -4.
    const Box expected = projectedtiger();
    EXPECT_NEAR(drawn.left, expected.left, 1.5);
    EXPECT_NEAR(drawn.right, expected.right, 1.5);
    EXPECT_NEAR(drawn.top, expected.top, 1.5);
    EXPECT_NEAR(drawn.bottom, expected.bottom, 1.5);
    EXPECT_LT(expected.right, kWidth / 2.0);
    const Point origin = screenpoint(-6, -1, 10);
    EXPECT_TRUE(mask[size_t(origin.y) * kWidth + size_t(origin.x)]);
    // Striped orange: most of it reddish, some of it dark.
    long orange = 0, dark = 0;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) {
            const int r = int(with.rgb[i] >> 16 & 0xFF), g = int(with.rgb[i] >> 8 & 0xFF),
                      b = int(with.rgb[i] & 0xFF);
            orange += r > 150 && r > g + 40 && g > b;
            dark += r < 70 && g < 70 && b < 70;
        }
    EXPECT_GT(orange, count / 3);
    EXPECT_GT(dark, count / 50);
}

TEST_F(StartView, TigerWithoutItsBitmapIsWhiteUnderTheWhiteAmbientLight) {
    ASSERT_EQ(noBitmap->status, 0) << noBitmap->errors;
    Picture with = picturenumber(*normal, 1), white = picturenumber(*noBitmap, 1),
            without = picturenumber(*noMesh, 1);
    std::vector<bool> mask = tigermask(with, without);
    long count = 0, isWhite = 0;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) {
            ++count;
            isWhite += white.rgb[i] == 0xFFFFFF;
        }
    ASSERT_GT(count, 0);
    EXPECT_GT(isWhite, count * 98 / 100);
    // Everything else is drawn as before.
    long elsewhere = 0;
    for (size_t i = 0; i < mask.size(); ++i)
        elsewhere += !mask[i] && white.rgb[i] != with.rgb[i];
    EXPECT_EQ(elsewhere, 0);
}

TEST(TigerRoom, EscapeEndsTheProgramBeforeAnyPicture) {
    for (const char* script : {"at 1 hold ESCAPE\n", "at 1 hold ESCAPE\nat 1 hold UP\n"}) {
        ProgramRun run = runtigerroom(script);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_TRUE(run.errors.empty()) << run.errors;
        EXPECT_TRUE(run.pictures.empty()) << script;
    }
}

// The loop never lets window messages run: the close box reads as Escape, and losing the
// foreground makes the keyboard's Acquire fail, which ends the program with the error report.
TEST(TigerRoom, CloseEndsLikeEscapeAndTheLostKeyboardEndsWithTheReport) {
    ProgramRun closed = runtigerroom("at 3 close\n");
    EXPECT_EQ(closed.status, 0) << closed.errors;
    EXPECT_TRUE(closed.errors.empty()) << closed.errors;
    EXPECT_EQ(closed.pictures.size(), 2u);

    ProgramRun blurred = runtigerroom("at 3 blur\n");
    EXPECT_EQ(blurred.status, 1);
    EXPECT_NE(blurred.errors.find("tigerroom: run-time error 0x80070005 (E_ACCESSDENIED)"),
              std::string::npos)
        << blurred.errors;
    EXPECT_EQ(blurred.pictures.size(), 2u);
}

// The built-in machine with 1024 x 768 x 32 as the mode the program takes.
std::string largemodeprofile() {
    std::ifstream builtin(std::string(DEMO3D_SOURCE_DIR) + "/profiles/builtin.profile");
    std::stringstream text;
    for (std::string line; std::getline(builtin, line);)
        if (line.rfind("mode ", 0) != 0 && line.rfind("desktop ", 0) != 0) text << line << "\n";
    text << "mode 640 480 16\nmode 1024 768 32\nmode 1280 1024 32\ndesktop 1280 1024 32\n";
    const std::string path = makefolder("tigerroom-profile") + "/large.profile";
    writefile(path, text.str());
    return path;
}

// A long walk through the closed room at 1024 x 768: forward, turning, up to a wall, tilted,
// stepping sideways and sinking. Walls, floor and ceiling meet along edges that the near plane
// and the screen sides cut; no picture may show the clear colour (black) through a seam. The
// bitmaps are left out, so every surface is white and no texel can be mistaken for the clear
// colour.
TEST(TigerRoom, LongTourShowsNoClearColourThroughTheSeams) {
    const std::string script = "at 1 hold UP\nat 60 release UP\n"
                               "at 60 hold LEFT\nat 150 release LEFT\n"
                               "at 150 hold UP\nat 230 release UP\n"
                               "at 230 hold RIGHT\nat 400 release RIGHT\n"
                               "at 400 hold D\nat 430 release D\n"
                               "at 430 hold R\nat 500 release R\n"
                               "at 500 hold U\nat 560 release U\n"
                               "at 560 hold Q\nat 600 release Q\n"
                               "at 600 hold LEFT\nat 640 tap ESCAPE\n";
    RunOptions options;
    options.script = script;
    options.environment["DEMO3D_PROFILE"] = largemodeprofile();
    options.timeoutSeconds = 600;
    options.folder = makefolder("tigerroom-white");
    copyprogram("tigerroom", options.folder, {"tiger.x"});
    ProgramRun run = runprogram("tigerroom", options);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.pictures.size(), 639u);
    long black = 0;
    for (size_t n = 1; n <= run.pictures.size(); ++n) {
        const Picture p = picturenumber(run, int(n));
        ASSERT_EQ(p.width, 1024);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y) == 0 && black++ < 10)
                    ADD_FAILURE() << "picture " << n << ": clear colour at (" << x << ", " << y
                                  << ")";
        std::filesystem::remove(run.pictures[n - 1]);
    }
    EXPECT_EQ(black, 0);
}

// Forward along z: 0.1 a frame (the move comes before the frame's picture) while the new z
// stays more than 2 inside the wall at z = 15, in float steps as the engine takes them.
int framesuntilwall() {
    float z = -9.0f;
    int frames = 0;
    while (z + 0.1f + 2 < 15.0f) {
        z = z + 0.1f;
        ++frames;
    }
    return frames;
}

TEST(TigerRoom, HoldingUpStopsJustBeforeTheFarWall) {
    const int stop = framesuntilwall(); // the last picture that moved
    ASSERT_GT(stop, 200);
    std::string script = "at 1 hold UP\nat 1 capture\n";
    for (int n = stop - 1; n <= stop + 2; ++n)
        script += "at " + std::to_string(n) + " capture\n";
    script += "at " + std::to_string(stop + 3) + " tap ESCAPE\n";
    ProgramRun run = runtigerroom(script);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.pictures.size(), 5u);
    Picture first = picturenumber(run, 1), beforeStop = picturenumber(run, 2),
            atStop = picturenumber(run, 3), after = picturenumber(run, 4),
            later = picturenumber(run, 5);
    EXPECT_GT(countdifferent(beforeStop, atStop), 1000); // still walking
    EXPECT_EQ(countdifferent(atStop, after), 0);         // refused from here on
    EXPECT_EQ(countdifferent(after, later), 0);
    EXPECT_LT(bluefraction(first), 0.5);
    EXPECT_GT(bluefraction(later), 0.95);
}

// Up and down: the wall's top and bottom edges tell the eye's height.
double eyeheight(const Picture& p, int column) {
    auto [first, last] = wallrows(p, column);
    // The wall's middle (y = 0) is drawn focal * eye / 24 pixels below the centre.
    const double focal = 1 / std::tan(M_PI / 6);
    return ((first + last) / 2.0 - kHeight / 2.0) * 24 / (kHeight / 2.0 * focal);
}

TEST(TigerRoom, RisingAndSinkingStopMoreThanTwoFromCeilingAndFloor) {
    struct Case {
        const char* key;
        double expected; // the last height accepted: 19 steps of 0.1
    };
    for (Case c : {Case{"W", 1.9}, Case{"Q", -1.9}}) {
        std::string script = std::string("at 1 hold ") + c.key +
                             "\nat 19 capture\nat 40 capture\nat 41 capture\nat 42 tap ESCAPE\n";
        ProgramRun run = runtigerroom(script);
        ASSERT_EQ(run.status, 0) << run.errors;
        ASSERT_EQ(run.pictures.size(), 3u) << c.key;
        Picture reached = picturenumber(run, 1), later = picturenumber(run, 2),
                last = picturenumber(run, 3);
        // Only the triangle (right of the middle) still moves.
        EXPECT_EQ(differentleftof(reached, later, 370), 0) << c.key;
        EXPECT_EQ(differentleftof(later, last, 370), 0) << c.key;
        for (int column : {150, 330})
            EXPECT_NEAR(eyeheight(last, column), c.expected, 0.06) << c.key << " " << column;
    }
}

TEST(TigerRoom, OnlyTheFirstMovementKeyHeldActs) {
    struct Case {
        const char* first;
        const char* second;
    };
    const std::string capture = "at 30 capture\nat 31 tap ESCAPE\n";
    auto run = [&](std::vector<const char*> keys) {
        std::string script;
        for (const char* key : keys)
            script += std::string("at 1 hold ") + key + "\n";
        ProgramRun r = runtigerroom(script + capture);
        EXPECT_EQ(r.status, 0) << r.errors;
        return picturenumber(r, 1);
    };
    for (Case c : {Case{"UP", "LEFT"}, Case{"DOWN", "RIGHT"}, Case{"D", "U"}, Case{"W", "Q"}}) {
        Picture both = run({c.first, c.second}), first = run({c.first}), second = run({c.second});
        EXPECT_EQ(countdifferent(both, first), 0) << c.first << "+" << c.second;
        EXPECT_GT(countdifferent(both, second), 1000) << c.first << "+" << c.second;
    }
}

// Each movement key held for ten frames, the program run in this process so that its viewer can
// be read afterwards: from (0, 0, -9) looking along +z, every key moves or turns the viewer its
// own way by its step, and nothing else.
TEST(TigerRoomKeys, EachKeyMovesOrTurnsTheViewerItsOwnWay) {
    constexpr int frames = 10;
    const double step = frames * 0.1, turn = frames * 2 * M_PI / 360;
    struct Case {
        const char* key;
        D3DVECTOR position;  // where the viewer stands after the frames
        D3DVECTOR direction; // where it looks, in world coordinates
    } cases[] = {
        {"UP", {0, 0, float(-9 + step)}, {0, 0, 1}},
        {"DOWN", {0, 0, float(-9 - step)}, {0, 0, 1}},
        {"LEFT", {0, 0, -9}, {float(-std::sin(turn)), 0, float(std::cos(turn))}},
        {"RIGHT", {0, 0, -9}, {float(std::sin(turn)), 0, float(std::cos(turn))}},
        {"D", {0, 0, -9}, {0, float(std::sin(turn)), float(std::cos(turn))}},
        {"U", {0, 0, -9}, {0, float(-std::sin(turn)), float(std::cos(turn))}},
        {"R", {float(-step), 0, -9}, {0, 0, 1}},
        {"L", {float(step), 0, -9}, {0, 0, 1}},
        {"W", {0, float(step), -9}, {0, 0, 1}},
        {"Q", {0, float(-step), -9}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string script = std::string("at 1 hold ") + c.key + "\nat " +
                                   std::to_string(frames + 1) + " tap ESCAPE\n";
        std::vector<host::ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(host::parsescript(script, "keys.script", events, error)) << error;
        host::Settings settings;
        settings.headless = true;
        settings.steppedClock = true;
        settings.stepMs = 16;
        host::startwith("tigerroom", settings, host::builtinprofile(), events);
        int pictures = 0;
        host::setpresentobserver([&](int picture) { pictures = picture; });
        EXPECT_EQ(forms::runstarted(tigerroom::Main), 0);
        host::setpresentobserver({});
        host::finish();
        EXPECT_EQ(pictures, frames);

        const tigerroom::ViewerPose pose = tigerroom::viewerpose();
        EXPECT_NEAR(pose.position.x, c.position.x, 1e-4);
        EXPECT_NEAR(pose.position.y, c.position.y, 1e-4);
        EXPECT_NEAR(pose.position.z, c.position.z, 1e-4);
        // The view maps world to eye by v * rotation: the world direction seen straight ahead,
        // the eye's +z, is the rotation's third column.
        const D3DMATRIX& r = pose.rotation;
        EXPECT_NEAR(r._13, c.direction.x, 1e-4);
        EXPECT_NEAR(r._23, c.direction.y, 1e-4);
        EXPECT_NEAR(r._33, c.direction.z, 1e-4);
    }
}

} // namespace
