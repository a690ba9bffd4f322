// A manual check of the real window, not a test: opens a window through the forms runtime and
// presents a moving gradient until Escape or the close box (or 300 pictures). With the argument
// "fullscreen" it takes the screen with an 800 x 600 picture instead, letterboxed.
#include "platform/forms/forms.h"
#include "platform/host/host.h"
#include "platform/user32/user32.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

forms::Form form;

void drawgradient(std::vector<uint32_t>& pixels, int width, int height, int picture) {
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t r = static_cast<uint32_t>(255 * x / std::max(width - 1, 1));
            uint32_t g = static_cast<uint32_t>(255 * y / std::max(height - 1, 1));
            uint32_t b = static_cast<uint32_t>(picture & 0xFF);
            bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            pixels[static_cast<size_t>(y) * width + x] = edge ? 0xFFFFFF : (r << 16 | g << 8 | b);
        }
}

bool escapeheld() {
    uint8_t keys[256];
    host::loopturn();
    host::keyboardstate(keys);
    return keys[1] & 0x80;
}

void run(bool fullscreen) {
    form.Caption = fullscreen ? "Form1" : "host window check";
    form.BorderStyle = fullscreen ? 0 : 2;
    form.Width = fullscreen ? 4680 : 6405;
    form.Height = fullscreen ? 3195 : 3450;
    form.ScaleMode = 3;
    forms::show(form);
    if (fullscreen) host::setdisplaymode(form.hWnd, 800, 600, 32);
    std::vector<uint32_t> pixels;
    for (int picture = 1; picture <= 300 && !escapeheld(); ++picture) {
        if (!fullscreen) forms::doevents();
        int width = 800, height = 600;
        if (!fullscreen) host::clientsize(form.hWnd, width, height);
        if (width == 0 || height == 0) continue;
        drawgradient(pixels, width, height, picture);
        const host::Picture shown{pixels.data(), width, height, width};
        host::present(form.hWnd, shown);
        host::endframe(form.hWnd, shown);
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // about 3 s in all
    }
    std::printf("window_check: the window %s the foreground\n",
                host::isforeground(form.hWnd) ? "has" : "does not have");
    if (fullscreen) host::restoredisplay(form.hWnd);
}

} // namespace

int main(int argc, char** argv) {
    bool fullscreen = argc > 1 && std::strcmp(argv[1], "fullscreen") == 0;
    return forms::runprogram("window_check", [fullscreen] { run(fullscreen); });
}
