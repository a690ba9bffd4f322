// F12: the picture on screen saved as a PNG file in the current folder.
#include "platform/host/display.h"
#include "platform/host/hoststate.h"
#include "platform/host/stopsignals.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace host {
namespace {

// PROGRAM-YYYYMMDD-HHMMSS-mmm.png in the current folder.
std::string screenshotname() {
    // One clock reading feeds both parts of the name; two readings could fall on either side of a
    // second and pair the wrong milliseconds with it.
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // Padded to three digits, so 7 ms gives "-007" and names within a second sort by time.
    char millis[8];
    std::snprintf(millis, sizeof millis, "-%03d", static_cast<int>(ms.count()));
    return state().program + "-" + stamp + millis + ".png";
}

} // namespace

void savescreenshot(Window* w) {
    std::vector<uint32_t> picture;
    int width = 0, height = 0;
    // A key event can fire with no window shown, so w may be null; it is tested before w->real is
    // read.
    if (!w || !w->real || !display::lastpicture(w->real, picture, width, height)) {
        printline("screenshot: no picture on screen to save");
        return;
    }
    std::string path = screenshotname(), error;
    // The rows from lastpicture are packed without gaps, so the width serves again as the row
    // pitch.
    if (savepicture(path, {picture.data(), width, height, width}, error))
        printline("screenshot saved to " + path);
    else
        printline("screenshot: " + error);
}

} // namespace host
