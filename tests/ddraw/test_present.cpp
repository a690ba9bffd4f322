// Pictures reaching the host: Flip on a flip chain, and the windowed primary's blit into the
// client area of the clipper's window. Checked through the headless host's captured PNGs.
#include "platform/direct3d/d3d.h"
#include "platform/directdraw/pixelformats.h"
#include "platform/gdi/gdi.h"
#include "platform/host/host.h"
#include "tests/ddraw/fixture.h"
#include "tests/support/picture.h"
#include "tools/bmpgen/bmpwriter.h"

#include <filesystem>
#include <fstream>
#include <functional>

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

// How a 3D device's pictures are shown: by a flip of a 16-bit chain, or by the blit of a
// render target of the format into a window's client area of that size.
struct Showing {
    const char* name;
    bool flip;
    raster::Format format;
    int width = 640, height = 480;
};

std::string showingname(const ::testing::TestParamInfo<Showing>& info) {
    return info.param.name;
}

// Frames drawn by the hardware-class device on several threads, then shown; its scene job also
// makes the next picture, which the present shows unless the surface changed after the scene.
class ScenePresentTest : public PresentTest, public ::testing::WithParamInterface<Showing> {
  protected:
    static constexpr DWORD kWhite = 0xFFFFFF, kBlue = 0x0000FF;

    void SetUp() override {
        threads = 4;
        PresentTest::SetUp();
    }
    void TearDown() override {
        viewport = nullptr;
        device = nullptr;
        d3d = nullptr;
        back = nullptr;
        primary = nullptr;
        PresentTest::TearDown();
    }

    // The surfaces, the device on the back surface and its viewport over all of it.
    void makeshown() {
        const Showing& showing = GetParam();
        if (showing.flip) {
            enterfullscreen(showing.width, showing.height, 16);
            ASSERT_NO_FATAL_FAILURE(makeflipchain(primary, back));
        } else {
            // The frame and caption take 8 columns and 27 rows.
            window = host::createwindow(host::WindowSpec{"windowed", 100, 150, showing.width + 8,
                                                         showing.height + 27, true, true});
            host::showwindow(window);
            ASSERT_EQ(dd4->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
            DDSURFACEDESC2 desc = surfacedesc(DDSD_CAPS, 0xA00);
            ASSERT_EQ(dd4->CreateSurface(&desc, primary.put(), nullptr), DD_OK);
            ComPtr<IDirectDrawClipper> clipper;
            ASSERT_EQ(DirectDrawCreateClipper(0, clipper.put(), nullptr), DD_OK);
            ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
            ASSERT_EQ(primary->SetClipper(clipper.get()), DD_OK);
            DDSURFACEDESC2 target =
                surfacedesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                            DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY);
            target.dwWidth = DWORD(showing.width);
            target.dwHeight = DWORD(showing.height);
            target.ddpfPixelFormat = ddraw::describeformat(showing.format);
            ASSERT_EQ(dd4->CreateSurface(&target, back.put(), nullptr), DD_OK);
        }
        const ddraw::SurfaceView v = view(back);
        width = v.pixels.width;
        height = v.pixels.height;
        ASSERT_EQ(dd4->QueryInterface(IID_IDirect3D3, d3d.putvoid()), DD_OK);
        ASSERT_NO_FATAL_FAILURE(adddevice(device, viewport));
    }

    // A hardware-class device on the back surface, with a current viewport over all of it.
    void adddevice(ComPtr<IDirect3DDevice3>& d, ComPtr<IDirect3DViewport3>& v) {
        ASSERT_EQ(d3d->CreateDevice(hardwaredevice(), back.get(), d.put(), nullptr), D3D_OK);
        ASSERT_EQ(d3d->CreateViewport(v.put(), nullptr), D3D_OK);
        ASSERT_EQ(d->AddViewport(v.get()), D3D_OK);
        D3DVIEWPORT2 vp{sizeof(D3DVIEWPORT2), 0, 0, DWORD(width), DWORD(height), -1, 1, 2, 2, 0, 1};
        ASSERT_EQ(v->SetViewport2(&vp), D3D_OK);
        ASSERT_EQ(d->SetCurrentViewport(v.get()), D3D_OK);
    }

    static const GUID& hardwaredevice() {
        for (const host::DeviceInfo& d : host::profile().devices)
            if (d.hardware) return d.guid;
        return host::profile().devices.front().guid;
    }

