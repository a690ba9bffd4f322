// Start to first picture: each program is started headless, as a user would start it, with a
// script that saves picture 1 and then taps Escape; the time runs from the spawn until the
// saved picture is closed (written in full), and on until the process has exited. Prints the
// medians of several starts per program.
//
//   startup_bench [--starts N]
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "programtable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double msince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Start {
    double firstPicture = -1; // ms, -1 when no picture came
    double exited = -1;       // ms
    int status = -1;
};

// Waits (up to 10 s) for 000001.png to appear complete in the watched folder: closed after
// writing, or (as the capture writes it) renamed into place from its partial file; true when it
// did.
bool waitforpicture(int watch) {
    alignas(inotify_event) char buffer[4096];
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len && std::strcmp(e->name, "000001.png") == 0) return true;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    return false;
}

Start startonce(const fs::path& program, const fs::path& work) {
    const fs::path dir = work / "pictures";
    fs::remove_all(dir);
    fs::create_directories(dir);
    Start result;
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        std::perror("startup_bench: inotify");
        return result;
    }
    std::vector<std::string> settings = {"DEMO3D_HEADLESS=1", "DEMO3D_CAPTURE=" + dir.string(),
                                         "DEMO3D_SCRIPT=" + (work / "start.script").string()};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DEMO3D_", 7) != 0) env.push_back(*e);
    for (std::string& s : settings)
        env.push_back(s.data());
    env.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, env.data()) != 0) {
        std::fprintf(stderr, "startup_bench: cannot start %s\n", path.c_str());
        close(watch);
        return result;
    }
    if (waitforpicture(watch)) result.firstPicture = msince(start);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exited = msince(start);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    close(watch);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    int starts = 11;
    if (argc == 3 && std::string(argv[1]) == "--starts") starts = std::atoi(argv[2]);
    if (starts < 1 || (argc != 1 && argc != 3)) {
        std::fprintf(stderr, "usage: startup_bench [--starts N]\n");
        return 2;
    }
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const fs::path work =
        fs::temp_directory_path() / ("demo3d_startup_" + std::to_string(getpid()));
    fs::create_directories(work);
    std::ofstream(work / "start.script") << "at 1 capture\nat 2 tap ESCAPE\n";
    std::printf("%-10s %18s %14s  (medians of %d starts, headless)\n", "program",
                "first picture ms", "exit ms", starts);
    for (const programtable::Program& program : programtable::programs()) {
        const char* const name = program.name;
        std::vector<double> first, exited;
        int failures = 0;
        for (int k = 0; k < starts; ++k) {
            const Start s = startonce(bin / name, work);
            if (s.firstPicture < 0 || s.status != 0) ++failures;
            if (s.firstPicture >= 0) first.push_back(s.firstPicture);
            exited.push_back(s.exited);
        }
        std::printf("%-10s %18.1f %14.1f", name, median(first), median(exited));
        if (failures)
            std::printf("  (%d starts without a picture or with a failing status)", failures);
        std::printf("\n");
    }
    fs::remove_all(work);
    return 0;
}
