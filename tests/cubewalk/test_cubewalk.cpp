// cubewalk end to end: the box's faces with their shading and texture, the spinner's turn,
// walking into the box, the order of the arrow keys, Escape, and the missing bitmap.
#include "platform/codecs/bmpfile.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600; // the mode the built-in profile leads to

// The projection: 60 degrees vertical field of view, x scaled by height / width.
const double kCot = 1 / std::tan(M_PI / 6);
const double kScaleX = kCot * kHeight / kWidth, kScaleY = kCot;

struct Vec {
    double x, y, z;
};
struct Pixel {
    double x, y;
};

// Where the viewer stands and which way it looks: heading 0 looks along +z, a positive heading
// is turned to the right (toward +x).
struct Pose {
    double x = 0, z = 0, heading = 0;
};

// A world point in the viewer's frame.
Vec toview(const Pose& pose, Vec p) {
    const double c = std::cos(pose.heading), s = std::sin(pose.heading);
    const double dx = p.x - pose.x, dz = p.z - pose.z;
    return {dx * c - dz * s, p.y, dx * s + dz * c};
}

Pixel project(const Pose& pose, Vec p) {
    const Vec v = toview(pose, p);
    return {kWidth / 2.0 * (1 + v.x / v.z * kScaleX), kHeight / 2.0 * (1 - v.y / v.z * kScaleY)};
}

// The world point where the ray through a pixel centre meets the plane where the coordinate
// `axis` (0 x, 2 z) equals value.
Vec castray(const Pose& pose, int px, int py, int axis, double value) {
    const double vx = (px - kWidth / 2.0) / (kWidth / 2.0) / kScaleX;
    const double vy = (kHeight / 2.0 - py) / (kHeight / 2.0) / kScaleY;
    const double c = std::cos(pose.heading), s = std::sin(pose.heading);
    const Vec d{vx * c + s, vy, -vx * s + c};
    const double t = axis == 0 ? (value - pose.x) / d.x : (value - pose.z) / d.z;
    return {pose.x + t * d.x, t * d.y, pose.z + t * d.z};
}

// ---- the key schedule: what each picture's frame does ----

struct Hold {
    std::string key; // UP, DOWN, LEFT, RIGHT
    int first, last; // pictures whose frames see the key down
};

// The script: each key held from its first picture, released after its last, and Escape held
// once `pictures` pictures are presented.
std::string scriptof(const std::vector<Hold>& holds, int pictures) {
    std::string script;
    for (const Hold& hold : holds) {
        script += "at " + std::to_string(hold.first) + " hold " + hold.key + "\n";
        script += "at " + std::to_string(hold.last + 1) + " release " + hold.key + "\n";
    }
    return script + "at " + std::to_string(pictures + 1) + " hold ESCAPE\n";
}

// The viewer after picture n's frame: the first frame counts no time, each later one stepMs;
// Up and Down walk 0.003 units and Left and Right turn 0.001 radian per millisecond, and only
// the first of Up, Down, Left, Right that is down acts.
Pose poseafter(const std::vector<Hold>& holds, int n, int stepMs) {
    Pose pose;
    for (int frame = 2; frame <= n; ++frame) {
        auto down = [&](const char* key) {
            return std::any_of(holds.begin(), holds.end(), [&](const Hold& h) {
                return h.key == key && h.first <= frame && frame <= h.last;
            });
        };
        const double walk = 0.003 * stepMs, turn = 0.001 * stepMs;
        if (down("UP") || down("DOWN")) {
            const double step = down("UP") ? walk : -walk;
            pose.x += step * std::sin(pose.heading);
            pose.z += step * std::cos(pose.heading);
        } else if (down("LEFT")) {
            pose.heading -= turn;
        } else if (down("RIGHT")) {
            pose.heading += turn;
        }
    }
    return pose;
}

// The spinner's turn in degrees in picture n: 0.1 degree per millisecond, back to 0 on reaching
// 360.
double spinangle(int n, int stepMs) {
    double angle = 0;
    for (int frame = 2; frame <= n; ++frame) {
        angle += 0.1 * stepMs;
        if (angle >= 360) angle = 0;
    }
    return angle;
}

// A spinner model point (z = 0) turned by degrees about its vertical axis, 5 units ahead of the
// start.
Vec spinnerpoint(double mx, double my, double degrees) {
    const double a = degrees * M_PI / 180;
    return {mx * std::cos(a), my, 5 + mx * std::sin(a)};
}

