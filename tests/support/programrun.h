// Runs one of the built programs headless, as a user would: a script, a stepped clock, captures.
#pragma once

#include "picture.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;        // exit status; -1 when it did not exit normally (signal, timeout)
    int signal = 0;         // the signal that ended it, if one did
    std::string errors;     // what it wrote on standard error
    std::string captureDir; // where its pictures went
    std::vector<std::string> pictures; // capture files in order
};

struct RunOptions {
    std::string script;                             // script text ("" = no script)
    int clockStepMs = 16;                           // DEMO3D_CLOCK=step:MS (0 = real clock)
    bool capture = true;                            // DEMO3D_CAPTURE into a fresh folder
    std::map<std::string, std::string> environment; // more variables (DEMO3D_PROFILE, ...)
    std::string folder; // run a copy of the program from this folder ("" = bin/)
    int timeoutSeconds = 60;
    std::string workingFolder;    // the program's current folder ("" = the test's own)
    int stopAfterPictures = 0;    // send stopSignal once this many files are in the capture folder
    int stopSignal = 15;          // SIGTERM
    std::function<void()> atStop; // ... or, when set, call this instead (once)
    std::vector<std::string> unset;     // variables taken out of the program's environment
    long fileSizeLimit = 0;             // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it (0 = none)
    bool fileSizeSignalIgnored = false; // ... and SIGXFSZ ignored, so writes past it fail
    // The program's file as it runs: at its path, or deleted (or replaced by another file)
    // after the run opened it and before it starts from that open file.
    enum class ProgramFile { Kept, Deleted, Replaced } programFile = ProgramFile::Kept;
    bool withoutFileOverride =
        false; // root's file permission override dropped, so permissions hold
};

// Runs bin/<program> (or a copy in options.folder) headless with the options.
ProgramRun runprogram(const std::string& program, const RunOptions& options);

// Picture n of the run, counted from 1 like the capture file names. A picture that was not
// captured or cannot be read fails the current test with a message naming it and gives an empty
// picture (width and height 0), so the caller asserts on the picture count before probing pixels.
Picture picturenumber(const ProgramRun& run, int n);

// A fresh empty folder under the system's temporary folder, removed with what it holds when
// the test process ends.
std::string makefolder(const std::string& prefix);
// Removes now the folders makefolder made in this process: for a forked child that ends
// through _exit, which runs no destructors.
void removescratchfolders();
// Copies bin/<program>, the mesh library and the data files named into folder (to run a
// program with one of its files missing or replaced).
void copyprogram(const std::string& program, const std::string& folder,
                 const std::vector<std::string>& dataFiles);
// Writes text to path.
void writefile(const std::string& path, const std::string& text);
