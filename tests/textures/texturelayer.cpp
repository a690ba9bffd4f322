/*
 * Builds a headless DirectDraw and Direct3D stack for texture tests and reads surfaces back for
 * checking. A test derives a machine profile, passes it to startlayer, and loads bitmaps written
 * to a scratch folder that lives from SetUp to TearDown. The free functions then inspect the
 * resulting surfaces: the pixel readers share one path, from a view of the surface's memory
 * through rawat to a raw value or a colour.
 */
#include "tests/textures/texturelayer.h"

#include "platform/directdraw/surfaceview.h"
#include "platform/host/host.h"
#include "platform/raster/raster.h"

#include <cstdlib>
#include <filesystem>

host::Profile profilewith(std::vector<host::PixelFormatInfo> textureFormats, DWORD textureCaps,
                          DWORD videoFree) {
    host::Profile profile = host::builtinprofile();
    profile.textureFormats = std::move(textureFormats);
    for (host::DeviceInfo& d : profile.devices)
        d.textureCaps = textureCaps;
    profile.videoMemoryFree = videoFree;
    return profile;
}

void TextureLayer::SetUp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "test_textures_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
    // folder's real name is known only after it returns.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a scratch folder";
    folder = pattern;
}

void TextureLayer::TearDown() {
    // The device goes before its render target, and both before the DirectDraw object, all while
    // the host is still running.
    device = nullptr;
    renderTarget = nullptr;
    ddraw = nullptr;
    host::finish();
    // With an error code passed in, remove_all reports failure there instead of throwing out of
    // the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A failed ASSERT returns from this function only; the calling test carries on with whatever
// members were set so far.
void TextureLayer::startlayer(const host::Profile& profile, size_t deviceIndex) {
    host::Settings settings;
    settings.headless = true;
    host::startwith("test_textures", settings, profile, {});

    ComPtr<IDirectDraw> dd;
    ASSERT_EQ(DirectDrawCreate(nullptr, dd.put(), nullptr), DD_OK);
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw4, ddraw.putvoid()), DD_OK);
    ASSERT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = desc.dwHeight = 16;
    ASSERT_EQ(ddraw->CreateSurface(&desc, renderTarget.put(), nullptr), DD_OK);

    ComPtr<IDirect3D3> d3d;
    ASSERT_EQ(ddraw->QueryInterface(IID_IDirect3D3, d3d.putvoid()), DD_OK);
    ASSERT_LT(deviceIndex, profile.devices.size());
    ASSERT_EQ(d3d->CreateDevice(profile.devices[deviceIndex].guid, renderTarget.get(), device.put(),
                                nullptr),
              D3D_OK);
}

std::string TextureLayer::bitmapfile(const std::string& name, const BmpPicture& picture) {
    const std::string path = folder + "/" + name;
    writebmp(path, picture);
    return path;
}

DDSURFACEDESC2 describe(IDirectDrawSurface4* surface) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    return desc;
}

namespace {

ddraw::SurfaceView viewof(IDirectDrawSurface4* surface) {
    ddraw::SurfaceView view;
    EXPECT_TRUE(ddraw::viewsurface(surface, view));
    return view;
}

// Assembles the pixel's bytes in little-endian order, starting at the highest. In a 16-bit format
// with pitch 32, pixel (3, 2) starts at byte 2 * 32 + 3 * 2 = 70, and bytes 00 F8 there give
// 0xF800.
uint32_t rawat(const raster::PixelBuffer& pixels, int x, int y) {
    const uint8_t* p =
        pixels.pixels + size_t(y) * pixels.pitch + size_t(x) * raster::bytesperpixel(pixels.format);
    uint32_t raw = 0;
    for (int i = raster::bytesperpixel(pixels.format) - 1; i >= 0; --i)
        raw = raw << 8 | p[i];
    return raw;
}

} // namespace

uint32_t colourat(IDirectDrawSurface4* surface, int x, int y) {
    const ddraw::SurfaceView view = viewof(surface);
    return raster::unpackargb(view.pixels.format, rawat(view.pixels, x, y), view.palette) &
           0xFFFFFF;
}

uint8_t indexat(IDirectDrawSurface4* surface, int x, int y) {
    const ddraw::SurfaceView view = viewof(surface);
    EXPECT_EQ(view.pixels.format, raster::Format::P8);
    return uint8_t(rawat(view.pixels, x, y));
}

std::vector<PALETTEENTRY> paletteof(IDirectDrawSurface4* surface) {
    // The entries start zeroed, so a surface without a palette fails the test but still yields 256
    // entries that can be indexed.
    std::vector<PALETTEENTRY> entries(256);
    ComPtr<IDirectDrawPalette> palette;
    EXPECT_EQ(surface->GetPalette(palette.put()), DD_OK);
    if (palette) {
        EXPECT_EQ(palette->GetEntries(0, 0, 256, entries.data()), DD_OK);
    }
    return entries;
}

// Release returns the count left after it, so the pair leaves the object unchanged: with two
// references it goes to 3 and back, returning 2.
ULONG referencecount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}
