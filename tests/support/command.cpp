/*
 * Runs a shell command through popen and collects its output and exit status, and quotes text for
 * use in such a command.
 */
#include "command.h"

#include <cstdio>
#include <sys/wait.h>

CommandRun runcommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    int waitStatus = pclose(pipe);
    if (waitStatus != -1 && WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
    return run;
}

// A quote inside the text closes, escapes and reopens the quoting: it's becomes 'it'\''s'.
std::string shellquoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
