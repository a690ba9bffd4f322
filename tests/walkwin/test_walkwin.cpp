// walkwin run headless as a user would, with a script, a stepped clock of 10 ms a picture and
// captures. The client starts at 343 x 219 pixels (the 351 x 246 window less its frame and
// caption). Both rectangles (128 x 64, at z = 500 and z = 1000) turn clockwise about the line
// of sight, 0.01 rad a picture from 0 in the first; each picture with Up held moves the viewer
// 3 units, with Left or Right held turns it 0.01 rad.
#include "bmpwriter.h"
#include "windowedrun.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int startWidth = 343, startHeight = 219;
constexpr int stepMs = 10;

// The angle of the rectangles in picture n.
double angleat(int picture) {
    return (picture - 1) * 0.01;
}

// Where the rectangle at depth z shows, for a viewer at (viewerX, 0, viewerZ) looking along +z:
// the point (x, y) of the rectangle's own frame, turned by angle.
struct View {
    double angle = 0, viewerX = 0, viewerZ = 0;
};
ScreenPoint onscreen(const Picture& p, const View& v, double z, double x, double y) {
    const Turned t = turnz(x, y, v.angle);
    return projectpoint(p.width, p.height, t.x - v.viewerX, t.y, z - v.viewerZ);
}

int xof(const ScreenPoint& s) {
    return int(std::lround(s.x));
}
int yof(const ScreenPoint& s) {
    return int(std::lround(s.y));
}

// Inside the rectangle at depth z (points at 80% of its half sides, and its centre) the
// picture is drawn; just outside it (125%) it is black.
void expectrectangle(const Picture& p, const View& v, double z, bool outsideBlack = true) {
    ASSERT_GT(p.width, 0);
    for (double fx : {-0.8, 0.0, 0.8})
        for (double fy : {-0.8, 0.0, 0.8}) {
            const ScreenPoint s = onscreen(p, v, z, 64 * fx, 32 * fy);
            EXPECT_FALSE(isblack(p, xof(s), yof(s)))
                << "inside z=" << z << " at " << xof(s) << "," << yof(s);
        }
    if (!outsideBlack) return;
    for (double fx : {-1.25, 0.0, 1.25})
        for (double fy : {-1.25, 0.0, 1.25}) {
            if (fx == 0 && fy == 0) continue;
            const ScreenPoint s = onscreen(p, v, z, 64 * fx, 32 * fy);
            EXPECT_TRUE(isblack(p, xof(s), yof(s)))
                << "outside z=" << z << " at " << xof(s) << "," << yof(s);
        }
}

long countlit(const Picture& p) {
    long n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            n += !isblack(p, x, y);
    return n;
}

ProgramRun run(const std::string& script, const std::string& folder = "") {
    return runscript("walkwin", script, stepMs, folder);
}

TEST(WalkwinWalk, UpMovesThreeHundredUnitsASecondAndPassesTheNearRectangleAfterAbout1_7s) {
    const ProgramRun r = run("at 2 hold UP\nat 1 capture\nat 101 capture\nat 161 capture\n"
                             "at 171 capture\nat 172 tap ESCAPE\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.pictures.size(), 4u);

    // The start: the near rectangle alone, the far one hidden exactly behind it.
    const Picture start = picturenumber(r, 1);
    EXPECT_EQ(start.width, startWidth);
    EXPECT_EQ(start.height, startHeight);
    expectrectangle(start, {angleat(1), 0, 0}, 500);

    // One second of Up: 300 units on, the near rectangle 200 away.
    expectrectangle(picturenumber(r, 2), {angleat(101), 0, 300}, 500);

    // 1.6 s: 20 units before it, it fills the whole picture.
    const Picture close = picturenumber(r, 3);
    EXPECT_EQ(countlit(close), long(close.width) * close.height);

    // 1.7 s: past it (510 units); the far rectangle shows, 490 away, nothing else.
    expectrectangle(picturenumber(r, 4), {angleat(171), 0, 510}, 1000);
}

// With 13 ms a picture the viewer walks 3.9 units a picture; picture 129 stands 0.8 units
// before the near rectangle, inside the near plane at 1 (in clip space z < 0 there, though
// z > -w): the rectangle is cut away whole and the far one shows alone, 500.8 units ahead,
// where a near plane at z = -w would fill the whole view with the near rectangle.
TEST(WalkwinWalk, TheNearRectangleVanishesInsideTheNearPlane) {
    const ProgramRun r = runscript(
        "walkwin", "at 2 hold UP\nat 128 capture\nat 129 capture\nat 130 tap ESCAPE\n", 13);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.pictures.size(), 2u);
    const Picture before = picturenumber(r, 1); // 4.7 units before it
    EXPECT_EQ(countlit(before), long(before.width) * before.height);
    expectrectangle(picturenumber(r, 2), {129 * 0.013 - 0.013, 0, 3.9 * 128}, 1000);
}

