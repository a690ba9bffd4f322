// flattri end to end: run headless with a script, read its captured picture back.
#include "programrun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A pixel counts as black only when all three channels are exactly zero, so a single channel at 1
// already makes it lit.
struct Rgb {
    int r, g, b;
    bool black() const { return r == 0 && g == 0 && b == 0; }
};

// The coordinates are not checked here, so a test has to know the picture is 800 wide before it
// probes fixed points.
Rgb colourat(const Picture& p, int x, int y) {
    return {p.red(x, y), p.green(x, y), p.blue(x, y)};
}

// Runs flattri headless with the script's text, a stepped clock and every picture captured.
ProgramRun runflattri(const std::string& script) {
    RunOptions options;
    options.script = script;
    return runprogram("flattri", options);
}

// Inside the triangle (400,125) (600,500) (200,500) by more than margin pixels, or outside it by
// more than margin.
bool insidetriangle(double x, double y, double margin) {
    // Each side moves out 200 pixels over the 375 rows from apex to base. At y = 312 that is 200 *
    // 187 / 375 = 99.73, giving edges at 300.27 and 499.73.
    const double left = 400 - 200 * (y - 125) / 375, right = 400 + 200 * (y - 125) / 375;
    return y > 125 + margin && y < 500 - margin && x > left + margin && x < right - margin;
}
// The margin is added along x and y separately, not at right angles to the edge. At y = 312 a
// margin of 1 accepts x from 299.27 to 500.73.
bool neartriangle(double x, double y, double margin) {
    const double left = 400 - 200 * (y - 125) / 375, right = 400 + 200 * (y - 125) / 375;
    return y >= 125 - margin && y <= 500 + margin && x >= left - margin && x <= right + margin;
}
// Within margin of the line from (640, 480) to (0, 0), y = 0.75 x.
bool nearline(double x, double y, double margin) {
    // The distance is measured straight down the column and gets one pixel on top of margin. At x
    // = 100 with margin 1, y may be 73 to 77.
    return x >= -margin && x <= 640 + margin && std::abs(y - 0.75 * x) <= margin + 1;
}

// One run of the program serves the whole suite: it is made before the first test and deleted
// after the last. Tests must only read it, and those that need another script start a run of their
// own.
class FlattriTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { first = new ProgramRun(runflattri("at 2 tap ESCAPE\n")); }
    static void TearDownTestSuite() { delete first; }
    // Fatal gtest assertions need a function returning void, so a missing or unreadable picture is
    // only recorded here and the picture is returned anyway. Callers therefore assert the width
    // themselves before they look at pixels.
    static Picture firstpicture() {
        Picture picture;
        EXPECT_FALSE(first->pictures.empty());
        if (!first->pictures.empty()) {
            EXPECT_TRUE(readpicture(first->pictures[0], picture));
        }
        return picture;
    }
    static ProgramRun* first;
};
ProgramRun* FlattriTest::first = nullptr;

TEST_F(FlattriTest, ShowsOnePictureAndEndsOnEscape) {
    EXPECT_EQ(first->status, 0) << first->errors;
    EXPECT_EQ(first->pictures.size(), 1u);
    const Picture picture = firstpicture();
    EXPECT_EQ(picture.width, 800);
    EXPECT_EQ(picture.height, 600);
}

// Lit probes are paired with unlit neighbours one pixel away, so a shift of the triangle by one
// pixel in x or y fails.
TEST_F(FlattriTest, TheTriangleSpansItsVerticesByTheTopLeftRule) {
    const Picture p = firstpicture();
    ASSERT_EQ(p.width, 800);
    struct Probe {
        int x, y;
        bool lit;
    };
    // Row 126: the edges are at 399.47 and 400.53, so only x = 400. Row 499: 200.53 to 599.47.
    // Row 312: the left edge is at 300.27. The apex row 125 and the bottom row 500 lie on edges
    // that are not drawn.
    const Probe probes[] = {{400, 125, false}, {400, 126, true},  {399, 126, false},
                            {401, 126, false}, {201, 499, true},  {200, 499, false},
                            {599, 499, true},  {600, 499, false}, {400, 499, true},
                            {400, 500, false}, {301, 312, true},  {300, 312, false}};
    for (const Probe& probe : probes)
        EXPECT_EQ(!colourat(p, probe.x, probe.y).black(), probe.lit) << probe.x << "," << probe.y;
}

