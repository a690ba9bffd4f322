// What both PNG writers check before they write.
#include "platform/codecs/pngfile.h"

namespace host {

bool haspicture(const std::string& path, int width, int height, int pitchInPixels,
                std::string& error) {
    if (width > 0 && height > 0 && pitchInPixels >= width) return true;
    error = path + ": no picture to write (" + std::to_string(width) + " x " +
            std::to_string(height) + ")";
    return false;
}

} // namespace host
