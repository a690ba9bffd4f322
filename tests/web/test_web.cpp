// Each program's page in headless Chromium against the same program run natively and headless:
// the same stepped clock and the same events (a script on Linux, real browser input events in
// the page), then the canvas read back at the same pictures must match the native captures
// within one level a channel. Beside them: what a visitor meets when a program ends or a file is
// missing, the page's layout, and the page's key names against the native host's.
#include "command.h"
#include "programrun.h"

#include "platform/readers/keys.h"
#include "programtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int stepMs = 40;

struct PageRun {
    int status = -2;    // the program's exit status in the page; -2 when it did not end
    std::string report; // the driver's JSON line and anything it printed
    std::string folder; // the canvas pictures, NNNNNN.png (a second run's rR-NNNNNN.png)
    bool clean = false; // no console error and no page error
    std::string told;   // the driver's "told" list: the page's words to the visitor
};

// Opens PROGRAM.html with the stepped clock, held after each picture of pauses; steps as
// tests/web/drive.mjs takes them. driverSettings are the driver's environment
// (DEMO3D_WEB_VIEWPORT=640x480 ...).
PageRun runpage(const std::string& program, const std::vector<int>& pauses,
                const std::vector<std::string>& steps, const std::string& settings = "",
                const std::string& driverSettings = "") {
    PageRun run;
    run.folder = makefolder("demo3d-web");
    std::string query = settings + "DEMO3D_CLOCK=step:" + std::to_string(stepMs) + "&pause=";
    for (size_t i = 0; i < pauses.size(); ++i)
        query += (i ? "," : "") + std::to_string(pauses[i]);
    std::string command = driverSettings + " node " + shellquoted(DEMO3D_WEB_DRIVER) + " " +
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
    run.clean = done.output.find("\"pageErrors\":[],\"consoleErrors\":[]") != std::string::npos;
    at = done.output.find("\"told\":");
    if (at != std::string::npos) run.told = done.output.substr(at);
    return run;
}

// A number of the driver's report: the first "key":NUMBER; NaN when there is none.
double reported(const std::string& report, const std::string& key) {
    const std::string field = "\"" + key + "\":";
    size_t at = report.find(field);
    return at == std::string::npos ? std::nan("")
                                   : std::strtod(report.c_str() + at + field.size(), nullptr);
}

// How often text occurs in where.
int occurrences(const std::string& where, const std::string& text) {
    int n = 0;
    for (size_t at = where.find(text); at != std::string::npos; at = where.find(text, at + 1))
        ++n;
    return n;
}

