/*
 * Describes a surface's size and pixel format to DirectDraw and creates it in system memory; a
 * failed creation is recorded as a test failure, but the pointer is still returned.
 */
#include "tests/ddraw/fixture.h"

#include "platform/directdraw/pixelformats.h"

ComPtr<IDirectDrawSurface4> DirectDrawTest::plain(int width, int height, raster::Format format) {
    DDSURFACEDESC2 desc = surfacedesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                                      DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = ddraw::describeformat(format);
    ComPtr<IDirectDrawSurface4> s;
    EXPECT_EQ(dd4->CreateSurface(&desc, s.put(), nullptr), DD_OK);
    return s;
}
