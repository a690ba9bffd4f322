// Pictures reaching the host: Flip on a flip chain, and the windowed primary's blit into the
// client area of the clipper's window. Checked through the headless host's captured PNGs.
#include "platform/host/host.h"
#include "tests/ddraw/fixture.h"
#include "tests/support/picture.h"

namespace {

class PresentTest : public DirectDrawTest {
  protected:
    // The last captured picture.
    PngPicture lastpicture() {
        PngPicture p;
        EXPECT_TRUE(readpng(host::capturepath(capturedir(), host::picturecount()), p));
        return p;
    }
};

TEST_F(PresentTest, FlipSwapsTheBuffersMemoryAndPresentsTheNewFront) {
    enterfullscreen(640, 480, 16);
    ComPtr<IDirectDrawSurface4> primary, back;
    ASSERT_NO_FATAL_FAILURE(makeflipchain(primary, back));
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);

    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0xF800; // red
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    setrawpixel(back, 10, 20, 0x001F); // one blue pixel
    const uint8_t* backMemory = view(back).pixels.pixels;
    const uint8_t* frontMemory = view(primary).pixels.pixels;
    const int before = host::picturecount();

    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(host::picturecount(), before + 1);
    EXPECT_EQ(view(primary).pixels.pixels, backMemory);
    EXPECT_EQ(view(back).pixels.pixels, frontMemory);
    EXPECT_EQ(rawpixel(primary, 0, 0), 0xF800u);
    EXPECT_EQ(rawpixel(back, 0, 0), 0u);

    const PngPicture picture = lastpicture();
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    EXPECT_EQ(picture.argb[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.argb[20 * 640 + 10] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(picture.argb[479 * 640 + 639] & 0xFFFFFF, 0xFF0000u);

    ASSERT_EQ(primary->Flip(back.get(), DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(host::picturecount(), before + 2);
    EXPECT_EQ(lastpicture().argb[0] & 0xFFFFFF, 0u);
}

// A 300 x 200 client area at screen (104, 173) (the window's outer corner (100, 150) plus its
// frame and caption); the render target is copied into it by one blit with screen coordinates.
// Either source format lands in the client area, and a later blit that covers part of it keeps
// the rest as it was presented, even after the source has been drawn into again.
class WindowedPresentTest : public PresentTest,
                            public ::testing::WithParamInterface<raster::Format> {};

TEST_P(WindowedPresentTest, BlitCopiesTheSourceIntoTheClientArea) {
    const raster::Format format = GetParam();
    HWND w = host::createwindow(host::WindowSpec{"windowed", 100, 150, 308, 227, true, true});
    host::showwindow(w);
    int width = 0, height = 0;
    host::clientsize(w, width, height);
    ASSERT_EQ(width, 300);
    ASSERT_EQ(height, 200);
    const POINT origin = host::clienttoscreen(w, POINT{0, 0});

    ASSERT_EQ(dd4->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 desc = surfacedesc(DDSD_CAPS, 0xA00);
    ComPtr<IDirectDrawSurface4> primary;
    ASSERT_EQ(dd4->CreateSurface(&desc, primary.put(), nullptr), DD_OK);
    ComPtr<IDirectDrawSurface4> target = plain(300, 200, format);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            setrawpixel(target, x, y, uint32_t((x * 7 + y * 13) & 0xFFFF));

    RECT dest{origin.x, origin.y, origin.x + 300, origin.y + 200}, src{0, 0, 300, 200};
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    EXPECT_EQ(primary->Blt(&dest, target.get(), &src, DDBLT_WAIT, &fx), DDERR_NOCLIPPERATTACHED);

    ComPtr<IDirectDrawClipper> clipper;
    ASSERT_EQ(DirectDrawCreateClipper(0, clipper.put(), nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, w), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper.get()), DD_OK);
    clipper = nullptr;
    const int before = host::picturecount();
    ASSERT_EQ(primary->Blt(&dest, target.get(), &src, DDBLT_WAIT, &fx), DD_OK);
    ASSERT_EQ(host::picturecount(), before + 1);
    PngPicture picture = lastpicture();
    ASSERT_EQ(picture.width, 300);
    ASSERT_EQ(picture.height, 200);
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint32_t raw = rawpixel(target, x, y);
            const uint32_t expected = raster::unpackargb(format, raw, nullptr);
            wrong += (picture.argb[y * 300 + x] & 0xFFFFFF) != (expected & 0xFFFFFF);
        }
    EXPECT_EQ(wrong, 0);

    // The program draws its next frame into the source; then a blit shifted 250 pixels right:
    // only the first 50 source columns land inside the client area, the rest of it keeps the
    // last picture, not the source as it is now.
    const uint32_t kept = raster::unpackargb(format, rawpixel(target, 249, 10), nullptr);
    setrawpixel(target, 249, 10, rawpixel(target, 249, 10) ^ 0x0F0F);
    RECT shifted{dest.left + 250, dest.top, dest.right + 250, dest.bottom};
    DDBLTFX fill{};
    fill.dwSize = sizeof fill;
    fill.dwFillColor = 0xFFFF;
    ComPtr<IDirectDrawSurface4> white = plain(300, 200, raster::Format::RGB565);
    white->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill);
    ASSERT_EQ(primary->Blt(&shifted, white.get(), &src, DDBLT_WAIT, &fx), DD_OK);
    picture = lastpicture();
    EXPECT_EQ(picture.argb[10 * 300 + 250] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.argb[199 * 300 + 299] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.argb[10 * 300 + 249] & 0xFFFFFF, kept & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(Formats, WindowedPresentTest,
                         ::testing::Values(raster::Format::RGB565, raster::Format::XRGB8888));

} // namespace
