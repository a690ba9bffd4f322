// The programs in real windows on a private X server: short key taps, windows closed and servers
// ended by others, displays that cannot be opened, fast resizes, screenshots and the pace of
// the presents. Every test starts its own Xvfb and ends it by its process id.
#include "programtable.h"
#include "screengrab.h"
#include "windowedrun.h"
#include "xserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::vector<std::string> linesof(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

class RealWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        server = startxserver(1280, 1024, error);
        ASSERT_GT(server.pid, 0) << error;
        folder = makefolder("demo3d-realwindow");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        if (program > 0) waitexit(program, 0); // kills one that a failed check left running
        stopxserver(server);
        fs::remove_all(folder);
    }

    // Starts bin/<name> on the server, in the test's folder, and waits for its window.
    void start(const std::string& name, std::map<std::string, std::string> environment = {}) {
        errorsPath = folder + "/" + name + ".stderr";
        program = launch(server, std::string(DEMO3D_BIN_DIR) + "/" + name, environment, errorsPath,
                         folder);
        window = waitforwindow(server, program, 30);
        ASSERT_FALSE(window.empty()) << name << " showed no window";
    }
    // Gives the window the keyboard and sends key as one short tap (xdotool's 12 ms).
    void tap(const std::string& key) {
        runtool(server, {"xdotool", "windowfocus", "--sync", window});
        ASSERT_EQ(runtool(server, {"xdotool", "key", key}), 0);
    }
    Exit finished(double timeoutSeconds = 30) {
        Exit e = waitexit(program, timeoutSeconds);
        program = -1;
        return e;
    }
    std::string errors() const { return readtext(errorsPath); }

    XServer server;
    std::string folder, errorsPath, window;
    pid_t program = -1;
};

// A key pressed and released between two keyboard reads still reaches the program.
class ShortTap : public RealWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShortTap, EscapeTapEndsTheProgram) {
    start(GetParam());
    pause(1); // well into the frame loop
    tap("Escape");
    Exit e = finished();
    EXPECT_FALSE(e.timedOut) << GetParam() << " missed the tap; " << errors();
    EXPECT_EQ(e.status, 0) << errors();
}

std::vector<const char*> programnames() {
    std::vector<const char*> names;
    for (const programtable::Program& program : programtable::programs())
        names.push_back(program.name);
    return names;
}
const auto allPrograms = ::testing::ValuesIn(programnames());

INSTANTIATE_TEST_SUITE_P(Programs, ShortTap, allPrograms);

