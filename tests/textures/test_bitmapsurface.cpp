// loadbitmapsurface through the real layer: memory placement, a one-to-one copy in the display's
// format, 8-bit pictures, unreadable files.
#include "common/textures/bitmaploader.h"
#include "tests/textures/texturelayer.h"

namespace {

// Checks loadbitmapsurface by writing small pictures, loading them and inspecting the surface that
// comes back. startlayer has to run before a load, because it sets up the DirectDraw object that
// the loader is handed. The parameterised test varies the free video memory and looks at the
// memory flags, while the fixed ones compare pixels with the picture or, for a file that cannot be
// read, expect null and an unchanged video memory count.
struct PlacementCase {
    const char* what;
    DWORD videoFree;
    bool video;
    DWORD expectedMemory;
};
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.what;
}

class BitmapSurfacePlacement : public TextureLayer,
                               public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(BitmapSurfacePlacement, VideoMemoryFirstWhenAskedThenSystemMemory) {
    const PlacementCase& c = GetParam();
    startlayer(profilewith({formats::rgb565}, 0, c.videoFree));
    const std::string path =
        bitmapfile("back.bmp", rgbpicture(40, 30, [](int x, int y) { return uint32_t(x * y); }));
    ComPtr<IDirectDrawSurface4> surface = loadbitmapsurface(ddraw.get(), path, c.video);
    ASSERT_TRUE(surface) << c.what;
    const DDSURFACEDESC2 desc = describe(surface.get());
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY), c.expectedMemory)
        << c.what;
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN) << c.what;
    EXPECT_EQ(desc.dwWidth, 40u);
    EXPECT_EQ(desc.dwHeight, 30u);
    EXPECT_EQ(referencecount(surface.get()), 1u) << "the caller holds the only reference";
}

// The 40 x 30 picture has 1200 pixels, so 1000 free bytes are too few even at one byte a pixel and
// the load has to fall back to system memory.
INSTANTIATE_TEST_SUITE_P(
    Memory, BitmapSurfacePlacement,
    ::testing::Values(
        PlacementCase{"video asked, room enough", 16u << 20, true, DDSCAPS_VIDEOMEMORY},
        PlacementCase{"video asked, video memory full", 0, true, DDSCAPS_SYSTEMMEMORY},
        PlacementCase{"video asked, too little left", 1000, true, DDSCAPS_SYSTEMMEMORY},
        PlacementCase{"system asked", 16u << 20, false, DDSCAPS_SYSTEMMEMORY}));

class BitmapSurface : public TextureLayer {
  protected:
    DWORD videomemoryfree() {
        DDCAPS caps{};
        caps.dwSize = sizeof caps;
        EXPECT_EQ(ddraw->GetCaps(&caps, nullptr), DD_OK);
        return caps.dwVidMemFree;
    }
};

TEST_F(BitmapSurface, CopiesThePictureOneToOneInTheDisplaysFormat) {
    startlayer(profilewith({formats::rgb565}, 0));
    // The largest channel values are 8 * 28 = 224, 4 * 60 = 240 and (8 ^ 4) * 20 = 240, so no
    // channel spills into the next. Steps of 28 and 20 need more than five bits a channel, so the
    // exact comparison below relies on a display format that keeps them.
    const BmpPicture picture = rgbpicture(
        9, 5, [](int x, int y) { return uint32_t((x * 28) << 16 | (y * 60) << 8 | (x ^ y) * 20); });
    ComPtr<IDirectDrawSurface4> surface =
        loadbitmapsurface(ddraw.get(), bitmapfile("rgb.bmp", picture), true);
    ASSERT_TRUE(surface);
    DDSURFACEDESC2 display{};
    display.dwSize = sizeof display;
    ASSERT_EQ(ddraw->GetDisplayMode(&display), DD_OK);
    EXPECT_EQ(describe(surface.get()).ddpfPixelFormat.dwRGBBitCount,
              display.ddpfPixelFormat.dwRGBBitCount);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(colourat(surface.get(), x, y), picture.at(x, y)) << x << "," << y;
}

TEST_F(BitmapSurface, AnEightBitPictureIsCopiedThroughItsColourTable) {
    // The desktop has no palette, so the attachment is refused and passed over.
    startlayer(profilewith({formats::rgb565}, 0));
    const std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF};
    // The remainder keeps the index inside the three entries: (1, 1) gives (1 + 2) % 3 = 0, so
    // that pixel must read back as 0xFF0000.
    const BmpPicture picture =
        indexedpicture(6, 4, table, [](int x, int y) { return uint32_t(x + 2 * y) % 3; });
    ComPtr<IDirectDrawSurface4> surface =
        loadbitmapsurface(ddraw.get(), bitmapfile("indexed.bmp", picture), false);
    ASSERT_TRUE(surface);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(colourat(surface.get(), x, y), table[picture.at(x, y)]) << x << "," << y;
}

TEST_F(BitmapSurface, AnUnreadableFileGivesNull) {
    startlayer(profilewith({formats::rgb565}, 0));
    // Taken before the failing load, so a surface left behind in video memory would show as a
    // lower count afterwards.
    const DWORD freeBefore = videomemoryfree();
    EXPECT_FALSE(loadbitmapsurface(ddraw.get(), missingfile(), true));
    EXPECT_EQ(videomemoryfree(), freeBefore) << "no surface was made";
    EXPECT_FALSE(loadbitmapsurface(ddraw.get(), "", false));
    EXPECT_FALSE(loadbitmapsurface(nullptr, missingfile(), true));
}

} // namespace
