// Shell commands run by the tests that check the build's scripts and the installation.
#pragma once

#include <string>

struct CommandRun {
    int status = -1;    // exit status; -1 when the command did not exit normally
    std::string output; // its standard output and standard error, interleaved
};

// Runs command with /bin/sh and waits for it.
CommandRun runcommand(const std::string& command);

// text in single quotes for the shell.
std::string shellquoted(const std::string& text);
