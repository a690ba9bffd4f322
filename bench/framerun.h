// Running a program headless with a stepped clock at a display size and timing its pictures:
// shared by the benchmarks that time the programs' frames.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Size {
    int width, height;
};

// The display sizes measured.
const std::vector<Size>& sizes();

std::string sizetext(const Size&);

double median(std::vector<double> values);

// How a program is run for timing.
struct FrameRun {
    const char* name = "program";
    std::function<void()> main;
    Size size{800, 600};
    bool windowed = false;  // a windowed program: its client area is resized to size first
    int warmup = 10;        // pictures left out of the median
    int timed = 200;        // pictures timed
    int threads = 0;        // the device's threads (0: the device's own choice)
    std::string captureDir; // "": no capture; else picture capturePicture is saved there
    int capturePicture = 0;
    std::function<void(int picture)> onpicture; // called after each presented picture
};

// Runs the program until Escape, tapped after the timed pictures, and returns the median
// milliseconds between consecutive pictures.
double medianframems(const FrameRun& run);

} // namespace bench
