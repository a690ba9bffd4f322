// What the tests of the windowed programs share: runs by script, pictures compared with a
// tolerance, the projection the programs use (to work out where a point shows), resize-storm
// scripts, and a run measured for its peak memory.
#pragma once

#include "programrun.h"

#include <string>

// Runs program headless with script, a clock stepping stepMs milliseconds a picture and every
// picture captured; from a copy of it in folder unless folder is empty.
ProgramRun runscript(const std::string& program, const std::string& script, int stepMs,
                     const std::string& folder = "");

// Pixels whose red, green or blue differ by more than tolerance (all of them when the sizes
// differ).
long countfar(const Picture& a, const Picture& b, int tolerance);

// Where a camera-space point shows in a client of width x height pixels under a 60-degree
// projection with aspect height / width and the viewport {-1, 1, 2, 2}: pixel centres at whole
// numbers, y down.
struct ScreenPoint {
    double x, y;
};
ScreenPoint projectpoint(int width, int height, double x, double y, double z);

// A point of an object turned about the line of sight by angle (radians, the programs' world
// rotation: clockwise on the screen for a positive angle).
struct Turned {
    double x, y;
};
Turned turnz(double x, double y, double angle);

// Whether the pixel is (near) black: every channel at most 8.
bool isblack(const Picture& picture, int x, int y);

// Script lines resizing the window once a picture from frame `first` on, count times,
// alternating between two client sizes.
std::string resizestorm(int first, int count);

// Runs program through 50 and through 1000 resizes (one picture before the storm and one for
// each rebuild, only the last saved), each run ended by tapping endKey, with 512 KiB of stack:
// nested frame loops would need stack in proportion to the resizes. Expects both runs to end
// with status 0 and one picture, the long one within the short one's peak memory plus a tenth
// (at least 2 MiB).
void expectresizestormendscleanly(const std::string& program, const std::string& endKey);

// The outcome of a run measured for memory.
struct MeasuredRun {
    int status = -1;
    long peakKilobytes = 0; // the program's maximum resident set size
    int pictures = 0;       // pictures captured
};
// Runs the program (as runprogram does) from a helper process with a stack limit of
// stackBytes for the program, and reads the program's peak resident memory from the helper's
// child usage record, which holds that one program alone.
MeasuredRun runmeasured(const std::string& program, const RunOptions& options, long stackBytes);
