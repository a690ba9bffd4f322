// A page is not stopped by signals: it ends between two presents, never inside a picture's
// writing (the page's code and the program's take turns on one thread).
#include "platform/host/stopsignals.h"

#include "platform/codecs/pngfile.h"

namespace host {

void finishpicturesbeforestopping() {}

bool savepicture(const std::string& path, const Picture& picture, std::string& error) {
    return writepng(path, picture.xrgb, picture.width, picture.height, picture.pitchInPixels,
                    error);
}

} // namespace host
