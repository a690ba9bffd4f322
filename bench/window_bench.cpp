// The real window on a private X server (Xvfb, started and ended here).
//
// Table 1, the present on its own: a full-screen program's 800x600 picture scaled onto the
// 1280x1024 screen, and a windowed program's 640x480 client shown 1:1, beside a bare memcpy of
// the same picture. Rounds interleave the rows; each row's figure is the median over rounds of
// the mean time of one present in a round. Presents are not paced here (DEMO3D_VSYNC=0).
//
// Table 2, paced runs: each program runs for a few seconds in a real window, once paced to the
// refresh and once with DEMO3D_VSYNC=0, interleaved, several rounds; frames a second (from its
// DEMO3D_FPS lines) and CPU use (the program's user + system time over its wall time, start-up
// included; the X server's own work is not counted). Medians over rounds.
//
// Table 3 (`window_bench loaded [PROGRAM...]`), paced runs on a loaded machine: twice as many
// busy processes as the cores this process may use spin meanwhile, and each program runs paced
// with the device's own choice of threads and with DEMO3D_THREADS=1, interleaved; frames a
// second and CPU use as in table 2, and the ratios of the two runs. Medians over rounds.
// `window_bench threads [PROGRAM...]` gives the same table without the busy processes, and
// `window_bench freethreads [PROGRAM...]` the same again unpaced (DEMO3D_VSYNC=0).
//
// DEMO3D_BENCH_PROGRAMS names another folder to run the programs from (a build to compare).
#include "platform/host/host.h"
#include "programtable.h"
#include "xserver.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 9;
constexpr int kPresentsPerRound = 40;
constexpr int kRunRounds = 3;
constexpr double kRunSeconds = 4;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A picture with some variety, so nothing is cheaper for being uniform.
std::vector<uint32_t> testpicture(int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] =
                uint32_t(x * 3) << 16 | uint32_t(y * 5 & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
    return pixels;
}

struct Row {
    std::string name;
    std::function<void()> once; // one present (or one copy)
    std::vector<double> roundMs;
};

HWND openwindow(int clientWidth, int clientHeight, bool border) {
    host::WindowSpec shape;
    shape.caption = "window_bench";
    shape.border = border;
    shape.width = clientWidth + (border ? 8 : 0);
    shape.height = clientHeight + (border ? 27 : 0);
    shape.x = shape.y = 0;
    HWND window = host::createwindow(shape);
    host::showwindow(window);
    return window;
}

// One present with the end of its frame, as a program's flip makes them.
void presentframe(HWND window, const std::vector<uint32_t>& xrgb, int width, int height) {
    const host::Picture picture{xrgb.data(), width, height, width};
    host::present(window, picture);
    host::endframe(window, picture);
}

void presenttable() {
    setenv("DEMO3D_VSYNC", "0", 1);
    host::start("window_bench");
    const std::vector<uint32_t> mode = testpicture(800, 600), client = testpicture(640, 480);
    std::vector<uint32_t> copy(mode.size());
    HWND fullscreen = openwindow(320, 200, false);
    host::setdisplaymode(fullscreen, 800, 600, 32);
    HWND windowed = openwindow(640, 480, true);
    for (int i = 0; i < 20; ++i) { // let the windows settle
        presentframe(fullscreen, mode, 800, 600);
        presentframe(windowed, client, 640, 480);
    }
    std::vector<Row> rows = {
        {"memcpy of an 800x600 picture (peer)",
         [&] { std::memcpy(copy.data(), mode.data(), mode.size() * 4); },
         {}},
        {"full-screen present, 800x600 scaled to 1280x1024",
         [&] { presentframe(fullscreen, mode, 800, 600); },
         {}},
        {"memcpy of a 640x480 picture (peer)",
         [&] { std::memcpy(copy.data(), client.data(), client.size() * 4); },
         {}},
        {"windowed present, 640x480 1:1", [&] { presentframe(windowed, client, 640, 480); }, {}},
    };
    for (int round = 0; round < kRounds; ++round)
        for (Row& row : rows) {
            auto start = Clock::now();
            for (int i = 0; i < kPresentsPerRound; ++i)
                row.once();
            std::chrono::duration<double, std::milli> spent = Clock::now() - start;
            row.roundMs.push_back(spent.count() / kPresentsPerRound);
        }
    std::printf("%-52s %10s\n", "present (median ms of one)", "ms");
    for (const Row& row : rows)
        std::printf("%-52s %10.3f\n", row.name.c_str(), median(row.roundMs));
    host::finish();
}

struct RunFigures {
    double framesPerSecond = 0, cpuPercent = 0;
};

// Mean of the frame rates in the DEMO3D_FPS lines.
double meanrate(const std::string& errors) {
    std::istringstream lines(errors);
    double sum = 0;
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(" frames/s");
        size_t from = line.rfind(' ', at == std::string::npos ? 0 : at - 1);
        if (at == std::string::npos || from == std::string::npos) continue;
        sum += std::atof(line.c_str() + from + 1);
        ++count;
    }
    return count ? sum / count : 0;
}

RunFigures runonce(const XServer& server, const std::string& program, bool paced,
                   const std::string& folder, const std::string& threads = "") {
    const std::string errorsPath = folder + "/" + program + ".stderr";
    std::map<std::string, std::string> environment{{"DEMO3D_FPS", "1"}};
    if (!paced) environment["DEMO3D_VSYNC"] = "0";
    if (!threads.empty()) environment["DEMO3D_THREADS"] = threads;
    auto start = Clock::now();
    const char* programs = std::getenv("DEMO3D_BENCH_PROGRAMS");
    pid_t child = launch(server, std::string(programs ? programs : DEMO3D_BIN_DIR) + "/" + program,
                         environment, errorsPath, folder);
    std::this_thread::sleep_for(std::chrono::duration<double>(kRunSeconds));
    kill(child, SIGTERM); // the display's quit: the program closes as on its close box
    Exit e = waitexit(child, 20);
    std::chrono::duration<double> wall = Clock::now() - start;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    RunFigures figures;
    figures.cpuPercent =
        100 * (seconds(e.usage.ru_utime) + seconds(e.usage.ru_stime)) / wall.count();
    figures.framesPerSecond = meanrate(readtext(errorsPath));
    return figures;
}

