// Each program's page in headless Chromium against the same program run natively and headless:
// the same stepped clock and the same events (a script on Linux, real browser input events in
// the page), then the canvas read back at the same pictures must match the native captures
// within one level a channel.
#include "command.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int stepMs = 40;

struct PageRun {
    int status = -2;    // the program's exit status in the page; -2 when it did not end
    std::string report; // the driver's JSON line and anything it printed
    std::string folder; // the canvas pictures, NNNNNN.png
};

// Opens PROGRAM.html with the stepped clock, held after each picture of pauses; steps as
// tests/web/drive.mjs takes them.
PageRun runpage(const std::string& program, const std::vector<int>& pauses,
                const std::vector<std::string>& steps, const std::string& settings = "") {
    PageRun run;
    run.folder = makefolder("demo3d-web");
    std::string query = settings + "DEMO3D_CLOCK=step:" + std::to_string(stepMs) + "&pause=";
    for (size_t i = 0; i < pauses.size(); ++i)
        query += (i ? "," : "") + std::to_string(pauses[i]);
    std::string command = "node " + shellquoted(DEMO3D_WEB_DRIVER) + " " +
                          shellquoted(DEMO3D_WEB_DIR) + " " + program + " " + shellquoted(query) +
                          " " + shellquoted(run.folder);
    for (const std::string& step : steps)
        command += " " + shellquoted(step);
    CommandRun done = runcommand(command);
    run.report = done.output;
    const std::string field = "\"exitStatus\":";
    size_t at = done.output.find(field);
    if (done.status == 0 && at != std::string::npos &&
        done.output.compare(at + field.size(), 4, "null") != 0)
        run.status = std::atoi(done.output.c_str() + at + field.size());
    return run;
}

std::string picturefile(const std::string& folder, int n) {
    std::string digits = std::to_string(n);
    return folder + "/" + std::string(6 - std::min<size_t>(digits.size(), 6), '0') + digits +
           ".png";
}

// Where two pictures of the same size differ by more than one level in a channel: how many
// pixels, and the first of them.
struct Difference {
    long pixels = 0;
    int x = -1, y = -1;
    uint32_t shown = 0, expected = 0;
};

Difference differences(const Picture& shown, const Picture& expected) {
    Difference d;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const uint32_t a = shown.at(x, y), b = expected.at(x, y);
            bool far = false;
            for (int shift = 0; shift <= 16; shift += 8)
                far = far || std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1;
            if (far && d.pixels++ == 0) d = Difference{1, x, y, a, b};
        }
    return d;
}

void expectsamepictures(const ProgramRun& native, const PageRun& page,
                        const std::vector<int>& pictures) {
    ASSERT_EQ(native.status, 0) << native.errors;
    ASSERT_EQ(page.status, 0) << page.report;
    for (int n : pictures) {
        SCOPED_TRACE("picture " + std::to_string(n));
        Picture expected, shown;
        ASSERT_TRUE(readpicture(picturefile(native.captureDir, n), expected)) << native.errors;
        ASSERT_TRUE(readpicture(picturefile(page.folder, n), shown)) << page.report;
        ASSERT_EQ(shown.width, expected.width);
        ASSERT_EQ(shown.height, expected.height);
        const Difference d = differences(shown, expected);
        EXPECT_EQ(d.pixels, 0) << "first at (" << d.x << ", " << d.y << "): shown " << std::hex
                               << d.shown << ", natively " << d.expected;
        EXPECT_GT(shown.width * shown.height, 0);
    }
}

std::string capturescript(const std::vector<int>& pictures) {
    std::string script;
    for (int n : pictures)
        script += "at " + std::to_string(n) + " capture\n";
    return script;
}

ProgramRun runnative(const std::string& program, const std::string& script) {
    RunOptions options;
    options.script = script;
    options.clockStepMs = stepMs;
    return runprogram(program, options);
}

