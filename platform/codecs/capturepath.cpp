/*
 * Builds the paths of numbered PNG pictures, and refuses sizes that hold no pixels or a pitch
 * shorter than a row.
 */
#include "platform/codecs/pngfile.h"

#include <cstdio>

namespace host {

std::string capturepath(const std::string& dir, int picture) {
    char name[32];
    // Zero-padded so names sort by number: 42 gives "000042.png".
    std::snprintf(name, sizeof name, "%06d.png", picture);
    return dir + "/" + name;
}

bool haspicture(const std::string& path, int width, int height, int pitchInPixels,
                std::string& error) {
    if (width > 0 && height > 0 && pitchInPixels >= width) return true;
    error = path + ": no picture to write (" + std::to_string(width) + " x " +
            std::to_string(height) + ")";
    return false;
}

} // namespace host
