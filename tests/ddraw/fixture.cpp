/*
 * Builds drawing sources for the tests: an off-screen surface in a chosen pixel format, and a
 * memory DC holding a one-colour bitmap loaded through a temporary BMP file.
 */
#include "tests/ddraw/fixture.h"

#include "platform/directdraw/pixelformats.h"

#include <fstream>

ComPtr<IDirectDrawSurface4> DirectDrawTest::plain(int width, int height, raster::Format format) {
    // The DDSD flags name the fields that count, so width, height and pixel format must all be
    // filled in below.
    DDSURFACEDESC2 desc = surfacedesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                                      DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = ddraw::describeformat(format);
    ComPtr<IDirectDrawSurface4> s;
    EXPECT_EQ(dd4->CreateSurface(&desc, s.put(), nullptr), DD_OK);
    return s;
}

std::pair<HDC, HBITMAP> solidbitmapdc(int side, Rgb8 colour) {
    RgbImage image;
    image.width = image.height = side;
    image.pixels.assign(size_t(side) * size_t(side), colour);
    // The process id keeps test processes running at once from overwriting each other's file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("demo3d-solid-" + std::to_string(getpid()) + ".bmp"))
                                 .string();
    const std::vector<uint8_t> bytes = encodergb(image, 24);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                     LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    std::filesystem::remove(path);
    HDC memory = CreateCompatibleDC(nullptr);
    if (bitmap) SelectObject(memory, bitmap);
    // If loading failed, bitmap is null and the DC keeps its default bitmap. Releasing both
    // handles is left to the caller.
    return {memory, bitmap};
}