std::string picturefile(const std::string& folder, const std::string& prefix, int n) {
    std::string digits = std::to_string(n);
    return folder + "/" + prefix + std::string(6 - std::min<size_t>(digits.size(), 6), '0') +
           digits + ".png";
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

// prefix names the page's run: "" for the first, "r2-" for the one "Run again" started.
void expectsamepictures(const ProgramRun& native, const PageRun& page,
                        const std::vector<int>& pictures, const std::string& prefix = "") {
    ASSERT_EQ(native.status, 0) << native.errors;
    ASSERT_EQ(page.status, 0) << page.report;
    for (int n : pictures) {
        SCOPED_TRACE("picture " + std::to_string(n));
        Picture expected, shown;
        ASSERT_TRUE(readpicture(picturefile(native.captureDir, "", n), expected)) << native.errors;
        ASSERT_TRUE(readpicture(picturefile(page.folder, prefix, n), shown)) << page.report;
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
    PageRun page = runpage(c.program, c.pictures, steps);
    expectsamepictures(native, page, c.pictures);
    EXPECT_TRUE(page.clean) << page.report;
}

// Every program of the table at pictures 2 and 12; flattri draws one frame only.
std::vector<ProgramCase> everyprogram() {
    std::vector<ProgramCase> cases;
    for (const programtable::Program& program : programtable::programs())
        cases.push_back({program.name, program.name == std::string("flattri")
                                           ? std::vector<int>{1}
                                           : std::vector<int>{2, 12}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryPage, testing::ValuesIn(everyprogram()),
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

// Clicks on the page's header, its key list and its margin while cubewalk runs full screen: the
// browser window keeps the keyboard, so the program goes on and draws the native pictures.
TEST(WebForeground, ClicksInsideThePageKeepAFullScreenProgramRunning) {
    ProgramRun native = runnative("cubewalk", capturescript({12}) + "at 13 tap ESCAPE\n");
    PageRun page = runpage("cubewalk", {2, 12},
                           {"at:2", "clickon:header strong", "clickon:.keys", "click:1090:790",
                            "resume", "at:12", "press:Escape", "resume", "exit"});
    expectsamepictures(native, page, {12});
}

struct ForegroundCase {
    const char* program;
    int picture;             // held there when the foreground goes
    const char* pageStep;    // how the page loses it
    const char* nativeEvent; // the same in a native script
    const char* words;       // what the page says of it
};

class ForegroundLost : public testing::TestWithParam<ForegroundCase> {};

// A full-screen program ends when the page loses the foreground, with the native status and its
// message shown once in the page with words saying why; "Run again" brings its first pictures
// back and the second run ends on Escape as usual.
TEST_P(ForegroundLost, EndsTheProgramSayingSoOnceAndRunAgainStartsItAfresh) {
    const ForegroundCase& c = GetParam();
    const std::string at = std::to_string(c.picture);
    ProgramRun lost =
        runnative(c.program, "at " + std::to_string(c.picture + 1) + " " + c.nativeEvent + "\n");
    ASSERT_NE(lost.status, 0) << lost.errors;
    const std::string message = lost.errors.substr(0, lost.errors.find('\n'));
    ASSERT_NE(message.find("E_ACCESSDENIED"), std::string::npos) << lost.errors;
    ProgramRun native = runnative(c.program, capturescript({c.picture}) + "at " +
                                                 std::to_string(c.picture + 1) + " tap ESCAPE\n");
    PageRun page = runpage(c.program, {c.picture},
                           {"at:" + at, c.pageStep, "resume", "told", "again", "at:" + at,
                            "press:Escape", "resume", "exit"});
    EXPECT_EQ(occurrences(page.told, message), 1) << page.report;
    EXPECT_EQ(occurrences(page.told, c.words), 1) << page.report;
    EXPECT_EQ(reported(page.report, "runs"), 2) << page.report;
    expectsamepictures(native, page, {c.picture}, "r2-");
    EXPECT_TRUE(page.clean) << page.report;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ForegroundLost,
    testing::Values(ForegroundCase{"cubewalk", 2, "blur", "blur", "lost the keyboard"},
                    ForegroundCase{"flattri", 1, "hide", "minimize", "was hidden"},
                    ForegroundCase{"tigerroom", 2, "hide", "minimize", "was hidden"}),
    [](const testing::TestParamInfo<ForegroundCase>& info) {
        return std::string(info.param.program) + "_" + info.param.pageStep;
    });

struct LoadCase {
    const char* name;
    const char* driverSettings; // the file the server leaves out
    const char* settings;       // the page's address
    const char* says;           // in the page's message
};

class WebLoading : public testing::TestWithParam<LoadCase> {};

// A file the page cannot have, or an address naming a data file there is not, stops the page
// before the program starts, with one message naming what is wrong.
TEST_P(WebLoading, AFileThatCannotBeHadIsNamedInThePage) {
    const LoadCase& c = GetParam();
    PageRun page = runpage("tigerview", {}, {"told"}, c.settings, c.driverSettings);
    EXPECT_EQ(occurrences(page.told, "The page cannot start tigerview: "), 1) << page.report;
    EXPECT_EQ(occurrences(page.told, c.says), 1) << page.report;
    EXPECT_EQ(reported(page.report, "pictures"), 0) << page.report;
}

INSTANTIATE_TEST_SUITE_P(
    Files, WebLoading,
    testing::Values(
        LoadCase{"Data", "DEMO3D_WEB_MISSING=data.data", "",
                 "data.data (the pictures and meshes) could not be loaded: 404"},
        LoadCase{"Script", "DEMO3D_WEB_MISSING=tigerview.js", "",
                 "tigerview.js (the program) could not be loaded"},
        LoadCase{"WebAssembly", "DEMO3D_WEB_MISSING=tigerview.wasm", "",
                 "tigerview.wasm (the program) could not be loaded: 404"},
        LoadCase{"Replace", "", "replace=tiger.x:nosuch.x&",
                 "replace=tiger.x:nosuch.x names nosuch.x, which is not among the data files"},
        LoadCase{"ReplaceForm", "", "replace=tiger.x&", "replace=tiger.x is not NAME:OTHER"}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// data.data served 2 s late: the page says it is waiting, then puts the files (the replaced tiger
// among them) in place before the program reads them.
TEST(WebLoadingLate, LateDataIsAwaitedAndThenRead) {
    ProgramRun native = runnative("tigerview", "at 2 capture\nat 3 tap ESCAPE\n");
    PageRun page = runpage("tigerview", {2},
                           {"seen:waiting for data.data", "at:2", "press:Escape", "resume", "exit"},
                           "replace=tiger.x:tiger-tzip.x&", "DEMO3D_WEB_LATE=data.data:2000");
    expectsamepictures(native, page, {2});
}

// In a 640 x 480 viewport the full-screen picture lies wholly inside it, drawn at its own size
// and scaled down; a windowed program's caption bar is as wide as its frame.
TEST(WebLayout, TheWindowFitsTheViewportAndItsCaptionTheFrame) {
    PageRun full = runpage("tigerroom", {2}, {"at:2", "layout", "press:Escape", "resume", "exit"},
                           "", "DEMO3D_WEB_VIEWPORT=640x480");
    EXPECT_GE(reported(full.report, "top"), 0) << full.report;
    EXPECT_GE(reported(full.report, "left"), 0) << full.report;
    EXPECT_LE(reported(full.report, "bottom"), 480) << full.report;
    EXPECT_LE(reported(full.report, "right"), 640) << full.report;
    EXPECT_GT(reported(full.report, "bottom") - reported(full.report, "top"), 240) << full.report;
    EXPECT_EQ(reported(full.report, "canvasWidth"), 800) << full.report;
    EXPECT_EQ(reported(full.report, "canvasHeight"), 600) << full.report;

    PageRun window = runpage("spintri", {2}, {"at:2", "layout", "press:Escape", "resume", "exit"});
    EXPECT_GT(reported(window.report, "frameWidth"), 400) << window.report;
    EXPECT_EQ(reported(window.report, "captionWidth"), reported(window.report, "frameWidth"))
        << window.report;
}

// The index says what each program shows and how it runs, as the table of programs does.
TEST(WebIndex, ShowsEachProgramsDescription) {
    PageRun index = runpage("index", {}, {"text"});
    for (const programtable::Program& program : programtable::programs()) {
        const std::string says = std::string(program.shows) + " (" +
                                 (program.fullScreen ? "full screen" : "resizable window") + ")";
        EXPECT_EQ(occurrences(index.told, says), 1) << program.name << ": " << index.report;
    }
    EXPECT_TRUE(index.clean) << index.report;
}

// KeyboardEvent.code of each key the programs bind, the forms runtime reads (shift, control, alt)
// and the host acts on (F12), and one of each run of digits, keypad and function keys, with that
// key's USB HID usage (the codes' own table gives it), which is also the key's SDL scancode: the
// page, whose table the web build writes from the key table, must name the key as the native
// host does.
TEST(WebKeys, ThePageNamesEveryBoundKeyAsTheNativeHost) {
    struct BoundKey {
        const char* code;
        int usage;
    };
    const BoundKey keys[] = {
        {"Escape", 0x29},     {"ArrowRight", 0x4F},  {"ArrowLeft", 0x50},    {"ArrowDown", 0x51},
        {"ArrowUp", 0x52},    {"KeyD", 0x07},        {"KeyL", 0x0F},         {"KeyQ", 0x14},
        {"KeyR", 0x15},       {"KeyU", 0x18},        {"KeyW", 0x1A},         {"ShiftLeft", 0xE1},
        {"ShiftRight", 0xE5}, {"ControlLeft", 0xE0}, {"ControlRight", 0xE4}, {"AltLeft", 0xE2},
        {"AltRight", 0xE6},   {"F12", 0x45},         {"F1", 0x3A},           {"Digit1", 0x1E},
        {"Digit0", 0x27},     {"Numpad7", 0x5F},     {"NumpadEnter", 0x58},  {"Enter", 0x28}};
    std::string codes;
    for (const BoundKey& key : keys)
        codes += (codes.empty() ? "" : ",") + std::string(key.code);
    PageRun page = runpage("cubewalk", {1}, {"keys:" + codes});
    const size_t list = page.report.find("\"keyNames\":[");
    ASSERT_NE(list, std::string::npos) << page.report;
    std::istringstream names(
        page.report.substr(list + 12, page.report.find(']', list) - list - 12));
    for (const BoundKey& key : keys) {
        std::string name;
        ASSERT_TRUE(std::getline(names, name, ',')) << key.code << ": " << page.report;
        name = name.substr(1, name.size() - 2); // the quotes
        const int native = host::dikfromscancode(key.usage);
        EXPECT_GT(native, 0) << key.code;
        EXPECT_EQ(host::dikcode(name), native) << key.code << " is " << name << " in the page";
    }
}

} // namespace
