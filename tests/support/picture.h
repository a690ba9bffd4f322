// PNG files read back (captured pictures, reference renderings), and the probes the program
// tests use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A PNG file's pixels with their alpha, for checks that skip transparent reference pixels.
struct PngPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb; // 0xAARRGGBB, top row first
};

// False when the file is missing or not a PNG.
bool readpng(const std::string& path, PngPicture& picture);

// A captured picture's colours: alpha dropped, so pixels compare by colour alone.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB, top row first

    uint32_t at(int x, int y) const { return rgb[size_t(y) * width + x]; }
    int red(int x, int y) const { return int(at(x, y) >> 16 & 0xFF); }
    int green(int x, int y) const { return int(at(x, y) >> 8 & 0xFF); }
    int blue(int x, int y) const { return int(at(x, y) & 0xFF); }
};

// False when the file is missing or not a PNG.
bool readpicture(const std::string& path, Picture& picture);
// Pixels that differ between two pictures of the same size (all of them when sizes differ).
long countdifferent(const Picture& a, const Picture& b);