TEST(WalkwinWalk, TurningRightAQuarterThenWalkingMovesTheViewerAlongPlusX) {
    // Right for 157 pictures (1.57 rad), Up for 100 (300 units), Left for 157: the viewer looks
    // along +z again from (300, 0, 0), so both rectangles stand to its left, side by side.
    const ProgramRun r =
        run("at 2 hold RIGHT\nat 158 capture\nat 159 release RIGHT\nat 159 hold UP\n"
            "at 259 release UP\nat 259 hold LEFT\nat 416 release LEFT\nat 416 capture\n"
            "at 417 tap ESCAPE\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.pictures.size(), 2u);

    // Facing +x, the rectangles lie a quarter turn to the left, outside the field of view.
    EXPECT_EQ(countlit(picturenumber(r, 1)), 0);

    const Picture p = picturenumber(r, 2);
    const View v{angleat(416), 300 * std::sin(1.57), 300 * std::cos(1.57)};
    expectrectangle(p, v, 500, false);
    expectrectangle(p, v, 1000, false);
    // The right half, where the rectangles would be had the walk gone along -x, is black.
    long litRight = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = p.width / 2; x < p.width; ++x)
            litRight += !isblack(p, x, y);
    EXPECT_EQ(litRight, 0);
}

struct KeyCase {
    const char* name;
    std::vector<const char*> held; // from picture 2 on
    std::vector<const char*> same; // the key that alone gives the same pictures (none: no key)
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}
const KeyCase keyCases[] = {
    {"UpBeforeLeft", {"UP", "LEFT"}, {"UP"}},
    {"UpBeforeDown", {"DOWN", "UP"}, {"UP"}},
    {"DownBeforeRight", {"RIGHT", "DOWN"}, {"DOWN"}},
    {"LeftBeforeRight", {"RIGHT", "LEFT"}, {"LEFT"}},
    {"LetterDoesNothing", {"A"}, {}},
    {"SpaceDoesNothing", {"SPACE", "RETURN"}, {}},
};

class WalkwinKeys : public ::testing::TestWithParam<KeyCase> {
  protected:
    static ProgramRun holding(const std::vector<const char*>& keys) {
        std::string script;
        for (const char* key : keys)
            script += std::string("at 2 hold ") + key + "\n";
        return run(script + "at 41 tap ESCAPE\n");
    }
};

