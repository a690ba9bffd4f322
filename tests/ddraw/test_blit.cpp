// Blt: colour fills, and copies that convert between formats, stretch and clip.
#include "platform/directdraw/pixelformats.h"
#include "tests/ddraw/fixture.h"

namespace {

using raster::Format;

// The colour is a raw pixel value in the destination's own format, not an ARGB colour. dwSize has
// to be set because Blt refuses a DDBLTFX of another size.
DDBLTFX fillfx(DWORD colour) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    return fx;
}

// Adds one shared palette to the DirectDraw fixture, so that P8 surfaces in a test agree on what
// an index means.
class BlitTest : public DirectDrawTest {
  protected:
    // A palette whose entry i is (i, 255 - i, 2i) and its object.
    void SetUp() override {
        DirectDrawTest::SetUp();
        PALETTEENTRY entries[256];
        for (int i = 0; i < 256; ++i)
            entries[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(2 * i), 0};
        ASSERT_EQ(dd4->CreatePalette(DDPCAPS_8BIT, entries, palette.put(), nullptr), DD_OK);
    }
    // The colour of palette entry i as opaque ARGB. Blue wraps at 256 just as the BYTE cast in
    // SetUp does: entry 200 is (200, 55, 144), since 400 & 0xFF is 144.
    static uint32_t paletteargb(int i) {
        return 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(2 * i & 0xFF);
    }
    ComPtr<IDirectDrawSurface4> surface(int w, int h, Format f) {
        ComPtr<IDirectDrawSurface4> s = plain(w, h, f);
        // A P8 surface gets its colours from the attached palette, which conversions to and from
        // other formats depend on.
        if (f == Format::P8) {
            EXPECT_EQ(s->SetPalette(palette.get()), DD_OK);
        }
        return s;
    }
    ComPtr<IDirectDrawPalette> palette;
};