TEST_F(FlattriTest, TheTriangleIsGouraudShadedFromBlueGreenAndRed) {
    const Picture p = firstpicture();
    ASSERT_EQ(p.width, 800);
    // The corner probes lie just inside the vertices, where one colour dominates. At (400, 135)
    // the apex weighs 1 - 10/375 = 0.973, so blue is about 248 and red and green together about 7.
    const Rgb top = colourat(p, 400, 135), right = colourat(p, 595, 498),
              left = colourat(p, 205, 498), middle = colourat(p, 400, 375);
    EXPECT_GT(top.b, 220);
    EXPECT_LT(top.r + top.g, 40);
    EXPECT_GT(right.g, 220);
    EXPECT_LT(right.r + right.b, 40);
    EXPECT_GT(left.r, 220);
    EXPECT_LT(left.g + left.b, 40);
    // The centroid holds a third of each.
    for (int channel : {middle.r, middle.g, middle.b}) {
        // The vertices average to (400, 375), and a third of 255 is 85. The bounds are exclusive
        // and accept 71 to 99.
        EXPECT_GT(channel, 70);
        EXPECT_LT(channel, 100);
    }
    // Half way down the left edge: half blue, half red.
    const Rgb edge = colourat(p, 302, 312);
    EXPECT_NEAR(edge.r, 127, 12);
    EXPECT_NEAR(edge.b, 127, 12);
    EXPECT_LT(edge.g, 12);
}

TEST_F(FlattriTest, TheLineRunsFromBlueAtTheBottomRightToGreenAtTheCorner) {
    const Picture p = firstpicture();
    ASSERT_EQ(p.width, 800);
    // Column 100 is 540 of 640 columns away from the blue end, so linear shading gives about 0.84
    // green and 0.16 blue.
    const Rgb start = colourat(p, 640, 480), end = colourat(p, 0, 0),
              quarter = colourat(p, 100, 75);
    EXPECT_GT(start.b, 220);
    EXPECT_LT(start.g, 30);
    EXPECT_GT(end.g, 220);
    EXPECT_LT(end.b, 30);
    EXPECT_GT(quarter.g, quarter.b);
    // 0.75 * 620 is exactly 465, and the triangle's right edge in that row is at 581.3, so only
    // the line can light this pixel. The next probe lies just past the line's start.
    EXPECT_FALSE(colourat(p, 620, 465).black());
    EXPECT_TRUE(colourat(p, 641, 481).black());
    // One pixel a column: x-major.
    int lit = 0;
    // The triangle begins to the right of x = 200, so all lit pixels counted in this column belong
    // to the line.
    for (int y = 0; y < 600; ++y)
        lit += !colourat(p, 100, y).black();
    EXPECT_EQ(lit, 1);
}

TEST_F(FlattriTest, EverythingElseIsBlack) {
    const Picture p = firstpicture();
    ASSERT_EQ(p.width, 800);
    // Strays are sought outside the shapes grown by a pixel and holes inside the triangle shrunk
    // by a pixel. The band between is left to the exact probes of the other tests.
    int stray = 0, holes = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool black = colourat(p, x, y).black();
            if (!black && !neartriangle(x, y, 1) && !nearline(x, y, 1)) ++stray;
            if (black && insidetriangle(x, y, 1)) ++holes;
        }
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(holes, 0);
}

// The key is down before the first input is read, and one picture must still come out.
TEST_F(FlattriTest, EscapeHeldFromTheStartEndsAfterTheFirstPicture) {
    const ProgramRun run = runflattri("at 1 hold ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.pictures.size(), 1u);
}

// The program presents just once, so the events for pictures 3 to 5 can reach it only through the
// host's idle loop turns. The final ESCAPE is what ends the run.
TEST_F(FlattriTest, OtherKeysChangeNothing) {
    const ProgramRun run = runflattri("at 1 hold SPACE\nat 1 hold LEFT\nat 2 tap A\n"
                                      "at 3 tap RETURN\nat 4 release SPACE\nat 5 tap ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.pictures.size(), 1u);
    Picture picture;
    ASSERT_TRUE(readpicture(run.pictures[0], picture));
    // The comparison is exact, so two separate runs must render the same values for every pixel.
    EXPECT_EQ(picture.rgb, firstpicture().rgb);
}

TEST_F(FlattriTest, ABadScriptLineStopsItBeforeAnyPicture) {
    const ProgramRun run = runflattri("at 2 tap ESCAPE\nat 3 wiggle\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("run.script:2"), std::string::npos) << run.errors;
    EXPECT_TRUE(run.pictures.empty());
}

// The blur comes after the first picture, so that picture is kept. Status 1 sets a run-time error
// apart from a normal end (0) and a bad script (2).
TEST_F(FlattriTest, LosingTheForegroundEndsItWithTheRunTimeError) {
    const ProgramRun run = runflattri("at 2 blur\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("run-time error 0x80070005"), std::string::npos) << run.errors;
    EXPECT_EQ(run.pictures.size(), 1u);
}

} // namespace