const std::vector<std::string> allPrograms = programtable::names();

// The X server and the working folder of the tables that run the programs.
struct ProgramRoom {
    XServer server;
    std::string folder;
};

bool openroom(ProgramRoom& room, const std::string& folderName) {
    std::string error;
    room.server = startxserver(1280, 1024, error);
    if (room.server.pid <= 0) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return false;
    }
    room.folder = (std::filesystem::temp_directory_path() / folderName).string();
    std::filesystem::create_directories(room.folder);
    return true;
}

void closeroom(ProgramRoom& room) {
    stopxserver(room.server);
    std::filesystem::remove_all(room.folder);
}

void pacedtable() {
    ProgramRoom room;
    if (!openroom(room, "demo3d-window-bench")) return;
    const XServer& server = room.server;
    const std::string& folder = room.folder;
    const std::vector<std::string>& programs = allPrograms;
    std::printf("\n%-10s %16s %12s %16s %12s\n", "program", "paced frames/s", "paced CPU %",
                "unpaced frames/s", "unpaced CPU %");
    for (const std::string& program : programs) {
        std::vector<double> pacedRate, pacedCpu, freeRate, freeCpu;
        for (int round = 0; round < kRunRounds; ++round) {
            RunFigures paced = runonce(server, program, true, folder);
            RunFigures unpaced = runonce(server, program, false, folder);
            pacedRate.push_back(paced.framesPerSecond);
            pacedCpu.push_back(paced.cpuPercent);
            freeRate.push_back(unpaced.framesPerSecond);
            freeCpu.push_back(unpaced.cpuPercent);
        }
        std::printf("%-10s %16.1f %12.0f %16.1f %12.0f\n", program.c_str(), median(pacedRate),
                    median(pacedCpu), median(freeRate), median(freeCpu));
        std::fflush(stdout);
    }
    closeroom(room);
}

// Busy processes that spin until killed, one per entry.
std::vector<pid_t> startspinners(int count) {
    std::vector<pid_t> spinners;
    for (int i = 0; i < count; ++i) {
        pid_t child = fork();
        if (child == 0) {
            volatile unsigned long turns = 0;
            for (;;)
                turns = turns + 1;
        }
        if (child > 0) spinners.push_back(child);
    }
    return spinners;
}

void stopspinners(const std::vector<pid_t>& spinners) {
    for (pid_t child : spinners)
        kill(child, SIGKILL);
    for (pid_t child : spinners)
        waitexit(child, 5);
}

int usablecores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus)
                                                         : int(std::thread::hardware_concurrency());
}

void threadtable(std::vector<std::string> programs, bool loaded, bool paced) {
    ProgramRoom room;
    if (!openroom(room, "demo3d-window-bench-loaded")) return;
    const XServer& server = room.server;
    const std::string& folder = room.folder;
    if (programs.empty()) programs = allPrograms;
    const int cores = usablecores();
    const std::vector<pid_t> spinners = startspinners(loaded ? 2 * cores : 0);
    std::printf("\n%s, under %d busy processes (%d cores)\n", paced ? "paced" : "unpaced",
                int(spinners.size()), cores);
    std::printf("%-10s %14s %10s %14s %10s %12s %10s\n", "program", "own frames/s", "own CPU %",
                "1-thread fr/s", "1-th CPU %", "frames ratio", "CPU ratio");
    for (const std::string& program : programs) {
        std::vector<double> ownRate, ownCpu, oneRate, oneCpu;
        for (int round = 0; round < kRunRounds; ++round) {
            RunFigures own = runonce(server, program, paced, folder);
            RunFigures one = runonce(server, program, paced, folder, "1");
            ownRate.push_back(own.framesPerSecond);
            ownCpu.push_back(own.cpuPercent);
            oneRate.push_back(one.framesPerSecond);
            oneCpu.push_back(one.cpuPercent);
        }
        const double rate = median(ownRate), cpu = median(ownCpu);
        const double rate1 = median(oneRate), cpu1 = median(oneCpu);
        std::printf("%-10s %14.1f %10.0f %14.1f %10.0f %12.2f %10.2f\n", program.c_str(), rate, cpu,
                    rate1, cpu1, rate1 > 0 ? rate / rate1 : 0, cpu1 > 0 ? cpu / cpu1 : 0);
        std::fflush(stdout);
    }
    stopspinners(spinners);
    closeroom(room);
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "loaded" || mode == "threads" || mode == "freethreads") {
        threadtable(std::vector<std::string>(argv + 2, argv + argc), mode == "loaded",
                    mode != "freethreads");
        return 0;
    }
    const bool onlyPresent = argc > 1 && std::string(argv[1]) == "present";
    const bool onlyPaced = argc > 1 && std::string(argv[1]) == "paced";
    if (!onlyPaced) {
        // The present table runs in this process, on a server of its own.
        std::string error;
        XServer server = startxserver(1280, 1024, error);
        if (server.pid <= 0) {
            std::fprintf(stderr, "window_bench: %s\n", error.c_str());
            return 1;
        }
        setenv("DISPLAY", server.display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        presenttable();
        stopxserver(server);
    }
    if (!onlyPresent) pacedtable();
    return 0;
}
