// The programs on Wayland: each test starts weston's headless back end on a socket of its own,
// in a private runtime folder, with DISPLAY unset for the program. Every program starts there,
// presents the pictures a headless run draws, ends on its script's Escape, and ends with the one
// line and status 1 when the compositor ends or dies under it; full-screen programs cover the
// output (letterboxed), windowed ones get the decorations libdecor draws.
#include "command.h"
#include "programrun.h"
#include "programtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <ostream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Program {
    std::string name;
    bool fullscreen;
    int clientWidth, clientHeight; // windowed programs' first client area
};
void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}
// The first client areas of the windowed programs; one not listed is held to having a title bar.
const std::map<std::string, std::pair<int, int>> kFirstClients = {
    {"spintri", {419, 203}}, {"walkwin", {343, 219}}, {"tigerview", {304, 186}}};
std::vector<Program> programs() {
    std::vector<Program> out;
    for (const programtable::Program& row : programtable::programs()) {
        Program program{row.name, row.fullScreen, 0, 0};
        auto client = kFirstClients.find(program.name);
        if (!program.fullscreen && client != kFirstClients.end())
            std::tie(program.clientWidth, program.clientHeight) = client->second;
        out.push_back(program);
    }
    return out;
}
const std::vector<Program> kPrograms = programs();
constexpr int kOutputWidth = 1280, kOutputHeight = 800;
constexpr int kPanelHeight = 32; // desktop-shell's panel, whose clock may change between shots

std::string programname(const ::testing::TestParamInfo<Program>& info) {
    return info.param.name;
}

// weston on its own socket, ended by its process id.
struct Compositor {
    std::string runtime = makefolder("demo3d-wayland"); // XDG_RUNTIME_DIR: its socket
    std::string socket = "demo3d-" + std::to_string(getpid());
    pid_t pid = -1;