    // A scene: the target cleared to clear (unless 0), then a white 40 x 40 quad at (x, 30).
    void drawframe(DWORD clear, float x) {
        if (clear) {
            D3DRECT all{0, 0, width, height};
            ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET, clear, 1, 0), D3D_OK);
        }
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        drawquad(*device.get(), x);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }
    static void drawquad(IDirect3DDevice3& d, float x) {
        auto corner = [](float sx, float sy) {
            return D3DTLVERTEX{sx, sy, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0};
        };
        D3DTLVERTEX quad[4] = {corner(x, 30), corner(x + 40, 30), corner(x, 70),
                               corner(x + 40, 70)};
        ASSERT_EQ(d.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
    }

    // Shows the back surface's picture; returns the surface that now holds what is shown.
    ComPtr<IDirectDrawSurface4> present() {
        if (GetParam().flip) {
            EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
            return primary;
        }
        const POINT origin = host::clienttoscreen(window, POINT{0, 0});
        RECT dest{origin.x, origin.y, origin.x + width, origin.y + height};
        RECT src{0, 0, width, height};
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        EXPECT_EQ(primary->Blt(&dest, back.get(), &src, DDBLT_WAIT, &fx), DD_OK);
        return back;
    }

    // Pixels of the last picture that differ from the surface's.
    int differences(const ComPtr<IDirectDrawSurface4>& shown) {
        const PngPicture picture = lastpicture();
        if (picture.width != width || picture.height != height) return width * height;
        const ddraw::SurfaceView v = view(shown);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t expected =
                    raster::unpackargb(v.pixels.format, rawpixel(shown, x, y), v.palette);
                wrong += (picture.argb[size_t(y * width + x)] & 0xFFFFFF) != (expected & 0xFFFFFF);
            }
        return wrong;
    }

    uint32_t picturepixel(int x, int y) {
        const PngPicture picture = lastpicture();
        return picture.argb.empty() ? 0xDEAD
                                    : picture.argb[size_t(y * picture.width + x)] & 0xFFFFFF;
    }

    // Copies an 8 x 8 blue bitmap (loaded from a file, as programs load theirs) to (x, y) of
    // the back surface through its device context.
    void gdiblue(int x, int y) {
        auto [memory, bitmap] = solidbitmapdc(8, {0, 0, 255});
        ASSERT_NE(bitmap, nullptr);
        HDC dc = nullptr;
        ASSERT_EQ(back->GetDC(&dc), DD_OK);
        EXPECT_TRUE(BitBlt(dc, x, y, 8, 8, memory, 0, 0, SRCCOPY));
        ASSERT_EQ(back->ReleaseDC(dc), DD_OK);
        DeleteDC(memory);
        DeleteObject(bitmap);
    }

    DWORD raw(DWORD xrgb) const {
        return GetParam().format == raster::Format::RGB565 || GetParam().flip
                   ? raster::packargb(raster::Format::RGB565, xrgb)
                   : xrgb;
    }

    int width = 0, height = 0;
    ComPtr<IDirectDrawSurface4> primary, back;
    ComPtr<IDirect3D3> d3d;
    ComPtr<IDirect3DDevice3> device;
    ComPtr<IDirect3DViewport3> viewport;
};