TEST_P(WalkwinKeys, OnlyTheFirstArrowKeyInTheTableActs) {
    const KeyCase& c = GetParam();
    const ProgramRun both = holding(c.held), alone = holding(c.same), none = holding({});
    ASSERT_EQ(both.status, 0) << both.errors;
    ASSERT_EQ(both.pictures.size(), 40u);
    ASSERT_EQ(alone.pictures.size(), 40u);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(countdifferent(picturenumber(both, i + 1), picturenumber(alone, i + 1)), 0)
            << "picture " << i;
    // The acting key does move the viewer.
    if (!c.same.empty()) {
        EXPECT_GT(countdifferent(picturenumber(alone, 40), picturenumber(none, 40)), 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, WalkwinKeys, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WalkwinPause, BlurredItDrawsNothingAndResumesWithoutAJump) {
    const ProgramRun reference = run("at 31 tap ESCAPE\n");
    // Held Up while in the background moves nothing either.
    const ProgramRun paused = run("at 10 blur\nat 10 hold UP\nat 11 release UP\nat 11 focus\n"
                                  "at 31 tap ESCAPE\n");
    ASSERT_EQ(paused.status, 0) << paused.errors;
    ASSERT_EQ(reference.pictures.size(), 30u);
    ASSERT_EQ(paused.pictures.size(), 30u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(countdifferent(picturenumber(paused, i + 1), picturenumber(reference, i + 1)), 0)
            << i;
    // The first picture after the pause counts no time: it repeats the last angle before it,
    // and the rotation goes on from there, one step behind the run without a pause.
    for (size_t i = 9; i < 30; ++i)
        EXPECT_EQ(countdifferent(picturenumber(paused, i + 1), picturenumber(reference, i)), 0)
            << i;
    EXPECT_GT(countdifferent(picturenumber(paused, 10), picturenumber(reference, 10)), 10);
}

struct PauseCase {
    const char* name;
    const char* leave; // takes the client away at picture 20
    const char* back;  // gives it back
};
void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << c.name;
}
const PauseCase pauseCases[] = {
    {"minimize", "minimize", "restore"},
    {"zeroHigh", "resize 343 0", "resize 343 219"},
};

class WalkwinMinimize : public ::testing::TestWithParam<PauseCase> {};

TEST_P(WalkwinMinimize, DrawsNothingMeanwhileAndRebuildsFromTheStartAfter) {
    const PauseCase& c = GetParam();
    const ProgramRun r = run(std::string("at 2 hold UP\nat 20 release UP\nat 20 ") + c.leave +
                             "\nat 21 " + c.back + "\nat 23 tap ESCAPE\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.pictures.size(), 22u);
    const Picture first = picturenumber(r, 1);
    EXPECT_GT(countdifferent(first, picturenumber(r, 19)), 100);
    EXPECT_EQ(countdifferent(first, picturenumber(r, 20)), 0);
}

INSTANTIATE_TEST_SUITE_P(Events, WalkwinMinimize, ::testing::ValuesIn(pauseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WalkwinResize, AResizePutsTheViewerAndTheRectanglesBackAtTheStart) {
    const ProgramRun walked =
        run("at 2 hold UP\nat 40 release UP\nat 40 hold RIGHT\nat 60 release RIGHT\n"
            "at 80 resize 400 300\nat 82 tap ESCAPE\n");
    const ProgramRun fresh = run("at 1 resize 400 300\nat 3 tap ESCAPE\n");
    ASSERT_EQ(walked.status, 0) << walked.errors;
    ASSERT_EQ(walked.pictures.size(), 81u);
    ASSERT_EQ(fresh.pictures.size(), 2u);
    EXPECT_GT(countdifferent(picturenumber(walked, 79), picturenumber(walked, 1)), 100);
    const Picture rebuilt = picturenumber(walked, 80);
    EXPECT_EQ(rebuilt.width, 400);
    EXPECT_EQ(rebuilt.height, 300);
    EXPECT_EQ(countdifferent(rebuilt, picturenumber(fresh, 1)), 0);
    EXPECT_EQ(countdifferent(picturenumber(walked, 81), picturenumber(fresh, 2)), 0);
}

// A blue.bmp of four upright stripes, red, green, blue and white from left to right, so that the
// texture coordinate at a pixel can be read back.
constexpr uint32_t stripes[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

void expectcolour(const Picture& p, const ScreenPoint& s, uint32_t rgb) {
    const int x = xof(s), y = yof(s);
    EXPECT_NEAR(p.red(x, y), int(rgb >> 16 & 0xFF), 8) << "at " << x << "," << y;
    EXPECT_NEAR(p.green(x, y), int(rgb >> 8 & 0xFF), 8) << "at " << x << "," << y;
    EXPECT_NEAR(p.blue(x, y), int(rgb & 0xFF), 8) << "at " << x << "," << y;
}

TEST(WalkwinResize, To640x480RebuildsTargetZBufferAndViewportAtThatSize) {
    const std::string folder = makefolder("walkwin-stripes");
    copyprogram("walkwin", folder, {});
    writebmp(folder + "/blue.bmp", rgbpicture(64, 16, [](int x, int) { return stripes[x / 16]; }));
    const ProgramRun r = run("at 3 resize 640 480\nat 5 tap ESCAPE\n", folder);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.pictures.size(), 4u);
    const Picture p = picturenumber(r, 3);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    expectrectangle(p, {}, 500);

    // Along the middle the near rectangle shows its own stripes. The far one, half as large on
    // the screen and drawn after it, would put red and white where the near one has green and
    // blue: the z-buffer of the new size keeps it hidden.
    const View start;
    expectcolour(p, onscreen(p, start, 500, -0.8 * 64, 0), stripes[0]);
    expectcolour(p, onscreen(p, start, 500, -0.4 * 64, 0), stripes[1]);
    expectcolour(p, onscreen(p, start, 500, 0.4 * 64, 0), stripes[2]);
    expectcolour(p, onscreen(p, start, 500, 0.8 * 64, 0), stripes[3]);
}

TEST(WalkwinTexture, WithoutBlueBmpTheRectanglesAreWhite) {
    const std::string folder = makefolder("walkwin-noblue");
    copyprogram("walkwin", folder, {});
    const ProgramRun r =
        run("at 2 hold UP\nat 1 capture\nat 171 capture\nat 172 tap ESCAPE\n", folder);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.pictures.size(), 2u);
    const struct {
        View view;
        double z;
    } shown[] = {{{angleat(1), 0, 0}, 500}, {{angleat(171), 0, 510}, 1000}};
    for (size_t i = 0; i < 2; ++i) {
        const Picture p = picturenumber(r, i + 1);
        expectrectangle(p, shown[i].view, shown[i].z);
        for (double fx : {-0.8, 0.0, 0.8})
            for (double fy : {-0.8, 0.0, 0.8})
                expectcolour(p, onscreen(p, shown[i].view, shown[i].z, 64 * fx, 32 * fy), 0xFFFFFF);
    }
}

TEST(WalkwinEnd, EscapeOrTheCloseBoxEndsItAfterThePicturesBefore) {
    for (const char* script : {"at 5 tap ESCAPE\n", "at 5 hold ESCAPE\n", "at 5 close\n",
                               "at 5 blur\nat 6 close\n", "at 5 minimize\nat 6 close\n"}) {
        SCOPED_TRACE(script);
        const ProgramRun r = run(script);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.errors, "");
        EXPECT_EQ(r.pictures.size(), 4u);
    }
}

TEST(WalkwinStorm, AThousandResizesEndCleanlyInTheMemoryOfFifty) {
    expectresizestormendscleanly("walkwin", "ESCAPE");
}

} // namespace