// ---- running the program and reading what it shows ----

ProgramRun runcubewalk(const std::string& script, int stepMs, const std::string& folder = "") {
    RunOptions options;
    options.script = script;
    options.clockStepMs = stepMs;
    options.folder = folder;
    return runprogram("cubewalk", options);
}

// A copy of cubewalk in a folder without blue.bmp.
const std::string& folderwithoutbitmap() {
    static const std::string folder = [] {
        std::string made = makefolder("cubewalk-noblue");
        copyprogram("cubewalk", made, {});
        return made;
    }();
    return folder;
}

struct Texture {
    host::BmpImage bitmap;
    uint32_t texel(int u, int v) const {
        u = (u % bitmap.width + bitmap.width) % bitmap.width;
        v = (v % bitmap.height + bitmap.height) % bitmap.height;
        const size_t i = size_t(v) * bitmap.width + u;
        return bitmap.indexed ? bitmap.colorTable[bitmap.indices[i]] : bitmap.pixels[i];
    }
};

const Texture& bluetexture() {
    static const Texture texture = [] {
        Texture t;
        std::string error;
        EXPECT_TRUE(host::loadbmpfile(std::string(DEMO3D_BIN_DIR) + "/blue.bmp", t.bitmap, error))
            << error;
        return t;
    }();
    return texture;
}

// texel × shade / 255 per channel.
uint32_t modulate(uint32_t texel, int shade) {
    uint32_t result = 0;
    for (int shift : {0, 8, 16})
        result |= uint32_t(((texel >> shift & 0xFF) * shade + 127) / 255) << shift;
    return result;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
    return true;
}

// The pixel shows the texel at (u, v) of the face, or one of its eight neighbours (the pixel
// centre is not the texel centre), modulated by the face's grey shade.
::testing::AssertionResult showstexel(const Picture& p, int x, int y, double u, double v,
                                      int shade) {
    const Texture& texture = bluetexture();
    const int tu = int(std::floor(u * texture.bitmap.width));
    const int tv = int(std::floor(v * texture.bitmap.height));
    for (int dv = -1; dv <= 1; ++dv)
        for (int du = -1; du <= 1; ++du)
            if (near(p.at(x, y), modulate(texture.texel(tu + du, tv + dv), shade), 2))
                return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof text, "pixel %d,%d is %06X; texel %d,%d is %06X, shade %d", x, y,
                  p.at(x, y), tu, tv, texture.texel(tu, tv), shade);
    return ::testing::AssertionFailure() << text;
}

// Pixels of the start view that show the front face beside the spinner (at its start angle).
constexpr int kFrontFaceProbes[][2] = {{250, 150}, {270, 200}, {300, 160}, {550, 150},
                                       {530, 200}, {500, 160}, {250, 260}, {550, 260}};

// The front face (z = 10): u runs with x from -3 to 3, v down from y = 3.
void expectfrontface(const Picture& p, const Pose& pose, int x, int y, int shade) {
    const Vec hit = castray(pose, x, y, 2, 10);
    ASSERT_TRUE(std::abs(hit.x) < 3 && std::abs(hit.y) < 3) << x << "," << y;
    EXPECT_TRUE(showstexel(p, x, y, (hit.x + 3) / 6, (3 - hit.y) / 6, shade));
}

// The run that the start-view and spinner tests share: no arrow keys, 73 pictures 50 ms apart.
constexpr int kSpinStepMs = 50;
const ProgramRun& spinrun() {
    static const ProgramRun run = runcubewalk(scriptof({}, 73), kSpinStepMs);
    return run;
}

TEST(CubewalkStart, FrontFaceShowsItsTexelsUnderWhite) {
    const ProgramRun& run = spinrun();
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.pictures.size(), 73u);
    Picture p = picturenumber(run, 1);
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    for (auto [x, y] : kFrontFaceProbes)
        expectfrontface(p, Pose{}, x, y, 255);
    // Around the box and below the spinner's apex the clear colour shows.
    for (auto [x, y] : {std::pair{20, 20}, {780, 20}, {200, 100}, {600, 100}, {20, 300}})
        EXPECT_EQ(p.at(x, y), 0u) << x << "," << y;
}