// Whatever writes the surface between the end of the scene and the present (GDI, a colour
// fill, another scene) is in the picture: the picture is the surface's, pixel for pixel.
TEST_P(ScenePresentTest, PictureIsTheSurfaceWhateverCameAfterTheScene) {
    ASSERT_NO_FATAL_FAILURE(makeshown());
    struct After {
        const char* what;
        std::function<void()> write;
        int x, y;      // a pixel it writes
        uint32_t xrgb; // with this colour
    };
    const std::vector<After> afters = {
        {"nothing", [] {}, 20, 40, kWhite},
        {"device context", [&] { gdiblue(100, 100); }, 104, 104, kBlue},
        {"colour fill",
         [&] {
             DDBLTFX fx{};
             fx.dwSize = sizeof fx;
             fx.dwFillColor = raw(kBlue);
             RECT r{120, 10, 130, 20};
             ASSERT_EQ(back->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
         },
         125, 15, kBlue},
        {"second scene", [&] { drawframe(0, 200); }, 220, 50, kWhite},
    };
    for (const After& after : afters) {
        SCOPED_TRACE(after.what);
        drawframe(0xFF0000, 10);
        present();
        drawframe(0x00FF00, 20);
        after.write();
        const ComPtr<IDirectDrawSurface4> shown = present();
        EXPECT_EQ(differences(shown), 0);
        EXPECT_EQ(picturepixel(after.x, after.y), after.xrgb);
    }
}

// A picture the scene's job made is shown as it is while the surface is unchanged: a pixel
// written behind the layer's back (no change recorded) does not reach the picture. Any recorded
// change makes the picture again, with that pixel.
TEST_P(ScenePresentTest, PictureMadeByTheSceneIsNotMadeAgain) {
    ASSERT_NO_FATAL_FAILURE(makeshown());
    drawframe(0xFF0000, 10);
    present();
    drawframe(0x00FF00, 20);
    setrawpixel(back, 5, 5, raw(kBlue));
    ComPtr<IDirectDrawSurface4> shown = present();
    EXPECT_EQ(picturepixel(5, 5), 0x00FF00u);
    EXPECT_EQ(picturepixel(30, 40), kWhite);
    EXPECT_EQ(differences(shown), 1);

    drawframe(0x00FF00, 20);
    setrawpixel(back, 5, 5, raw(kBlue));
    HDC dc = nullptr;
    ASSERT_EQ(back->GetDC(&dc), DD_OK);
    ASSERT_EQ(back->ReleaseDC(dc), DD_OK);
    shown = present();
    EXPECT_EQ(picturepixel(5, 5), kBlue);
    EXPECT_EQ(differences(shown), 0);
}

// A scene large enough to be cut into bands, which neither clears nor draws the top 3 rows:
// each band makes the picture of its own rows, those 3 included. The picture is the surface's,
// but, once the scene's job made it (from the second frame, the present known), for a pixel
// written behind the layer's back after the scene.
TEST_P(ScenePresentTest, LargeSceneMakesThePictureInItsBands) {
    ASSERT_NO_FATAL_FAILURE(makeshown());
    const float w = float(width), h = float(height);
    for (const DWORD corner : {0xFF2040u, 0x3060A0u}) {
        // A shaded quad under the white one.
        const D3DTLVERTEX shaded[4] = {{0, 3, 0.5f, 1, corner, 0, 0, 0},
                                       {w, 3, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                                       {0, h, 0.5f, 1, 0xFF0000FF, 0, 0, 0},
                                       {w, h, 0.5f, 1, 0xFFFFFF00, 0, 0, 0}};
        // Rows the scene leaves alone, changed before it.
        DDBLTFX fill{};
        fill.dwSize = sizeof fill;
        fill.dwFillColor = raw(corner & 0xFFFFFF);
        RECT top{0, 0, width, 3};
        ASSERT_EQ(back->Blt(&top, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
        D3DRECT below{0, 3, width, height};
        ASSERT_EQ(viewport->Clear2(1, &below, D3DCLEAR_TARGET, 0x102030, 1, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX,
                                        const_cast<D3DTLVERTEX*>(shaded), 4, 0),
                  D3D_OK);
        drawquad(*device.get(), 20);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        setrawpixel(back, 5, height - 2, raw(kWhite));
        const ComPtr<IDirectDrawSurface4> shown = present();
        EXPECT_EQ(differences(shown), corner == 0xFF2040u ? 0 : 1);
    }
}

// Another device's draws on the surface, still queued when the scene ends, are written at the
// present, after the scene's job made its picture: the picture shows them too.
TEST_P(ScenePresentTest, AnotherDevicesDrawsWrittenAtThePresentShow) {
    ASSERT_NO_FATAL_FAILURE(makeshown());
    ComPtr<IDirect3DDevice3> other;
    ComPtr<IDirect3DViewport3> otherViewport;
    ASSERT_NO_FATAL_FAILURE(adddevice(other, otherViewport));
    drawframe(0xFF0000, 10);
    present();
    ASSERT_EQ(other->BeginScene(), D3D_OK);
    drawquad(*other.get(), 200);
    drawframe(0, 20);
    const ComPtr<IDirectDrawSurface4> shown = present();
    ASSERT_EQ(other->EndScene(), D3D_OK);
    EXPECT_EQ(picturepixel(220, 50), kWhite);
    EXPECT_EQ(picturepixel(30, 50), kWhite);
    EXPECT_EQ(differences(shown), 0);
}

INSTANTIATE_TEST_SUITE_P(Showings, ScenePresentTest,
                         ::testing::Values(Showing{"Flip16", true, raster::Format::RGB565},
                                           Showing{"Window565", false, raster::Format::RGB565, 300,
                                                   200},
                                           Showing{"WindowXrgb", false, raster::Format::XRGB8888}),
                         showingname);

} // namespace
