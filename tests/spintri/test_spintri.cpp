// spintri run headless as a user would, with a script, a stepped clock of 10 ms a picture and
// captures. The client starts at 419 x 203 pixels (the 427 x 230 window less its frame and
// caption). The triangle's corners (0, 3), (3, -3) and (-3, -3) at z = 10 turn clockwise at one
// radian a second, 0.01 rad a picture from an angle of 0 in the first picture.
#include "bmpwriter.h"
#include "windowedrun.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int startWidth = 419, startHeight = 203;
constexpr int stepMs = 10;

struct Corner {
    double x, y;
    int channel; // 0 red, 1 green, 2 blue: the colour Direct3D shows for the corner
};
// Top blue, bottom right green, bottom left red.
const Corner corners[3] = {{0, 3, 2}, {3, -3, 1}, {-3, -3, 0}};

int channelof(const Picture& p, int x, int y, int channel) {
    return channel == 0 ? p.red(x, y) : channel == 1 ? p.green(x, y) : p.blue(x, y);
}

// Where a point of the triangle's plane, given in the triangle's own frame, shows at angle.
ScreenPoint onscreen(int width, int height, double x, double y, double angle) {
    const Turned t = turnz(x, y, angle);
    return projectpoint(width, height, t.x, t.y, 10);
}

// A point 10% of the way from a corner to the centroid, (0, -1).
ScreenPoint nearcorner(int width, int height, const Corner& c, double angle) {
    return onscreen(width, height, c.x + 0.1 * (0 - c.x), c.y + 0.1 * (-1 - c.y), angle);
}

// Near each corner its own colour dominates; at the centroid the three are about equal.
void expecttriangle(const Picture& p, double angle) {
    ASSERT_GT(p.width, 0);
    for (const Corner& c : corners) {
        const ScreenPoint s = nearcorner(p.width, p.height, c, angle);
        const int x = int(std::lround(s.x)), y = int(std::lround(s.y));
        for (int channel = 0; channel < 3; ++channel) {
            if (channel == c.channel)
                EXPECT_GE(channelof(p, x, y, channel), 200) << "corner " << c.x << "," << c.y;
            else
                EXPECT_LE(channelof(p, x, y, channel), 50) << "corner " << c.x << "," << c.y;
        }
    }
    const ScreenPoint centre = onscreen(p.width, p.height, 0, -1, angle);
    const int x = int(std::lround(centre.x)), y = int(std::lround(centre.y));
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(channelof(p, x, y, channel), 85, 25) << "centroid channel " << channel;
    }
}

// A replacement lake.bmp of four flat quarters, so the background at a pixel is known.
constexpr uint32_t quarterColours[4] = {0xC83C28, 0x28A050, 0x3050C8, 0x909090};
uint32_t quarterof(const Picture& p, int x, int y) {
    return quarterColours[(y >= p.height / 2) * 2 + (x >= p.width / 2)];
}

class SpintriRuns : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        quartersFolder = makefolder("spintri-quarters");
        copyprogram("spintri", quartersFolder, {});
        writebmp(quartersFolder + "/lake.bmp", rgbpicture(8, 8, [](int x, int y) {
                     return quarterColours[(y >= 4) * 2 + (x >= 4)];
                 }));
    }

    static ProgramRun run(const std::string& script, const std::string& folder = "") {
        return runscript("spintri", script, stepMs, folder);
    }

    static std::string quartersFolder;
};
std::string SpintriRuns::quartersFolder;

TEST_F(SpintriRuns, CornersTurnClockwiseOverTheLakeAndComeBackAfterAFullTurn) {
    // Pictures 1, 158, 315, 472 and 629 are at 0, 1.57, 3.14, 4.71 and 6.28 radians.
    const ProgramRun r = run("at 1 capture\nat 158 capture\nat 315 capture\nat 472 capture\n"
                             "at 629 capture\nat 630 tap A\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.pictures.size(), 5u);
    const double angles[] = {0, 1.57, 3.14, 4.71, 6.28};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE("angle " + std::to_string(angles[i]));
        const Picture p = picturenumber(r, i + 1);
        EXPECT_EQ(p.width, startWidth);
        EXPECT_EQ(p.height, startHeight);
        expecttriangle(p, angles[i]);
    }

    // Outside the triangle the lake covers the white clear: sky above, not one white pixel.
    const Picture first = picturenumber(r, 1);
    long white = 0;
    for (uint32_t rgb : first.rgb)
        white += rgb == 0xFFFFFF;
    EXPECT_EQ(white, 0);
    EXPECT_GT(first.blue(5, 5), first.red(5, 5));

    // A full turn later the picture is the first one again but for the edges' last pixels; half
    // a turn differs all over the triangle.
    EXPECT_LT(countfar(first, picturenumber(r, 5), 40), 40);
    EXPECT_GT(countfar(first, picturenumber(r, 3), 40), 2000);
}

