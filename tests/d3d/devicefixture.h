// A headless host on the built-in profile, DirectDraw, Direct3D, and a 64 x 48 XRGB8888 render
// target with (optionally) a 16-bit z-buffer attached.
#pragma once

#include "platform/direct3d/d3d.h"
#include "platform/directdraw/surfaceview.h"
#include "platform/host/host.h"
#include "platform/win32/hresults.h"

#include <gtest/gtest.h>

// The masks say which bits of a pixel hold each channel; xrgb8888 below leaves the top eight bits
// of its 32 unassigned.
inline DDPIXELFORMAT rgbformat(DWORD bits, DWORD r, DWORD g, DWORD b) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r, f.dwGBitMask = g, f.dwBBitMask = b;
    return f;
}
inline DDPIXELFORMAT xrgb8888() {
    return rgbformat(32, 0xFF0000, 0xFF00, 0xFF);
}

// SetUp starts the host and obtains the interfaces; a test then calls makedevice before it draws
// or reads pixels, because target, device and viewport are null until then.
class DeviceTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 64, kHeight = 48;
    // Read in SetUp, so a derived fixture has to set it earlier, for example in its constructor.
    int threads = 0; // the host's thread setting (0: not set)

    void SetUp() override {
        host::Settings settings;
        settings.headless = true;
        settings.threads = threads;
        // The host comes up before the first DirectDraw call, and each interface below is queried
        // from the one before it.
        host::startwith("test_d3d", settings, host::builtinprofile(), {});
        ASSERT_EQ(DirectDrawCreate(nullptr, dd.put(), nullptr), DD_OK);
        ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw4, dd4.putvoid()), DD_OK);
        ASSERT_EQ(dd4->QueryInterface(IID_IDirect3D3, d3d.putvoid()), DD_OK);
    }
    void TearDown() override {
        // Releases in reverse order of creation, and before host::finish. Left to the member
        // destructors, the releases would happen only after the host had been shut down.
        viewport = nullptr;
        device = nullptr;
        zbuffer = nullptr;
        target = nullptr;
        d3d = nullptr;
        dd4 = nullptr;
        dd = nullptr;
        host::finish();
    }

    const GUID& deviceguid(int k) const { return host::profile().devices[size_t(k)].guid; }

    ComPtr<IDirectDrawSurface4> surface(DWORD caps, int w, int h, const DDPIXELFORMAT& format) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        // The flags declare which fields of the description are filled in; a field set below
        // without its flag would not count.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = caps;
        desc.dwWidth = DWORD(w);
        desc.dwHeight = DWORD(h);
        desc.ddpfPixelFormat = format;
        ComPtr<IDirectDrawSurface4> s;
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_EQ(dd4->CreateSurface(&desc, s.put(), nullptr), DD_OK);
        return s;
    }

    // The width x height render target, its z-buffer when asked, a device on it (device k of
    // the profile) and a current viewport covering it.
    void makedevice(bool withZBuffer, int k = 0, int width = kWidth, int height = kHeight) {
        target = surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY, width,
                         height, xrgb8888());
        if (withZBuffer) {
            DDPIXELFORMAT z{};
            z.dwSize = sizeof z;
            z.dwFlags = DDPF_ZBUFFER;
            z.dwZBufferBitDepth = 16;
            z.dwZBitMask = 0xFFFF;
            zbuffer = surface(DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, width, height, z);
            // The z-buffer is attached before CreateDevice, since a Direct3D device takes up the
            // depth surface its target has at creation.
            ASSERT_EQ(target->AddAttachedSurface(zbuffer.get()), DD_OK);
        }
        ASSERT_EQ(d3d->CreateDevice(deviceguid(k), target.get(), device.put(), nullptr), D3D_OK);
        ASSERT_EQ(d3d->CreateViewport(viewport.put(), nullptr), D3D_OK);
        // The viewport must belong to the device before its values can be set and before it can
        // become the current one.
        ASSERT_EQ(device->AddViewport(viewport.get()), D3D_OK);
        D3DVIEWPORT2 vp = fullviewport(width, height);
        ASSERT_EQ(viewport->SetViewport2(&vp), D3D_OK);
        ASSERT_EQ(device->SetCurrentViewport(viewport.get()), D3D_OK);
    }

    // The viewport over all of a width x height target, clip volume -1..1 by 1..-1, z 0 to 1.
    static D3DVIEWPORT2 fullviewport(int width = kWidth, int height = kHeight) {
        return {sizeof(D3DVIEWPORT2), 0, 0, DWORD(width), DWORD(height), -1, 1, 2, 2, 0, 1};
    }

    // The target's pixel (x, y) as 0x00RRGGBB.
    uint32_t pixel(int x, int y) const {
        ddraw::SurfaceView v;
        EXPECT_TRUE(ddraw::viewsurface(target.get(), v));
        uint32_t p;
        // The pitch is in bytes and may exceed width * 4, so rows are stepped by it. Copying with
        // memcpy avoids reading a byte buffer through a pointer of another type.
        std::memcpy(&p, v.pixels.pixels + y * v.pixels.pitch + x * 4, 4);
        return p & 0xFFFFFF;
    }
    // Needs a device made with withZBuffer, as zbuffer is null otherwise.
    uint16_t depth(int x, int y) const {
        ddraw::SurfaceView v;
        EXPECT_TRUE(ddraw::viewsurface(zbuffer.get(), v));
        uint16_t d;
        std::memcpy(&d, v.depth.data + y * v.depth.pitch + x * 2, 2);
        return d;
    }
    // Scans the default 64 x 48 area whatever size makedevice was given, so the target must be at
    // least that large. The colour is compared with a masked pixel, so its top byte has to be
    // zero.
    int countpixels(uint32_t xrgb) const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += pixel(x, y) == xrgb;
        return n;
    }

    ComPtr<IDirectDraw> dd;
    ComPtr<IDirectDraw4> dd4;
    ComPtr<IDirect3D3> d3d;
    ComPtr<IDirectDrawSurface4> target, zbuffer;
    ComPtr<IDirect3DDevice3> device;
    ComPtr<IDirect3DViewport3> viewport;
};