// Another client destroys the window: the program ends as on its close box, every time.
class ClosedFromOutside : public RealWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClosedFromOutside, EndsAsAClose) {
    for (double wait : {0.3, 0.8, 1.5, 0.5}) {
        start(GetParam());
        pause(wait);
        runtool(server, {"xdotool", "windowclose", window});
        Exit e = finished();
        EXPECT_FALSE(e.timedOut) << GetParam() << " hangs; " << errors();
        EXPECT_EQ(e.signal, 0) << GetParam() << " died of a signal; " << errors();
        EXPECT_EQ(e.status, 0) << errors();
        EXPECT_EQ(errors().find("X Error"), std::string::npos) << errors();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ClosedFromOutside,
                         ::testing::Values("spintri", "walkwin", "tigerview", "cubewalk"));

// What a program says when its X server ends under it: the loss's one line. The server's
// orderly end (SIGTERM) can first take the foreground from a full-screen program while it still
// answers requests (seen on a quiet machine); that program then ends with the report of the lost
// foreground, and the loss follows it, said once, as under the error box.
bool saidtheloss(const std::vector<std::string>& lines, const std::string& program) {
    const std::string loss = program + ": the connection to the display was lost; ending";
    const std::string foregroundLost = program +
                                       ": run-time error 0x80070005 (E_ACCESSDENIED): Access "
                                       "denied: another application has priority.";
    return (lines.size() == 1 && lines[0] == loss) ||
           (lines.size() == 2 && lines[0] == foregroundLost && lines[1] == loss);
}

// The X server goes away under the program: one line, status 1, no hang, no crash.
class ServerGone : public RealWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(ServerGone, EndsWithOneLine) {
    for (double wait : {0.4, 1.0}) {
        if (server.pid <= 0) {
            std::string error;
            server = startxserver(1280, 1024, error);
            ASSERT_GT(server.pid, 0) << error;
        }
        start(GetParam());
        pause(wait);
        stopxserver(server);
        Exit e = finished(20);
        EXPECT_FALSE(e.timedOut) << GetParam() << " hangs once the display is gone";
        EXPECT_EQ(e.signal, 0) << GetParam() << " died of a signal; " << errors();
        EXPECT_EQ(e.status, 1);
        EXPECT_TRUE(saidtheloss(linesof(errors()), GetParam())) << errors();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ServerGone,
                         ::testing::Values("cubewalk", "tigerroom", "tigerview", "walkwin",
                                           "spintri"));

// The server goes while the program starts: its window, renderer and GL context being made (the
// GL driver may crash then), or before it is reached at all. One line, status 1, each time.
class ServerGoneAtStart : public RealWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(ServerGoneAtStart, EndsWithOneLine) {
    const std::string program = GetParam();
    for (double wait : {0.0, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4}) {
        SCOPED_TRACE(program + " after " + std::to_string(wait) + " s");
        if (server.pid <= 0) {
            std::string error;
            server = startxserver(1280, 1024, error);
            ASSERT_GT(server.pid, 0) << error;
        }
        errorsPath = folder + "/" + program + ".stderr";
        this->program =
            launch(server, std::string(DEMO3D_BIN_DIR) + "/" + program, {}, errorsPath, folder);
        pause(wait);
        stopxserver(server);
        Exit e = finished(20);
        EXPECT_FALSE(e.timedOut) << "hangs once the display is gone";
        EXPECT_EQ(e.signal, 0) << "died of a signal; " << errors();
        EXPECT_EQ(e.status, 1);
        std::vector<std::string> lines = linesof(errors());
        const bool notReached =
            lines.size() == 1 &&
            lines[0].rfind(program + ": no display to open a window on (", 0) == 0;
        EXPECT_TRUE(saidtheloss(lines, program) || notReached) << errors();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ServerGoneAtStart, allPrograms);

// A run-time error report is up (its box runs in a child process of its own) when the server
// goes: the report's line, then the loss said once. cubewalk holds a display mode and loses the
// foreground to another program's window, which fails its next keyboard read.
TEST_F(RealWindow, ServerGoneUnderTheErrorBoxIsSaidOnce) {
    start("cubewalk");
    pause(0.5);
    const std::string otherErrors = folder + "/spintri.stderr";
    pid_t other = launch(server, std::string(DEMO3D_BIN_DIR) + "/spintri", {}, otherErrors, folder);
    const std::string otherWindow = waitforwindow(server, other, 30);
    ASSERT_FALSE(otherWindow.empty());
    runtool(server, {"xdotool", "windowfocus", "--sync", otherWindow});
    // The report's line comes as the box opens.
    for (int i = 0; i < 100 && errors().find("run-time error") == std::string::npos; ++i)
        pause(0.05);
    pause(0.5);
    stopxserver(server);
    Exit e = finished(20);
    waitexit(other, 20);
    EXPECT_EQ(e.status, 1) << errors();
    std::vector<std::string> lines = linesof(errors());
    ASSERT_EQ(lines.size(), 2u) << errors();
    EXPECT_EQ(lines[0].rfind("cubewalk: run-time error 0x", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "cubewalk: the connection to the display was lost; ending");
}

// Ctrl-C or a kill ends the program at any moment: once its window is up as a close does (the
// program's own shutdown, status 0), before that at once, by the signal.
class StopSignal : public RealWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(StopSignal, EndsTheProgramAtAnyMoment) {
    const std::string program = GetParam();
    for (int signal : {SIGINT, SIGTERM})
        for (double wait : {0.0, 0.05, 0.2, 1.5}) {
            SCOPED_TRACE(program + ": signal " + std::to_string(signal) + " after " +
                         std::to_string(wait) + " s");
            errorsPath = folder + "/" + program + ".stderr";
            this->program =
                launch(server, std::string(DEMO3D_BIN_DIR) + "/" + program, {}, errorsPath, folder);
            pause(wait);
            const bool windowUp = wait >= 1.5;
            if (windowUp) {
                ASSERT_FALSE(waitforwindow(server, this->program, 30).empty());
            }
            kill(this->program, signal);
            Exit e = finished(10);
            EXPECT_FALSE(e.timedOut) << "the signal did not end it; " << errors();
            if (windowUp) {
                EXPECT_EQ(e.status, 0) << "signal " << e.signal << "; " << errors();
            } else {
                EXPECT_TRUE(e.status == 0 || e.signal == signal)
                    << "status " << e.status << ", signal " << e.signal << "; " << errors();
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Programs, StopSignal, ::testing::Values("cubewalk", "walkwin"));

// A display that takes the connection and never answers: XOpenDisplay alone would wait for ever.
// The socket listens on the display's TCP port and accepts nothing.
struct SilentDisplay {
    int socket = -1;
    std::string display; // "127.0.0.1:N"
};

SilentDisplay opensilentdisplay() {
    SilentDisplay silent;
    for (int number = 600 + getpid() % 2000; number < 5000 && silent.socket < 0; ++number) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(fd, 8) == 0) {
            silent.socket = fd;
            silent.display = "127.0.0.1:" + std::to_string(number);
        } else {
            close(fd);
        }
    }
    return silent;
}

TEST(RealDisplay, DisplayThatNeverAnswersIsGivenUpOrLeftAtASignal) {
    const SilentDisplay silent = opensilentdisplay();
    ASSERT_GE(silent.socket, 0) << "no free port for the silent display";
    const std::string folder = makefolder("demo3d-silent");
    struct Case {
        int signal; // 0: none, the wait gives up by itself
        double after;
    } cases[] = {{0, 0}, {SIGINT, 0.5}, {SIGTERM, 0.5}, {SIGINT, 0.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal) + " after " + std::to_string(c.after));
        XServer none;
        none.display = silent.display;
        const std::string errorsPath = folder + "/stderr";
        const auto started = std::chrono::steady_clock::now();
        pid_t child = launch(none, std::string(DEMO3D_BIN_DIR) + "/spintri", {}, errorsPath);
        if (c.signal) {
            pause(c.after);
            kill(child, c.signal);
        }
        Exit e = waitexit(child, 30);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_FALSE(e.timedOut) << "waits for ever";
        if (c.signal) {
            EXPECT_EQ(e.signal, c.signal) << readtext(errorsPath);
            EXPECT_LT(seconds, 4) << "the signal did not end the wait";
            continue;
        }
        EXPECT_EQ(e.status, 1);
        std::vector<std::string> lines = linesof(readtext(errorsPath));
        ASSERT_EQ(lines.size(), 1u) << readtext(errorsPath);
        EXPECT_EQ(lines[0], "spintri: no display to open a window on (cannot open DISPLAY='" +
                                silent.display +
                                "': the X server there does not answer in 5 s); set "
                                "DEMO3D_HEADLESS=1 to run without one");
    }
    close(silent.socket);
    fs::remove_all(folder);
}

TEST(RealDisplay, DisplayThatCannotBeOpenedEndsWithTheMessage) {
    const std::string folder = makefolder("demo3d-nodisplay");
    for (const char* display : {":65000", "nonsense", "nohost.invalid:0"}) {
        XServer none;
        none.display = display;
        const std::string errorsPath = folder + "/stderr";
        pid_t child = launch(none, std::string(DEMO3D_BIN_DIR) + "/spintri", {}, errorsPath);
        Exit e = waitexit(child, 30);
        EXPECT_FALSE(e.timedOut) << "runs without a display: " << display;
        EXPECT_EQ(e.status, 1) << display;
        std::vector<std::string> lines = linesof(readtext(errorsPath));
        ASSERT_EQ(lines.size(), 1u) << readtext(errorsPath);
        EXPECT_EQ(lines[0].rfind("spintri: no display to open a window on (", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(display), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("set DEMO3D_HEADLESS=1"), std::string::npos) << lines[0];
    }
    fs::remove_all(folder);
}

// The screenshot file named on standard error, once the line is there.
std::string screenshotfile(const std::string& errorsPath, const std::string& folder) {
    const std::string saved = "screenshot saved to ";
    for (int i = 0; i < 200; ++i) {
        for (const std::string& line : linesof(readtext(errorsPath))) {
            size_t at = line.find(saved);
            if (at != std::string::npos) return folder + "/" + line.substr(at + saved.size());
        }
        pause(0.05);
    }
    return "";
}

// The pictures captured into dir, in order; only those written by the time until when given.
std::vector<Picture> capturedpictures(const std::string& dir,
                                      fs::file_time_type until = fs::file_time_type::max()) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.last_write_time() <= until) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::vector<Picture> pictures;
    for (const std::string& f : files) {
        Picture p;
        if (readpicture(f, p)) pictures.push_back(std::move(p));
    }
    return pictures;
}

// F12 saves the picture on screen: one of the pictures the program presented (all captured),
// at its own size (a full-screen program's display mode, not the scaled screen).
class Screenshot : public RealWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(Screenshot, F12SavesThePictureShown) {
    const std::string captures = folder + "/pictures";
    start(GetParam(), {{"DEMO3D_CAPTURE", captures}});
    pause(0.5);
    tap("F12");
    const std::string file = screenshotfile(errorsPath, folder);
    tap("Escape");
    EXPECT_EQ(finished().status, 0) << errors();
    ASSERT_FALSE(file.empty()) << errors();
    EXPECT_EQ(fs::path(file).filename().string().rfind(std::string(GetParam()) + "-", 0), 0u)
        << file;
    EXPECT_EQ(fs::path(file).extension(), ".png");
    Picture shot;
    ASSERT_TRUE(readpicture(file, shot)) << file;
    const std::vector<Picture> shown = capturedpictures(captures);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shot.width, shown.front().width);
    EXPECT_EQ(shot.height, shown.front().height);
    const bool found = std::any_of(shown.begin(), shown.end(),
                                   [&](const Picture& p) { return countfar(shot, p, 0) == 0; });
    EXPECT_TRUE(found) << "the screenshot is none of the " << shown.size() << " pictures shown";
}

INSTANTIATE_TEST_SUITE_P(Programs, Screenshot, ::testing::Values("walkwin", "tigerroom"));

// Presents wait for the display's refresh (Xvfb's, or the 60 Hz timer when the renderer does
// not wait), and DEMO3D_FPS reports the rate and the frame time once a second.
TEST_F(RealWindow, PresentsFollowTheRefreshAndTheRateIsReported) {
    start("spintri", {{"DEMO3D_FPS", "1"}});
    pause(4.5);
    tap("Escape");
    EXPECT_EQ(finished().status, 0) << errors();
    int reports = 0;
    for (const std::string& line : linesof(errors())) {
        double rate = 0, frameMs = 0;
        ASSERT_EQ(
            std::sscanf(line.c_str(), "spintri: %lf frames/s, %lf ms a frame", &rate, &frameMs), 2)
            << line;
        ++reports;
        // The two figures describe the same second, each rounded to its last printed digit.
        EXPECT_NEAR(rate * frameMs, 1000, 0.05 * frameMs + 0.005 * rate + 0.1) << line;
        // spintri draws hundreds of pictures a second when nothing holds it back; a busy
        // machine can only make it slower.
        EXPECT_LE(rate, 75) << "presents not paced: " << line;
        EXPECT_GT(rate, 0) << line;
    }
    EXPECT_GE(reports, 2) << errors();
}

// The shapes of the storm: very different, so a picture stretched from one into the other
// changes its proportions more than fivefold.
const std::pair<int, int> wide{700, 300}, tall{250, 600};

// The storm's window sizes are multiples of this: each tile of the window holds what one present
// drew there, as a window that has just changed size may keep parts of earlier pictures (clipped
// to an earlier size) beside the last one, and black where nothing was drawn since.
constexpr int stormTile = 50;

// Whether the screen's tile at (left, top) shows picture 1:1: every pixel that is not black is
// the picture's own at the same place.
bool tileshows(const Picture& shown, int left, int top, const Picture& picture) {
    for (int y = top; y < std::min(top + stormTile, shown.height); ++y)
        for (int x = left; x < std::min(left + stormTile, shown.width); ++x)
            if (!isblack(shown, x, y) &&
                (x >= picture.width || y >= picture.height || shown.at(x, y) != picture.at(x, y)))
                return false;
    return true;
}

// The first tile of the screen that shows no presented picture 1:1 (one stretched to a size it
// was not drawn for); false when there is none.
bool unmatchedtile(const Picture& shown, const std::vector<Picture>& presented, int& left,
                   int& top) {
    for (top = 0; top < shown.height; top += stormTile)
        for (left = 0; left < shown.width; left += stormTile)
            if (std::none_of(presented.rbegin(), presented.rend(), [&](const Picture& picture) {
                    return tileshows(shown, left, top, picture);
                }))
                return true;
    return false;
}

class ResizeStorm : public RealWindow {
  protected:
    std::vector<Picture> run(const std::string& name,
                             std::map<std::string, std::string> environment = {}) {
        const std::string captures = folder + "/pictures";
        environment["DEMO3D_CAPTURE"] = captures;
        start(name, environment);
        pause(0.3);
        // The screen during the storm, grabbed every few milliseconds.
        std::atomic<bool> storming{true};
        std::thread grabber([&] {
            ScreenReader* reader = openscreenreader(server.display);
            if (!reader) return;
            while (storming) {
                Picture shown = grabwindow(reader, window);
                if (!shown.rgb.empty()) screens.push_back(std::move(shown));
                pause(0.015);
            }
            closescreenreader(reader);
        });
        std::vector<std::string> arguments{"xdotool"};
        for (int i = 0; i < 400; ++i) {
            const std::pair<int, int> size = i % 2 ? tall : wide;
            for (std::string a :
                 {std::string("windowsize"), window, std::to_string(size.first),
                  std::to_string(size.second), std::string("sleep"), std::string("0.004")})
                arguments.push_back(a);
        }
        EXPECT_EQ(runtool(server, arguments, nullptr, 120), 0);
        storming = false;
        grabber.join();
        // Only the storm's pictures: after it the last shape stays, and the objects turn on
        // beyond the turns the proportions are known for while Escape is on its way.
        const fs::file_time_type stormEnd = fs::file_time_type::clock::now();
        tap("Escape");
        EXPECT_EQ(finished().status, 0) << errors();
        expectscreensunstretched(capturedpictures(captures));
        return capturedpictures(captures, stormEnd);
    }