struct ResizeCase {
    const char* name;
    int width, height;
};
void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << c.name;
}
const ResizeCase resizeCases[] = {{"to640x480", 640, 480}, {"tall", 240, 400}, {"wide", 800, 200}};

class SpintriResize : public SpintriRuns, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(SpintriResize, RebuildsAtTheNewSizeWithTheTriangleInProportionAndTheLakeStretched) {
    const ResizeCase c = GetParam();
    const ProgramRun r = run("at 30 resize " + std::to_string(c.width) + " " +
                                 std::to_string(c.height) + "\nat 32 tap A\n",
                             quartersFolder);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.pictures.size(), 31u);
    EXPECT_EQ(picturenumber(r, 29).width, startWidth);

    // The first picture after the resize is at the new size and starts at angle 0 again.
    const Picture p = picturenumber(r, 30);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    expecttriangle(p, 0);

    // The triangle is as wide as it is high (the aspect follows the client); just outside its
    // corners and in the picture's corners the stretched bitmap shows.
    const ScreenPoint top = onscreen(c.width, c.height, 0, 3, 0);
    const ScreenPoint right = onscreen(c.width, c.height, 3, -3, 0);
    const ScreenPoint left = onscreen(c.width, c.height, -3, -3, 0);
    EXPECT_NEAR(right.x - left.x, right.y - top.y, 1.0);
    const ScreenPoint outside[] = {onscreen(c.width, c.height, 0, 3.4, 0),
                                   onscreen(c.width, c.height, 3.4, -3.3, 0),
                                   onscreen(c.width, c.height, -3.4, -3.3, 0),
                                   {3, 3},
                                   {c.width - 4.0, 3},
                                   {3, c.height - 4.0},
                                   {c.width - 4.0, c.height - 4.0}};
    for (const ScreenPoint& s : outside) {
        const int x = int(std::lround(s.x)), y = int(std::lround(s.y));
        EXPECT_EQ(p.at(x, y), quarterof(p, x, y)) << "at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SpintriResize, ::testing::ValuesIn(resizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PauseCase {
    const char* name;
    const char* leave; // the event that takes the client away at picture 20
    const char* back;  // the event that gives it back
};
void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << c.name;
}
const PauseCase pauseCases[] = {
    {"minimize", "minimize", "restore"},
    {"zeroHigh", "resize 419 0", "resize 419 203"},
    {"zeroWide", "resize 0 203", "resize 419 203"},
};

class SpintriPause : public SpintriRuns, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(SpintriPause, DrawsNothingMeanwhileAndRebuildsFromTheStartAfter) {
    const PauseCase c = GetParam();
    const ProgramRun r =
        run(std::string("at 20 ") + c.leave + "\nat 21 " + c.back + "\nat 23 tap A\n");
    ASSERT_EQ(r.status, 0) << r.errors;
    // 19 pictures before, none while the client is gone, then 3 of the rebuilt set-up.
    ASSERT_EQ(r.pictures.size(), 22u);
    const Picture first = picturenumber(r, 1);
    EXPECT_GT(countfar(first, picturenumber(r, 19), 0), 100);
    EXPECT_EQ(countdifferent(first, picturenumber(r, 20)), 0);
    EXPECT_EQ(countdifferent(picturenumber(r, 2), picturenumber(r, 21)), 0);
}

INSTANTIATE_TEST_SUITE_P(Events, SpintriPause, ::testing::ValuesIn(pauseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpintriRuns, AnyKeyOrTheCloseBoxEndsItAfterThePicturesBefore) {
    for (const char* event :
         {"tap ESCAPE", "tap A", "tap SPACE", "tap RETURN", "tap 7", "tap LEFT", "close"}) {
        SCOPED_TRACE(event);
        const ProgramRun r = run(std::string("at 5 ") + event + "\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.errors, "");
        EXPECT_EQ(r.pictures.size(), 4u);
    }
    // The close box while minimized ends it as well.
    const ProgramRun r = run("at 5 minimize\nat 6 close\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.pictures.size(), 4u);
}

TEST_F(SpintriRuns, WithoutLakeBmpItStopsAtTheFirstFrameWithTheErrorReport) {
    const std::string folder = makefolder("spintri-nolake");
    copyprogram("spintri", folder, {});
    const ProgramRun r = run("at 5 tap A\n", folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("spintri: run-time error 0x"), std::string::npos) << r.errors;
    EXPECT_TRUE(r.pictures.empty());
}

TEST(SpintriStorm, AThousandResizesEndCleanlyInTheMemoryOfFifty) {
    expectresizestormendscleanly("spintri", "A");
}

} // namespace