TEST_F(BlitTest, ColourFillWritesTheRawValueIntoTheWholeSurfaceOrARect) {
    ComPtr<IDirectDrawSurface4> s = surface(7, 5, Format::RGB565);
    DDBLTFX fx = fillfx(0xF81F);
    ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(rawpixel(s, 0, 0), 0xF81Fu);
    EXPECT_EQ(rawpixel(s, 6, 4), 0xF81Fu);
    fx = fillfx(0x07E0);
    // Right and bottom are exclusive: this covers x 2 to 3 and y 1 to 2, so (4, 2) and (1, 1) must
    // keep the first fill.
    RECT r{2, 1, 4, 3};
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(rawpixel(s, 2, 1), 0x07E0u);
    EXPECT_EQ(rawpixel(s, 3, 2), 0x07E0u);
    EXPECT_EQ(rawpixel(s, 4, 2), 0xF81Fu);
    EXPECT_EQ(rawpixel(s, 1, 1), 0xF81Fu);
    // Reaches past the 7 x 5 surface and is clipped to x 5 to 6, y 3 to 4 rather than refused.
    RECT beyond{5, 3, 50, 50};
    ASSERT_EQ(s->Blt(&beyond, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(rawpixel(s, 6, 4), 0x07E0u);

    DDBLTFX badSize = fillfx(0);
    badSize.dwSize = 99;
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &badSize), DDERR_INVALIDPARAMS);
    // Without the fill flag this is a copy, and a copy needs a source.
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
    // Left 4 lies beyond right 2. Unlike a rectangle that is merely too large, this one is an
    // error and is not clipped.
    RECT inverted{4, 0, 2, 2};
    EXPECT_EQ(s->Blt(&inverted, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
}

// Each case: a source format and raw value, the destination format and the raw value expected.
TEST_F(BlitTest, CopiesConvertBetweenFormats) {
    // Widening repeats a channel's high bits in its low ones: in 0x8410 red is 16, giving 16 << 3
    // | 16 >> 2 = 0x84, and green is 32, giving 32 << 2 | 32 >> 4 = 0x82. Going to P8 picks the
    // nearest entry, so a blue of 11 still finds entry 6.
    struct Case {
        Format from;
        uint32_t raw;
        Format to;
        uint32_t expected;
    } cases[] = {
        {Format::RGB565, 0xF800, Format::XRGB8888, 0x00FF0000},
        {Format::RGB565, 0x001F, Format::XRGB8888, 0x000000FF},
        {Format::RGB565, 0x8410, Format::XRGB8888, 0x00848284},
        {Format::XRGB8888, 0x00FF8000, Format::RGB565, 0xFC00},
        {Format::XRGB8888, 0x0000FF00, Format::XRGB1555, 0x03E0},
        {Format::XRGB8888, 0x00123456, Format::RGB888, 0x123456},
        {Format::XRGB8888, 0x00102030, Format::ARGB8888, 0xFF102030},
        {Format::ARGB4444, 0x8F00, Format::XRGB8888, 0x00FF0000},
        {Format::P8, 7, Format::XRGB8888, 0x0007F80E},
        {Format::P8, 200, Format::RGB565, raster::packargb(Format::RGB565, paletteargb(200))},
        {Format::XRGB8888, 0x0006F90B, Format::P8, 6}, // entry 6 is (6, 249, 12)
        {Format::XRGB8888, paletteargb(100) & 0xFFFFFF, Format::P8, 100},
        {Format::P8, 42, Format::P8, 42},
        {Format::RGB565, 0x1234, Format::RGB565, 0x1234},
    };
    for (const Case& c : cases) {
        ComPtr<IDirectDrawSurface4> src = surface(3, 2, c.from), dst = surface(3, 2, c.to);
        // The last pixel of the 3 x 2 surface, so both the row and the column offset have to be
        // right in either format.
        setrawpixel(src, 2, 1, c.raw);
        ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(rawpixel(dst, 2, 1), c.expected)
            << int(c.from) << " -> " << int(c.to) << " raw " << std::hex << c.raw;
    }
}

TEST_F(BlitTest, StretchSamplesTheNearestSourcePixel) {
    ComPtr<IDirectDrawSurface4> src = surface(3, 2, Format::XRGB8888);
    // Rows hold 1 2 3 and 11 12 13, so each value names its pixel and none is zero.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            setrawpixel(src, x, y, uint32_t(10 * y + x + 1));
    ComPtr<IDirectDrawSurface4> twice = surface(6, 4, Format::XRGB8888);
    ASSERT_EQ(twice->Blt(nullptr, src.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Doubling repeats each source pixel in a 2 x 2 block: (5, 3) comes from (2, 1), which is 13.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(rawpixel(twice, x, y), uint32_t(10 * (y / 2) + x / 2 + 1)) << x << "," << y;

    // 3 x 2 onto 2 x 1: destination centres (0.5, 0.5) and (1.5, 0.5) fall on source pixels
    // (0, 1) and (2, 1).
    ComPtr<IDirectDrawSurface4> narrow = surface(2, 1, Format::XRGB8888);
    ASSERT_EQ(narrow->Blt(nullptr, src.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(rawpixel(narrow, 0, 0), 11u);
    EXPECT_EQ(rawpixel(narrow, 1, 0), 13u);

    // Down again by half: each destination pixel takes the source pixel under its centre.
    ComPtr<IDirectDrawSurface4> half = surface(3, 2, Format::RGB565);
    ASSERT_EQ(half->Blt(nullptr, twice.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(rawpixel(half, x, y),
                      raster::packargb(Format::RGB565, 0xFF000000u | (10 * y + x + 1)));
}

TEST_F(BlitTest, RectanglesPlaceTheCopyAndAreClippedToBothSurfaces) {
    ComPtr<IDirectDrawSurface4> src = surface(4, 4, Format::P8);
    // The value carries the row in its high hex digit and the column in its low one: 0x21 is
    // column 1 of row 2. No source pixel reaches the background value 255.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            setrawpixel(src, x, y, uint32_t(16 * y + x));
    ComPtr<IDirectDrawSurface4> dst = surface(5, 5, Format::P8);
    DDBLTFX fx = fillfx(255);
    dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);

    // Both rectangles are 2 x 2, so nothing is scaled: source (1, 1) = 17 lands on (3, 3) and (2,
    // 2) = 34 on (4, 4).
    RECT from{1, 1, 3, 3}, to{3, 3, 5, 5};
    ASSERT_EQ(dst->Blt(&to, src.get(), &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(rawpixel(dst, 3, 3), 17u);
    EXPECT_EQ(rawpixel(dst, 4, 4), 34u);
    EXPECT_EQ(rawpixel(dst, 2, 2), 255u);

    // A destination hanging over the left and top edges: only the part inside is written, at
    // the pixels the unclipped placement gives them.
    RECT over{-2, -1, 2, 3};
    ASSERT_EQ(dst->Blt(&over, src.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // The 4 x 4 placement starts at (-2, -1), so (0, 0) shows source (2, 1). Only columns 0 to 1
    // and rows 0 to 2 are covered, which leaves (2, 0) and (0, 3) at 255.
    EXPECT_EQ(rawpixel(dst, 0, 0), 16u + 2u);
    EXPECT_EQ(rawpixel(dst, 1, 1), 32u + 3u);
    EXPECT_EQ(rawpixel(dst, 2, 0), 255u);
    EXPECT_EQ(rawpixel(dst, 0, 3), 255u);

    // A source rectangle reaching past the source: those destination pixels stay.
    RECT past{2, 2, 6, 6}, whole{0, 0, 4, 4};
    // Wipes the earlier copies, so that a 255 below can only mean a pixel the next copy left
    // alone.
    dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    ASSERT_EQ(dst->Blt(&whole, src.get(), &past, DDBLT_WAIT, nullptr), DD_OK);
    // Source and destination are 2 pixels apart: (1, 1) reads source (3, 3) = 51, the last one
    // there is, while (2, 2) would read (4, 4), outside the 4 x 4 source.
    EXPECT_EQ(rawpixel(dst, 0, 0), 34u);
    EXPECT_EQ(rawpixel(dst, 1, 1), 51u);
    EXPECT_EQ(rawpixel(dst, 2, 2), 255u);

    EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

} // namespace
