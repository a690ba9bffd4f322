// Where the running program lives: data files and the mesh library sit beside it.
#pragma once

#include <string>

// The folder of the running executable, without a trailing slash. When it cannot be told, the
// program ends at the first call with one line on standard error and status 1: its files are
// never looked for in the current folder. The same happens at any call once the program's own
// file is no longer at its path (deleted or replaced while it runs, or before it started).
std::string programfolder();
// programfolder() + "/" + name.
std::string programfile(const std::string& name);

// Thrown to end the running program with status from anywhere inside its run: it unwinds to where
// the run began (forms::runstarted), so that the program's shutdown runs as at any other end.
struct ProgramEnd {
    int status;
};
