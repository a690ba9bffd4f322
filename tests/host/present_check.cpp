// For the real-screen test of the full-screen present: takes the screen with an 800 x 600 mode
// and presents the same noisy picture over and over until it is closed (SIGTERM, as the tests
// end it).
#include "platform/host/host.h"
#include "tests/host/noisypicture.h"

#include <chrono>
#include <thread>

int main() {
    host::start("present_check");
    host::WindowSpec shape;
    shape.caption = "present_check";
    shape.border = false;
    shape.width = 320;
    shape.height = 200;
    shape.x = shape.y = 0;
    HWND window = host::createwindow(shape);
    host::showwindow(window);
    host::setdisplaymode(window, 800, 600, 32);
    const std::vector<uint32_t> picture = noisypicture(800, 600, 800);
    uint8_t keys[256] = {};
    while (!(keys[1] & 0x80)) { // Escape, as a close request reads
        host::present(window, {picture.data(), 800, 600, 800});
        host::endframe(window, {picture.data(), 800, 600, 800});
        host::loopturn();
        host::keyboardstate(keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    host::finish();
}