// Stepping aside to x = 6 and looking along +z again brings the right face (x = 3) into view,
// its texels modulated by 0x78. (The top and bottom faces never face a viewer at y = 0.)
TEST(CubewalkStart, SideFaceShowsItsTexelsDarkened) {
    constexpr int step = 100;
    const std::vector<Hold> holds = {{"RIGHT", 2, 17}, {"UP", 18, 37}, {"LEFT", 38, 53}};
    ProgramRun run = runcubewalk(scriptof(holds, 54), step);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.pictures.size(), 54u);
    const Pose pose = poseafter(holds, 54, step);
    ASSERT_NEAR(pose.x, 6, 0.01);
    Picture p = picturenumber(run, 54);
    for (double y : {-2.0, 0.0, 2.0})
        for (double z : {11.0, 13.0, 15.0}) {
            const Pixel at = project(pose, {3, y, z});
            const int x = int(std::lround(at.x)), row = int(std::lround(at.y));
            const Vec hit = castray(pose, x, row, 0, 3);
            EXPECT_TRUE(showstexel(p, x, row, (hit.z - 10) / 6, (3 - hit.y) / 6, 0x78));
        }
    // The front face is still white-modulated, to the left of the right face.
    const Pixel front = project(pose, {1, 0, 10});
    expectfrontface(p, pose, int(std::lround(front.x)), int(std::lround(front.y)), 255);
}

// Without blue.bmp the entry has no texture: the faces are their flat vertex colours and the
// spinner shades from blue at the apex to red and green at its corners.
TEST(CubewalkStart, MissingBitmapLeavesVertexColoursOnly) {
    ProgramRun run = runcubewalk(scriptof({}, 3), kSpinStepMs, folderwithoutbitmap());
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.pictures.size(), 3u);
    Picture p = picturenumber(run, 1);
    for (auto [x, y] : kFrontFaceProbes)
        EXPECT_EQ(p.at(x, y), 0xFFFFFFu) << x << "," << y;
    struct Corner {
        int x, y;
        int r, g, b; // 1 for the channel that must dominate
    } corners[] = {{400, 12, 0, 0, 1}, {112, 590, 1, 0, 0}, {688, 590, 0, 1, 0}};
    for (const Corner& c : corners) {
        const int channels[3] = {p.red(c.x, c.y), p.green(c.x, c.y), p.blue(c.x, c.y)};
        const int wanted[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            if (wanted[i])
                EXPECT_GE(channels[i], 200) << c.x << "," << c.y << " channel " << i;
            else
                EXPECT_LE(channels[i], 60) << c.x << "," << c.y << " channel " << i;
        }
    }
}

// Where the spinner crosses pixel row y: its leftmost and rightmost pixel centres, from the
// projected triangle.
std::pair<double, double> spinnerspan(double degrees, double y) {
    const Pixel apex = project(Pose{}, spinnerpoint(0, 3, degrees));
    const Pixel right = project(Pose{}, spinnerpoint(3, -3, degrees));
    const Pixel left = project(Pose{}, spinnerpoint(-3, -3, degrees));
    const Pixel edges[3][2] = {{apex, right}, {right, left}, {left, apex}};
    double lo = 1e9, hi = -1e9;
    for (const auto& edge : edges) {
        const Pixel a = edge[0], b = edge[1];
        if ((a.y - y) * (b.y - y) > 0 || a.y == b.y) continue;
        const double x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return {lo, hi};
}

// The spinner turns 100 degrees a second: in the row just above the bottom its left and right
// ends follow the projection of the turned triangle, picture after picture. Measured without the
// texture, so that dark texels do not eat into the ends.
TEST(CubewalkSpinner, TurnsOneHundredDegreesPerSecond) {
    ProgramRun run = runcubewalk(scriptof({}, 61), kSpinStepMs, folderwithoutbitmap());
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.pictures.size(), 61u);
    constexpr int row = 590;
    for (int n : {1, 7, 13, 25, 43, 61}) {
        const double degrees = spinangle(n, kSpinStepMs);
        Picture p = picturenumber(run, n);
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
            if (p.at(x, row) != 0) {
                if (first < 0) first = x;
                last = x;
            }
        const auto [lo, hi] = spinnerspan(degrees, row);
        EXPECT_NEAR(first, lo, 1.5) << "picture " << n << " at " << degrees << " degrees";
        EXPECT_NEAR(last, hi, 1.5) << "picture " << n << " at " << degrees << " degrees";
    }
}

