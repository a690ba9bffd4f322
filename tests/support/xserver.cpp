/*
 * Starts and stops a private Xvfb server and runs programs and tools against it as child
 * processes. startxserver learns the display number through a pipe, and launch and runtool pass it
 * on as DISPLAY. Children are reaped through waitexit, which polls, enforces a deadline and
 * records resource usage; stopxserver and runtool both rely on it. waitforwindow repeats an
 * xdotool search through runtool until a window id appears.
 */
#include "xserver.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// For use in a forked child: execvp searches PATH and returns only on failure, and _exit then
// leaves without running the parent's exit handlers or flushing its copied stdio buffers. argv
// points into the strings of arguments, which stay alive until the exec.
[[noreturn]] void execute(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Reads what is written to fd until it is closed or the deadline passes.
std::string readuntilclosed(int fd, Clock::time_point deadline) {
    std::string text;
    char buffer[256];
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Slices of 50 ms keep the deadline checked even when nothing is written.
        if (poll(&p, 1, 50) <= 0) continue;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        // The display number comes as one line, so a newline ends the read without waiting for the
        // writer to close.
        if (text.find('\n') != std::string::npos) break;
    }
    return text;
}

} // namespace

XServer startxserver(int width, int height, std::string& error) {
    XServer server;
    int fds[2];
    if (pipe(fds) != 0) {
        error = "cannot make a pipe for Xvfb";
        return server;
    }
    pid_t child = fork();
    if (child == 0) {
        // The write end stays open across exec, because -displayfd hands its number to Xvfb.
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // -noreset: the server does not reset when its last client leaves, which would turn
        // the next program away while it does.
        execute({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                 std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                 "-noreset"});
    }
    // While the parent held its own write end, the pipe would never report end of file, and an
    // Xvfb that died at once would cost the full 20 seconds.
    close(fds[1]);
    std::string number = readuntilclosed(fds[0], Clock::now() + std::chrono::seconds(20));
    close(fds[0]);
    // A reply of "99" and a newline is trimmed to "99", which makes the display ":99".
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (child < 0 || number.empty()) {
        error = "Xvfb did not start (is the xvfb package installed?)";
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        return server;
    }
    server.pid = child;
    server.display = ":" + number;
    return server;
}

// SIGTERM gets 10 seconds before waitexit turns to SIGKILL. Setting pid to -1 makes a second call
// do nothing, so a reused process id is not signalled.
void stopxserver(XServer& server) {
    if (server.pid <= 0) return;
    kill(server.pid, SIGTERM);
    Exit e = waitexit(server.pid, 10);
    (void)e;
    server.pid = -1;
}

// Later entries in ASAN_OPTIONS win, so appending overrides an earlier detect_leaks:
// "detect_leaks=1" becomes "detect_leaks=1:detect_leaks=0".
void noleakchecksondisplay() {
    if (const char* sanitizer = getenv("ASAN_OPTIONS"))
        setenv("ASAN_OPTIONS", (std::string(sanitizer) + ":detect_leaks=0").c_str(), 1);
}

pid_t launch(const XServer& server, const std::string& executable,
             const std::map<std::string, std::string>& environment, const std::string& errorsPath,
             const std::string& folder) {
    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", server.display.c_str(), 1);
        for (const char* name :
             {"DEMO3D_HEADLESS", "DEMO3D_WINDOWED", "DEMO3D_PROFILE", "DEMO3D_SCRIPT",
              "DEMO3D_CAPTURE", "DEMO3D_CLOCK", "DEMO3D_VSYNC", "DEMO3D_FPS", "WAYLAND_DISPLAY"})
            unsetenv(name);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        // Called after the given variables are set, so an ASAN_OPTIONS among them is extended as
        // well.
        noleakchecksondisplay();
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        // Opened after the chdir, so a relative errorsPath is resolved inside folder.
        int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errors, 2);
        execute({executable});
    }
    return child;
}

Exit waitexit(pid_t child, double timeoutSeconds) {
    Exit result;
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    for (;;) {
        pid_t done = wait4(child, &status, WNOHANG, &result.usage);
        if (done == child) break;
        // No such child to wait for: the result keeps status -1 with timedOut false.
        if (done < 0) return result;
        if (Clock::now() > deadline) {
            result.timedOut = true;
            kill(child, SIGKILL);
            wait4(child, &status, 0, &result.usage);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

int runtool(const XServer& server, const std::vector<std::string>& arguments, std::string* output,
            double timeoutSeconds) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", server.display.c_str(), 1);
        close(fds[0]);
        dup2(fds[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execute(arguments);
    }
    close(fds[1]);
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::string text;
    char buffer[4096];
    // The output is drained before the wait, since a tool that fills the pipe would block and
    // never exit.
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (Clock::now() > deadline) break;
        if (poll(&p, 1, 50) <= 0) continue;
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    close(fds[0]);
    // The wait gets what is left of the same deadline, clamped at 0; with 10 seconds allowed and 4
    // spent reading, 6 remain.
    Exit e = waitexit(
        child, std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count()));
    if (output) *output = text;
    return e.timedOut ? -1 : e.status;
}

std::string waitforwindow(const XServer& server, pid_t pid, double timeoutSeconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (Clock::now() < deadline) {
        std::string found;
        // Each search may take up to 5 seconds, so the last one can run past the deadline. Of
        // several ids found, the first is returned.
        if (runtool(server, {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)},
                    &found, 5) == 0) {
            std::istringstream lines(found);
            std::string id;
            if (lines >> id) return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

std::string readtext(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