struct ProgramCase {
    const char* program;
    std::vector<int> pictures; // compared; Escape is pressed after the last
};

class EveryPage : public testing::TestWithParam<ProgramCase> {};

// Escape pressed in the page while the program is held after its last picture reaches it at the
// next keyboard read, as the script's tap does on Linux.
TEST_P(EveryPage, ShowsTheNativePicturesAndEndsOnEscape) {
    const ProgramCase& c = GetParam();
    const int last = c.pictures.back();
    ProgramRun native = runnative(c.program, capturescript(c.pictures) + "at " +
                                                 std::to_string(last + 1) + " tap ESCAPE\n");
    std::vector<std::string> steps;
    for (int n : c.pictures) {
        steps.push_back("at:" + std::to_string(n));
        if (n == last) steps.push_back("press:Escape");
        steps.push_back("resume");
    }
    steps.push_back("exit");
    expectsamepictures(native, runpage(c.program, c.pictures, steps), c.pictures);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, EveryPage,
    testing::Values(ProgramCase{"flattri", {1}}, ProgramCase{"litscene", {2, 12}},
                    ProgramCase{"cubewalk", {2, 12}}, ProgramCase{"tigerroom", {2, 12}},
                    ProgramCase{"spintri", {2, 12}}, ProgramCase{"walkwin", {2, 12}},
                    ProgramCase{"tigerview", {2, 12}}),
    [](const testing::TestParamInfo<ProgramCase>& info) {
        return std::string(info.param.program);
    });

// Up held from picture 3 to 9 and Left pressed and let go while the program is held after
// picture 12: the hold walks as the script's hold does, and the quick press is not lost.
TEST(WebKeys, HeldAndTappedKeysActAsTheScriptsDo) {
    ProgramRun native = runnative("cubewalk", "at 4 hold UP\nat 10 release UP\nat 13 tap LEFT\n"
                                              "at 16 capture\nat 17 tap ESCAPE\n");
    PageRun page =
        runpage("cubewalk", {3, 9, 12, 16},
                {"at:3", "down:ArrowUp", "resume", "at:9", "up:ArrowUp", "resume", "at:12",
                 "press:ArrowLeft", "resume", "at:16", "press:Escape", "resume", "exit"});
    expectsamepictures(native, page, {16});
}

// The window frame dragged 100 pixels narrower and 50 lower by its corner: the program gets the
// resize as from the script and draws the smaller client area.
TEST(WebResize, DraggingTheFrameCornerResizesTheWindow) {
    // spintri's client area starts at 419 x 203.
    ProgramRun native =
        runnative("spintri", "at 4 resize 319 153\nat 8 capture\nat 9 tap ESCAPE\n");
    PageRun page =
        runpage("spintri", {3, 8},
                {"at:3", "drag:-100:-50", "resume", "at:8", "press:Escape", "resume", "exit"});
    expectsamepictures(native, page, {8});
}

// tigerview on a compressed copy of its tiger (several chunks, each referring back into the one
// before) shows the pictures of the text file on Linux: the page's inflate reads it whole.
TEST(WebMesh, ACompressedTigerShowsAsTheTextOne) {
    ProgramRun native = runnative("tigerview", "at 2 capture\nat 3 tap ESCAPE\n");
    PageRun page = runpage("tigerview", {2}, {"at:2", "press:Escape", "resume", "exit"},
                           "replace=tiger.x:tiger-tzip.x&");
    expectsamepictures(native, page, {2});
}

// A setting that cannot be used stops the program before its window opens, as on Linux, and the
// page shows the message naming it.
TEST(WebErrors, AnUnusableSettingIsReportedInThePage) {
    PageRun page = runpage("tigerroom", {}, {"exit"}, "DEMO3D_PROFILE=/no/such.profile&");
    EXPECT_EQ(page.status, 2) << page.report;
    EXPECT_NE(page.report.find("tigerroom: /no/such.profile"), std::string::npos) << page.report;
}

} // namespace
