// A headless host over a chosen machine profile, and the DirectDraw objects most checks start from.
#pragma once

#include "platform/directdraw/ddraw.h"
#include "platform/directdraw/surfaceview.h"
#include "platform/gdi/gdi.h"
#include "platform/host/host.h"
#include "tools/bmpgen/bmpwriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

// Starts the headless host; pictures are captured into a fresh folder when captureDir is given.
inline void startheadless(const host::Profile& profile, const std::string& captureDir = "",
                          int threads = 0) {
    host::Settings settings;
    settings.headless = true;
    settings.threads = threads;
    settings.captureDir = captureDir;
    if (!captureDir.empty()) {
        std::filesystem::remove_all(captureDir);
        std::filesystem::create_directories(captureDir);
    }
    host::startwith("test_ddraw", settings, profile, {});
}

// A description all zero but for its size, flags, caps and its pixel format's size.
inline DDSURFACEDESC2 surfacedesc(DWORD flags, DWORD caps) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    return desc;
}

// A flip chain: a primary surface with one back buffer (caps complex, flip, primary surface,
// 3D device).
inline DDSURFACEDESC2 flipchaindesc() {
    DDSURFACEDESC2 desc = surfacedesc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT, 0x6218);
    desc.dwBackBufferCount = 1;
    return desc;
}

// A memory device context holding a side x side bitmap of one colour, read from a file as
// programs load theirs (the bitmap null when it could not be); DeleteDC and DeleteObject end them.
std::pair<HDC, HBITMAP> solidbitmapdc(int side, Rgb8 colour);

class DirectDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startheadless(host::builtinprofile(), capturedir(), threads);
        ASSERT_EQ(DirectDrawCreate(nullptr, dd.put(), nullptr), DD_OK);
        ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw4, dd4.putvoid()), DD_OK);
    }
    void TearDown() override {
        dd4 = nullptr;
        dd = nullptr;
        host::finish();
        std::error_code ignored;
        std::filesystem::remove_all(capturedir(), ignored);
    }

    static std::string capturedir() {
        // One folder per process, made afresh for each test and removed after it: ctest runs
        // the tests side by side.
        return (std::filesystem::temp_directory_path() /
                ("demo3d_test_ddraw_" + std::to_string(getpid())))
            .string();
    }

    // An off-screen plain surface in system memory of the given format.
    ComPtr<IDirectDrawSurface4> plain(int width, int height, raster::Format format);

    // Full-screen exclusive at the given mode on a fresh window.
    void enterfullscreen(int width, int height, int bits) {
        window = host::createwindow(host::WindowSpec{"test", 0, 0, width, height, false, false});
        ASSERT_EQ(dd4->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
        ASSERT_EQ(dd4->SetDisplayMode(width, height, bits, 0, 0), DD_OK);
    }

    // Creates a flip chain (flipchaindesc) and takes its back buffer; call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void makeflipchain(ComPtr<IDirectDrawSurface4>& primary, ComPtr<IDirectDrawSurface4>& back) {
        DDSURFACEDESC2 desc = flipchaindesc();
        ASSERT_EQ(dd4->CreateSurface(&desc, primary.put(), nullptr), DD_OK);
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
        ASSERT_EQ(primary->GetAttachedSurface(&caps, back.put()), DD_OK);
    }

    int threads = 0; // the host's thread setting for 3D devices (0: not set)
    ComPtr<IDirectDraw> dd;
    ComPtr<IDirectDraw4> dd4;
    HWND window = nullptr;
};

inline ddraw::SurfaceView view(const ComPtr<IDirectDrawSurface4>& s) {
    ddraw::SurfaceView v;
    EXPECT_TRUE(ddraw::viewsurface(s.get(), v));
    return v;
}

// The raw pixel at (x, y) of a colour surface.
inline uint32_t rawpixel(const ComPtr<IDirectDrawSurface4>& s, int x, int y) {
    const ddraw::SurfaceView v = view(s);
    const int bytes = raster::bytesperpixel(v.pixels.format);
    return raster::detail::loadbytes(v.pixels.pixels + y * v.pixels.pitch + x * bytes, bytes);
}

inline void setrawpixel(const ComPtr<IDirectDrawSurface4>& s, int x, int y, uint32_t raw) {
    const ddraw::SurfaceView v = view(s);
    const int bytes = raster::bytesperpixel(v.pixels.format);
    raster::detail::storebytes(v.pixels.pixels + y * v.pixels.pitch + x * bytes, bytes, raw);
}
