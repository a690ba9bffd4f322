// pngscale INPUT OUTPUT WIDTH [HEIGHT]: writes INPUT resampled to WIDTH pixels across. With a
// HEIGHT, the largest centred part of INPUT with that aspect is taken first (square icons from a
// wide picture); without, the height keeps INPUT's aspect.
#include "platform/codecs/pngfile.h"
#include "tools/pngscale/pngread.h"
#include "tools/pngscale/resample.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int largestSide = 4096;

// A side length in 1..largestSide, or 0 when the text is not one.
int parseside(const char* text) {
    int value = 0;
    const char* end = text + std::strlen(text);
    auto [next, failure] = std::from_chars(text, end, value);
    if (failure != std::errc() || next != end || value < 1 || value > largestSide) return 0;
    return value;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: pngscale INPUT.png OUTPUT.png WIDTH [HEIGHT]\n");
        return 2;
    }
    int width = parseside(argv[3]);
    int height = argc == 5 ? parseside(argv[4]) : 0;
    if (width == 0 || (argc == 5 && height == 0)) {
        std::fprintf(stderr, "pngscale: sizes must be whole numbers from 1 to %d\n", largestSide);
        return 2;
    }
    Image image;
    std::string error;
    if (!readpngimage(argv[1], image, error)) {
        std::fprintf(stderr, "pngscale: %s\n", error.c_str());
        return 1;
    }
    if (height > 0)
        image = cropcentre(image, width, height);
    else
        height = heightforwidth(image, width);
    Image scaled = resample(image, width, height);
    if (!host::writepng(argv[2], scaled.xrgb.data(), width, height, width, error)) {
        std::fprintf(stderr, "pngscale: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