    // Each screen grabbed shows one of the pictures presented, 1:1: never one stretched to a
    // window size it was not drawn for.
    void expectscreensunstretched(const std::vector<Picture>& presented) {
        EXPECT_GE(screens.size(), 20u) << "screens grabbed during the storm";
        for (size_t n = 0; n < screens.size(); ++n) {
            int left = 0, top = 0;
            const bool unmatched = unmatchedtile(screens[n], presented, left, top);
            EXPECT_FALSE(unmatched)
                << "screen " << n << " (" << screens[n].width << " x " << screens[n].height
                << ") at " << left << ", " << top << " shows none of the " << presented.size()
                << " pictures presented 1:1";
            if (unmatched) break;
        }
    }

    std::vector<Picture> screens;
};

// Width over height of the bounding box of the pixels that are not black.
double litaspect(const Picture& p) {
    int left = p.width, right = -1, top = p.height, bottom = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (!isblack(p, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? 0 : double(right - left + 1) / (bottom - top + 1);
}

// Both programs turn their objects from the start again at each rebuild, so during the storm
// they show their first turns. Their proportions at each storm size come from a headless run of
// that size; a picture stretched from the other shape falls far outside them.
void expectstormunstretched(const std::vector<Picture>& pictures, const std::string& program,
                            int clockStepMs) {
    std::map<std::pair<int, int>, std::pair<double, double>> range;
    for (std::pair<int, int> size : {wide, tall}) {
        constexpr int turns = 80;
        ProgramRun reference = runscript(program,
                                         "at 1 resize " + std::to_string(size.first) + " " +
                                             std::to_string(size.second) + "\nat " +
                                             std::to_string(turns + 1) + " tap ESCAPE\n",
                                         clockStepMs);
        ASSERT_EQ(reference.status, 0) << reference.errors;
        double low = 1e9, high = 0;
        for (int n = 1; n <= turns; ++n) {
            double aspect = litaspect(picturenumber(reference, n));
            low = std::min(low, aspect);
            high = std::max(high, aspect);
        }
        range[size] = {low / 1.1, high * 1.1};
    }
    int checked = 0;
    for (const Picture& picture : pictures) {
        const std::pair<int, int> size{picture.width, picture.height};
        if (!range.count(size)) continue; // the first size, before the storm
        ++checked;
        const double aspect = litaspect(picture);
        EXPECT_TRUE(aspect >= range[size].first && aspect <= range[size].second)
            << program << ": a stretched picture at " << size.first << " x " << size.second
            << ": aspect " << aspect << " outside " << range[size].first << " .. "
            << range[size].second;
    }
    EXPECT_GE(checked, 5) << "pictures taken during the storm";
}

TEST_F(ResizeStorm, WalkwinPicturesKeepTheirProportions) {
    // A clock of 1 ms a picture: the rectangles turn slowly, so their proportions hardly vary.
    expectstormunstretched(run("walkwin", {{"DEMO3D_CLOCK", "step:1"}}), "walkwin", 1);
}

TEST_F(ResizeStorm, TigerviewPicturesKeepTheirProportions) {
    expectstormunstretched(run("tigerview"), "tigerview", 16);
}

} // namespace
