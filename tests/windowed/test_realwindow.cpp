// The programs in real windows on a private X server: short key taps, windows closed and servers
// ended by others, displays that cannot be opened, fast resizes, screenshots and the pace of
// the presents. Every test starts its own Xvfb and ends it by its process id.
#include "windowedrun.h"
#include "xserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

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

INSTANTIATE_TEST_SUITE_P(Programs, ShortTap,
                         ::testing::Values("flattri", "litscene", "cubewalk", "tigerroom",
                                           "walkwin"));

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
        std::vector<std::string> lines = linesof(errors());
        ASSERT_EQ(lines.size(), 1u) << errors();
        EXPECT_EQ(lines[0],
                  std::string(GetParam()) + ": the connection to the display was lost; ending");
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ServerGone,
                         ::testing::Values("cubewalk", "tigerroom", "tigerview", "walkwin",
                                           "spintri"));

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

class ResizeStorm : public RealWindow {
  protected:
    std::vector<Picture> run(const std::string& name,
                             std::map<std::string, std::string> environment = {}) {
        const std::string captures = folder + "/pictures";
        environment["DEMO3D_CAPTURE"] = captures;
        start(name, environment);
        pause(0.3);
        std::vector<std::string> arguments{"xdotool"};
        for (int i = 0; i < 400; ++i) {
            const std::pair<int, int> size = i % 2 ? tall : wide;
            for (std::string a :
                 {std::string("windowsize"), window, std::to_string(size.first),
                  std::to_string(size.second), std::string("sleep"), std::string("0.004")})
                arguments.push_back(a);
        }
        EXPECT_EQ(runtool(server, arguments, nullptr, 120), 0);
        // Only the storm's pictures: after it the last shape stays, and the objects turn on
        // beyond the turns the proportions are known for while Escape is on its way.
        const fs::file_time_type stormEnd = fs::file_time_type::clock::now();
        tap("Escape");
        EXPECT_EQ(finished().status, 0) << errors();
        return capturedpictures(captures, stormEnd);
    }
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