    explicit Compositor(bool withSeat = true) {
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        std::vector<std::string> arguments = {"weston",
                                              "--backend=headless-backend.so",
                                              "--use-pixman", // real pixels, for screenshots
                                              "--width=" + std::to_string(kOutputWidth),
                                              "--height=" + std::to_string(kOutputHeight),
                                              "--socket=" + socket,
                                              "--idle-time=0",
                                              "--no-config",
                                              "--debug", // the screenshooter's protocol
                                              "--log=" + runtime + "/weston.log"};
        if (withSeat) arguments.push_back(std::string("--modules=") + DEMO3D_WESTON_SEAT);
        pid = fork();
        if (pid == 0) {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, 1);
            dup2(quiet, 2);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        // Ready once its shell has drawn the desktop: the socket is there and a screenshot works.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && !fs::exists(runtime + "/" + socket))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Compositor() {
        stop(SIGTERM);
        fs::remove_all(runtime);
    }
    bool running() const { return pid > 0 && fs::exists(runtime + "/" + socket); }
    void stop(int signal) {
        if (pid <= 0) return;
        kill(pid, signal);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // What a program needs to reach it, with DISPLAY taken away.
    void addto(RunOptions& options) const {
        options.environment["DEMO3D_HEADLESS"] = "0";
        options.environment["WAYLAND_DISPLAY"] = socket;
        options.environment["XDG_RUNTIME_DIR"] = runtime;
        options.unset = {"DISPLAY"};
    }
    // The output as shown now (weston-screenshooter), or an empty picture.
    Picture screenshot() const {
        std::string folder = makefolder("demo3d-shot");
        CommandRun shot =
            runcommand("cd " + shellquoted(folder) + " && XDG_RUNTIME_DIR=" + shellquoted(runtime) +
                       " WAYLAND_DISPLAY=" + socket + " weston-screenshooter");
        EXPECT_EQ(shot.status, 0) << shot.output;
        Picture picture;
        for (const auto& entry : fs::directory_iterator(folder))
            readpicture(entry.path().string(), picture);
        fs::remove_all(folder);
        return picture;
    }
};

bool isblack(const Picture& p, int x, int y) {
    return p.at(x, y) == 0;
}

// The rows and columns where two shots of the output differ, below the panel.
struct Box {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};
Box changedbox(const Picture& before, const Picture& after) {
    Box box;
    for (int y = kPanelHeight; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (before.at(x, y) != after.at(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class OnWayland : public ::testing::TestWithParam<Program> {};

TEST_P(OnWayland, PresentsTheHeadlessPicturesAndEndsOnItsScriptsEscape) {
    const Program& program = GetParam();
    Compositor weston;
    ASSERT_TRUE(weston.running()) << "weston did not start";
    RunOptions options;
    options.script = "at 1 capture\nat 20 capture\nat 21 tap ESCAPE\n";
    weston.addto(options);
    ProgramRun onWayland = runprogram(program.name, options);
    ASSERT_EQ(onWayland.status, 0) << onWayland.errors << " signal " << onWayland.signal;
    EXPECT_EQ(onWayland.errors, "");

    RunOptions headless;
    headless.script = options.script;
    ProgramRun reference = runprogram(program.name, headless);
    ASSERT_EQ(reference.status, 0) << reference.errors;
    ASSERT_EQ(onWayland.pictures.size(), reference.pictures.size()) << onWayland.errors;
    for (int n = 1; n <= int(reference.pictures.size()); ++n) {
        Picture shown = picturenumber(onWayland, n), drawn = picturenumber(reference, n);
        ASSERT_GT(shown.width, 0);
        EXPECT_EQ(countdifferent(shown, drawn), 0) << "capture " << n;
    }
}

// Side-bar pixels of a full-screen program's output that are not black (800 x 600 scaled to
// 1067 x 800 in the middle leaves black bars left and right).
long sidebarsnotblack(const Picture& shot) {
    long bars = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x : {0, 40, 1240, 1279})
            bars += isblack(shot, x, y) ? 0 : 1;
    return bars;
}

// The program runs until it has presented its first picture and the output shows it (for a
// full-screen program, once its surface covers the output: a loaded machine may show the window
// before the compositor has made it full screen); then the output is shot and the compositor
// ended with the signal.
struct EndedRun {
    ProgramRun run;
    Picture desktop, shown;
};
EndedRun endcompositorunder(const Program& program, int signal) {
    EndedRun ended;
    Compositor weston;
    EXPECT_TRUE(weston.running()) << "weston did not start";
    ended.desktop = weston.screenshot();
    RunOptions options; // no script: it runs until the compositor goes
    options.stopAfterPictures = 1;
    options.atStop = [&] {
        auto settled = [&] {
            return countdifferent(ended.shown, ended.desktop) != 0 &&
                   (!program.fullscreen || sidebarsnotblack(ended.shown) == 0);
        };
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do
            ended.shown = weston.screenshot();
        while (!settled() && std::chrono::steady_clock::now() < deadline);
        ended.shown = weston.screenshot(); // the window's first state may be one frame old
        weston.stop(signal);
    };
    options.timeoutSeconds = 30;
    weston.addto(options);
    ended.run = runprogram(program.name, options);
    return ended;
}

TEST_P(OnWayland, EndsWithTheOneLineWhenTheCompositorEnds) {
    const Program& program = GetParam();
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "weston ended" : "weston killed");
        EndedRun ended = endcompositorunder(program, signal);
        EXPECT_EQ(ended.run.status, 1) << ended.run.errors << " signal " << ended.run.signal;
        EXPECT_EQ(ended.run.errors,
                  program.name + ": the connection to the display was lost; ending\n");
    }
}

TEST_P(OnWayland, FullScreenCoversTheOutputAndWindowsHaveDecorations) {
    const Program& program = GetParam();
    EndedRun ended = endcompositorunder(program, SIGTERM);
    const Picture& shot = ended.shown;
    ASSERT_EQ(shot.width, kOutputWidth);
    ASSERT_EQ(shot.height, kOutputHeight);
    ASSERT_EQ(ended.desktop.width, kOutputWidth);
    if (program.fullscreen) {
        // Black bars left and right, no panel, no desktop, the picture in the middle. (The
        // seat's pointer rests near 100, 100.)
        EXPECT_EQ(sidebarsnotblack(shot), 0) << "pixels of the side bars that are not black";
        EXPECT_FALSE(isblack(shot, kOutputWidth / 2, kOutputHeight / 2));
    } else {
        // The window is where the shot differs from the desktop's: its client area plus the
        // title bar libdecor draws above it (and any frame around).
        Box window = changedbox(ended.desktop, shot);
        EXPECT_GE(window.width(), program.clientWidth);
        EXPECT_GE(window.height(), program.clientHeight + 20)
            << "no title bar: " << window.width() << " x " << window.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, OnWayland, ::testing::ValuesIn(kPrograms), programname);

// A compositor the program cannot use: one line naming it and status 1, never a crash.
TEST(OnWaylandRefused, ACompositorWithoutASeatOrNoneAtAllIsOneLine) {
    struct Case {
        const char* what;
        bool compositor;
        const char* reason;
    };
    for (const Case& c : {Case{"no seat", true, "the compositor offers no seat"},
                          Case{"no compositor", false, "no Wayland compositor answers there"}}) {
        SCOPED_TRACE(c.what);
        Compositor weston(false);
        if (!c.compositor) weston.stop(SIGTERM);
        RunOptions options;
        options.script = "at 2 tap ESCAPE\n";
        weston.addto(options);
        ProgramRun run = runprogram("spintri", options);
        EXPECT_EQ(run.status, 1) << run.errors << " signal " << run.signal;
        EXPECT_EQ(run.errors.find("spintri: no display to open a window on (cannot open "
                                  "WAYLAND_DISPLAY='" +
                                  weston.socket + "': " + c.reason),
                  0u)
            << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
}

} // namespace
