// The real platform layer set up for loading textures: a headless host over a machine profile,
// a DirectDraw object at the normal cooperative level, a small render target and a 3D device on
// it, and a scratch folder for the bitmaps a test writes.
#pragma once

#include "platform/direct3d/d3d.h"
#include "platform/directdraw/ddraw.h"
#include "platform/readers/profile.h"
#include "platform/win32/unknown.h"
#include "tests/textures/bmpwriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Texture formats as a profile lists them.
namespace formats {
inline const host::PixelFormatInfo pal8{0x60, 0, 8, 0, 0, 0, 0};
inline const host::PixelFormatInfo pal4{0x48, 0, 4, 0, 0, 0, 0}; // DDPF_PALETTEINDEXED4 | RGB
inline const host::PixelFormatInfo rgb565{0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
inline const host::PixelFormatInfo argb1555{0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
inline const host::PixelFormatInfo argb4444{0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000};
inline const host::PixelFormatInfo xrgb8888{0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
inline const host::PixelFormatInfo argb8888{0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
} // namespace formats

// The built-in machine with its texture formats replaced, every device's texture caps set to
// textureCaps, and videoFree bytes of free video memory.
host::Profile profilewith(std::vector<host::PixelFormatInfo> textureFormats, DWORD textureCaps,
                          DWORD videoFree = 16u << 20);

class TextureLayer : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the headless host on profile and builds the objects on its device deviceIndex.
    void startlayer(const host::Profile& profile, size_t deviceIndex = 0);
    // Writes picture as name in the scratch folder and returns its full path.
    std::string bitmapfile(const std::string& name, const BmpPicture& picture);
    // A path in the scratch folder where no file is.
    std::string missingfile() const { return folder + "/missing.bmp"; }

    ComPtr<IDirectDraw4> ddraw;
    ComPtr<IDirectDrawSurface4> renderTarget;
    ComPtr<IDirect3DDevice3> device;
    std::string folder;
};

// The surface's description as GetSurfaceDesc reports it.
DDSURFACEDESC2 describe(IDirectDrawSurface4* surface);
// The colour of a surface pixel as 0x00RRGGBB, read through the layer's view of its memory.
uint32_t colourat(IDirectDrawSurface4* surface, int x, int y);
// The raw value of a pixel of an 8-bit surface.
uint8_t indexat(IDirectDrawSurface4* surface, int x, int y);
// The 256 entries of the palette attached to the surface; fails the test without one.
std::vector<PALETTEENTRY> paletteof(IDirectDrawSurface4* surface);
// How many references the object holds right now.
ULONG referencecount(IUnknown* object);
