// litscene end to end: the yellow triangle over the stretched lake, its turn per millisecond,
// Escape, and the missing bitmap.
#include "platform/codecs/bmpfile.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

constexpr int kWidth = 800, kHeight = 600; // the mode the built-in profile leads to
constexpr int kStepMs = 20;
constexpr uint32_t kYellow = 0xFFFF00;

struct Point {
    double x, y;
};

// The triangle's model corners (x, y) at z = 10.
constexpr Point kCorners[3] = {{0, 3}, {3, -3}, {-3, 3}};

// A model point turned by angle about the viewing axis (a positive angle turns +x toward -y)
// and projected at z = 10: 60 degrees vertical field of view, x scaled by height / width.
Point screenpoint(Point model, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double x = model.x * c + model.y * s;
    const double y = -model.x * s + model.y * c;
    const double cot = 1 / std::tan(M_PI / 6);
    const double aspect = double(kHeight) / kWidth;
    return {kWidth / 2.0 * (1 + x / 10 * cot * aspect), kHeight / 2.0 * (1 - y / 10 * cot)};
}

// The triangle's turn in picture n: the first frame counts no time, each later one kStepMs.
double angleofpicture(int n) {
    return 0.001 * kStepMs * (n - 1);
}

ProgramRun runlitscene(const std::string& script, const std::string& folder = "") {
    RunOptions options;
    options.script = script;
    options.clockStepMs = kStepMs;
    options.folder = folder;
    return runprogram("litscene", options);
}

host::BmpImage lakebitmap() {
    host::BmpImage lake;
    std::string error;
    EXPECT_TRUE(host::loadbmpfile(std::string(DEMO3D_BIN_DIR) + "/lake.bmp", lake, error)) << error;
    return lake;
}

// A point between a corner and the centroid, t of the way from the corner, or beyond the corner
// away from the centroid for negative t.
Point towardcentroid(const Point (&corners)[3], int corner, double t) {
    const Point c{(corners[0].x + corners[1].x + corners[2].x) / 3,
                  (corners[0].y + corners[1].y + corners[2].y) / 3};
    const Point v = corners[corner];
    return {v.x + t * (c.x - v.x), v.y + t * (c.y - v.y)};
}

class LitsceneRun : public testing::Test {
  protected:
    // One run shared by the picture tests: 61 pictures, Escape after.
    static void SetUpTestSuite() { run_ = new ProgramRun(runlitscene("at 62 hold ESCAPE\n")); }
    static void TearDownTestSuite() { delete run_; }
    static ProgramRun* run_;
};
ProgramRun* LitsceneRun::run_ = nullptr;

TEST_F(LitsceneRun, EndsOnEscapeAfterThePicturesBeforeIt) {
    EXPECT_EQ(run_->status, 0) << run_->errors;
    EXPECT_EQ(run_->pictures.size(), 61u);
    EXPECT_EQ(picturenumber(*run_, 1).width, kWidth);
    EXPECT_EQ(picturenumber(*run_, 1).height, kHeight);
}

// Yellow material (1, 1, 0) under a white ambient level: red and green full, blue 0.
TEST_F(LitsceneRun, TriangleIsLitYellow) {
    ASSERT_EQ(run_->pictures.size(), 61u) << run_->errors;
    for (int n : {1, 30, 61}) {
        Picture p = picturenumber(*run_, n);
        Point corners[3];
        for (int i = 0; i < 3; ++i)
            corners[i] = screenpoint(kCorners[i], angleofpicture(n));
        const Point centre = towardcentroid(corners, 0, 1.0);
        EXPECT_EQ(p.at(int(std::lround(centre.x)), int(std::lround(centre.y))), kYellow)
            << "picture " << n;
    }
}

// Pictures 11 and 61 lie 1000 stepped milliseconds apart: 1 radian of turn. Near each
// predicted corner the triangle must cover the inside and leave the outside to the lake.
TEST_F(LitsceneRun, TurnsOneThousandthRadianPerMillisecond) {
    ASSERT_EQ(run_->pictures.size(), 61u) << run_->errors;
    for (int n : {11, 61}) {
        Picture p = picturenumber(*run_, n);
        Point corners[3];
        for (int i = 0; i < 3; ++i)
            corners[i] = screenpoint(kCorners[i], angleofpicture(n));
        for (int i = 0; i < 3; ++i) {
            const Point inside = towardcentroid(corners, i, 0.12);
            const Point outside = towardcentroid(corners, i, -0.06);
            EXPECT_EQ(p.at(int(std::lround(inside.x)), int(std::lround(inside.y))), kYellow)
                << "picture " << n << " corner " << i;
            EXPECT_NE(p.at(int(std::lround(outside.x)), int(std::lround(outside.y))), kYellow)
                << "picture " << n << " corner " << i;
        }
    }
    // The apex turns clockwise on the screen: to the right of the centre line.
    EXPECT_GT(screenpoint(kCorners[0], angleofpicture(11)).x, kWidth / 2.0 + 10);
}

// Far from the triangle every pixel is the lake bitmap stretched over the whole picture: equal
// to one of the bitmap pixels around the point that the stretch maps it from.
TEST_F(LitsceneRun, LakeIsStretchedOverThePicture) {
    const host::BmpImage lake = lakebitmap();
    ASSERT_FALSE(lake.indexed);
    ASSERT_FALSE(run_->pictures.empty()) << run_->errors;
    Picture p = picturenumber(*run_, 1);
    const Point probes[] = {{2, 2},     {797, 2},   {2, 597},   {797, 597}, {100, 300},
                            {700, 300}, {400, 30},  {400, 560}, {150, 500}, {650, 100},
                            {60, 150},  {740, 450}, {250, 590}, {560, 10}};
    for (Point probe : probes) {
        const int x = int(probe.x), y = int(probe.y);
        const int sx = x * lake.width / kWidth, sy = y * lake.height / kHeight;
        bool matched = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int bx = std::clamp(sx + dx, 0, lake.width - 1);
                const int by = std::clamp(sy + dy, 0, lake.height - 1);
                matched |= p.at(x, y) == lake.pixels[size_t(by) * lake.width + bx];
            }
        EXPECT_TRUE(matched) << "pixel " << x << "," << y;
    }
}

TEST(Litscene, EscapeHeldFromTheStartEndsWithoutDrawing) {
    ProgramRun run = runlitscene("at 1 hold ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.pictures.empty());
    EXPECT_EQ(run.errors, "");
}

// Without lake.bmp the background blit has no source: the first frame's blit fails and the
// program ends with the run-time error report.
TEST(Litscene, MissingLakeEndsWithTheErrorReport) {
    const std::string folder = makefolder("litscene-nolake");
    copyprogram("litscene", folder, {});
    ProgramRun run = runlitscene("at 5 hold ESCAPE\n", folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.pictures.empty());
    EXPECT_TRUE(std::regex_search(
        run.errors, std::regex("(^|\n)litscene: run-time error 0x[0-9A-F]{8} \\([A-Z_]+\\): .+\n")))
        << run.errors;
}

} // namespace
