// Pictures drawn straight into a window's pixels match, pixel for pixel, what SDL's software
// renderer draws for the same present: black around the picture, the picture stretched to the
// rectangle that fits it (or 1:1 at the corner, clipped), every pixel taken from the same place.
#include "platform/host/sdl/surfacescale.h"
#include "screengrab.h"
#include "tests/host/noisypicture.h"
#include "xserver.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using host::surfacescale::drawpicture;
using host::surfacescale::makemap;
using host::surfacescale::paintborders;

// What SDL's software renderer shows: the output cleared black, the picture copied to the
// rectangle that fits it, or 1:1 at the top-left corner.
std::vector<uint32_t> rendererpicture(const std::vector<uint32_t>& picture, int width, int height,
                                      int pitch, int outputWidth, int outputHeight, bool scaled) {
    SDL_Surface* output =
        SDL_CreateRGBSurfaceWithFormat(0, outputWidth, outputHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(output);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
    EXPECT_NE(texture, nullptr) << SDL_GetError();
    SDL_UpdateTexture(texture, nullptr, picture.data(), pitch * 4);
    const host::surfacescale::Rect fit =
        host::surfacescale::fitrect(outputWidth, outputHeight, width, height);
    const SDL_Rect target =
        scaled ? SDL_Rect{fit.x, fit.y, fit.w, fit.h} : SDL_Rect{0, 0, width, height};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderFlush(renderer);
    std::vector<uint32_t> shown(size_t(outputWidth) * size_t(outputHeight));
    for (int y = 0; y < outputHeight; ++y)
        for (int x = 0; x < outputWidth; ++x)
            shown[size_t(y) * size_t(outputWidth) + size_t(x)] =
                static_cast<const uint32_t*>(
                    output->pixels)[size_t(y) * size_t(output->pitch / 4) + size_t(x)] &
                0xFFFFFF;
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(output);
    return shown;
}

struct Case {
    int width, height, outputWidth, outputHeight;
    bool scaled;
};

TEST(SurfaceScale, DrawsWhatTheSoftwareRendererDraws) {
    const Case cases[] = {
        {800, 600, 1280, 1024, true}, // a full-screen mode on a 5:4 screen: bars above and below
        {640, 480, 1280, 1024, true}, // twice as large, and more
        {320, 200, 1280, 1024, true}, // 16:10 on 5:4
        {800, 600, 1920, 1080, true}, // bars left and right
        {1024, 768, 800, 600, true},  // scaled down
        {7, 5, 13, 11, true},         // odd sizes: uneven repeats
        {640, 480, 640, 480, true},   // the same size
        {300, 200, 640, 480, false},  // 1:1, black beyond the picture
        {640, 480, 300, 200, false},  // 1:1, clipped to a smaller window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " in " << c.outputWidth
                                          << "x" << c.outputHeight << (c.scaled ? " scaled" : ""));
        const int pitch = c.width + 3; // rows apart by more than their width
        const std::vector<uint32_t> picture = noisypicture(c.width, c.height, pitch);
        const std::vector<uint32_t> expected = rendererpicture(
            picture, c.width, c.height, pitch, c.outputWidth, c.outputHeight, c.scaled);
        const int outputPitch = c.outputWidth + 5;
        // Whatever the window showed before must not show through.
        std::vector<uint32_t> output(size_t(outputPitch) * size_t(c.outputHeight), 0x00A0B0C0);
        auto map = makemap(c.width, c.height, c.outputWidth, c.outputHeight, c.scaled);
        paintborders(map, output.data(), outputPitch);
        drawpicture(map, picture.data(), pitch, output.data(), outputPitch);
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < c.outputHeight; ++y)
            for (int x = 0; x < c.outputWidth; ++x)
                if ((output[size_t(y) * size_t(outputPitch) + size_t(x)] & 0xFFFFFF) !=
                    expected[size_t(y) * size_t(c.outputWidth) + size_t(x)]) {
                    if (!wrong++) firstX = x, firstY = y;
                }
        EXPECT_EQ(wrong, 0) << "first at (" << firstX << ", " << firstY << ")";
    }
}

// On a real X server without a GPU, a full-screen program's 800 x 600 picture fills the
// 1280 x 1024 screen exactly as SDL's software renderer would draw it, borders included, from
// the first present to the ones that send the picture's rectangle alone.
TEST(SurfaceScale, ScreenShowsTheScaledPicture) {
    std::string error;
    XServer server = startxserver(1280, 1024, error);
    ASSERT_GT(server.pid, 0) << error;
    const std::string errors =
        (std::filesystem::temp_directory_path() / "demo3d-present-check.stderr").string();
    const pid_t child = launch(server, std::string(DEMO3D_BIN_DIR) + "/host_present_check",
                               {{"DEMO3D_VSYNC", "0"}}, errors);
    const std::string window = waitforwindow(server, child, 20);
    ScreenReader* reader = openscreenreader(server.display);
    const std::vector<uint32_t> expected =
        rendererpicture(noisypicture(800, 600, 800), 800, 600, 800, 1280, 1024, true);
    int wrong = -1;
    // The window takes the screen some time after it appears: look until it shows the picture.
    for (int look = 0; look < 100 && wrong != 0 && reader && !window.empty(); ++look) {
        const Picture shown = grabwindow(reader, window);
        if (shown.width == 1280 && shown.height == 1024) {
            wrong = 0;
            for (size_t i = 0; i < expected.size(); ++i)
                wrong += shown.rgb[i] != expected[i];
        }
        if (wrong) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (reader) closescreenreader(reader);
    kill(child, SIGTERM);
    const Exit exit = waitexit(child, 20);
    stopxserver(server);
    EXPECT_EQ(exit.status, 0) << readtext(errors);
    EXPECT_FALSE(window.empty()) << readtext(errors);
    EXPECT_EQ(wrong, 0) << "pixels unlike the software renderer's (-1: never full-screen)";
}

} // namespace