// 72 steps of 5 degrees reach 360, which restarts at 0: picture 73 is picture 1 again. (At 180
// degrees the other triangle shows the same picture, so the check against turning is at 60.)
TEST(CubewalkSpinner, RestartsAtThreeHundredSixtyDegrees) {
    const ProgramRun& run = spinrun();
    ASSERT_EQ(run.pictures.size(), 73u);
    EXPECT_EQ(countdifferent(picturenumber(run, 1), picturenumber(run, 73)), 0);
    EXPECT_GT(countdifferent(picturenumber(run, 1), picturenumber(run, 13)), 1000);
}

// Walking in with Up: 8.1 units on, the front face, 1.9 units ahead, fills the whole picture
// and the spinner lies behind the near plane; at 12 units the viewer is inside, where every face
// is culled; turned round, it sees the spinner through the culled front face.
TEST(CubewalkWalk, UpWalksIntoTheBox) {
    constexpr int step = 100;
    const std::vector<Hold> holds = {{"UP", 1, 41}, {"LEFT", 42, 72}};
    ProgramRun run = runcubewalk(scriptof(holds, 73), step);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.pictures.size(), 73u);

    const Pose close = poseafter(holds, 28, step);
    ASSERT_NEAR(close.z, 8.1, 1e-6);
    Picture filled = picturenumber(run, 28);
    for (int y : {0, 150, 300, 450, 599})
        for (int x : {0, 200, 400, 600, 799})
            expectfrontface(filled, close, x, y, 255);

    Picture inside = picturenumber(run, 41);
    EXPECT_EQ(std::count(inside.rgb.begin(), inside.rgb.end(), 0u), long(inside.rgb.size()));

    const Pose back = poseafter(holds, 73, step);
    Picture behind = picturenumber(run, 73);
    const Pixel spinner = project(back, spinnerpoint(0, 0, spinangle(73, step)));
    EXPECT_NE(behind.at(int(std::lround(spinner.x)), int(std::lround(spinner.y))), 0u);
    for (auto [x, y] : {std::pair{5, 5}, {794, 5}, {5, 594}, {794, 594}})
        EXPECT_EQ(behind.at(x, y), 0u) << x << "," << y;
}

// Two or more arrow keys held: only the first in the order Up, Down, Left, Right acts, so the
// pictures equal those of that key alone, which do move the view.
TEST(CubewalkWalk, OnlyTheFirstArrowKeyActs) {
    constexpr int step = 100, pictures = 12;
    auto runwith = [&](const std::vector<std::string>& keys) {
        std::vector<Hold> holds;
        for (const std::string& key : keys)
            holds.push_back({key, 1, pictures});
        return runcubewalk(scriptof(holds, pictures), step);
    };
    const ProgramRun still = runwith({});
    ASSERT_EQ(still.pictures.size(), size_t(pictures));
    std::map<std::string, ProgramRun> alone;
    for (const char* key : {"UP", "DOWN", "LEFT"}) {
        alone[key] = runwith({key});
        ASSERT_EQ(alone[key].pictures.size(), size_t(pictures)) << key;
        EXPECT_GT(
            countdifferent(picturenumber(alone[key], pictures), picturenumber(still, pictures)),
            1000)
            << key << " alone does not move the view";
    }
    const struct {
        std::vector<std::string> held;
        std::string acting;
    } cases[] = {{{"UP", "LEFT"}, "UP"},      {{"LEFT", "UP"}, "UP"},
                 {{"UP", "DOWN"}, "UP"},      {{"DOWN", "RIGHT"}, "DOWN"},
                 {{"LEFT", "RIGHT"}, "LEFT"}, {{"RIGHT", "LEFT", "DOWN", "UP"}, "UP"}};
    for (const auto& c : cases) {
        const ProgramRun run = runwith(c.held);
        ASSERT_EQ(run.pictures.size(), size_t(pictures));
        for (int n = 1; n <= pictures; ++n)
            EXPECT_EQ(countdifferent(picturenumber(run, n), picturenumber(alone[c.acting], n)), 0)
                << c.held.size() << " keys held, " << c.held.front() << " first, picture " << n;
    }
}

TEST(CubewalkEscape, HeldFromTheStartEndsWithoutDrawing) {
    ProgramRun run = runcubewalk("at 1 hold ESCAPE\n", 16);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.pictures.empty());
    EXPECT_EQ(run.errors, "");
}

} // namespace
