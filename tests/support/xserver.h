// A private X server for the tests and benchmarks that need real windows: Xvfb on a display
// number it picks itself, ended by its process id; the programs run on it, and xdotool drives
// and finds their windows.
#pragma once

#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct XServer {
    pid_t pid = -1;
    std::string display; // ":N"
};

// Starts Xvfb with one width x height x 24 screen. On failure the server's pid is -1 and error
// says why (Xvfb missing, no display number reported in time).
XServer startxserver(int width, int height, std::string& error);
// Ends the server by its process id and waits for it. Safe on a server that is already gone.
void stopxserver(XServer& server);

// In a child about to run a program on a real display: a sanitizer build (ASAN_OPTIONS set) checks
// no leaks there, since the display stack (X11, D-Bus, GL drivers) keeps memory it never frees.
void noleakchecksondisplay();

// Starts executable with DISPLAY set to the server's and the given variables, in folder (or the
// current one when empty), standard error into errorsPath. Returns the child's pid.
pid_t launch(const XServer& server, const std::string& executable,
             const std::map<std::string, std::string>& environment, const std::string& errorsPath,
             const std::string& folder = "");

// The outcome of a launched process.
struct Exit {
    int status = -1;       // exit status; -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, if one did
    bool timedOut = false; // still running at the deadline (then killed)
    rusage usage{};        // its CPU time
};
// Waits up to timeoutSeconds for the child; kills it with SIGKILL at the deadline.
Exit waitexit(pid_t child, double timeoutSeconds);

// Runs a tool (xdotool) against the server and waits for it; its exit status (-1 on
// timeout). Its standard output goes to output when given.
int runtool(const XServer& server, const std::vector<std::string>& arguments,
            std::string* output = nullptr, double timeoutSeconds = 30);

// The id of the visible window that process pid shows, waiting up to timeoutSeconds; "" when
// none appears.
std::string waitforwindow(const XServer& server, pid_t pid, double timeoutSeconds);

// The whole text of a file ("" when it cannot be read).
std::string readtext(const std::string& path);
