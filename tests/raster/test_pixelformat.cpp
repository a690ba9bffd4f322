/*
 * Checks the conversions between 32-bit ARGB and each pixel format's raw value, the choice of a
 * format from bit masks, and the clipped fills of colour and depth buffers. Conversions are tested
 * both as round trips and against literal raw values, since a round trip alone would miss a
 * packing error that unpacking undoes. The fill tests then read the canvas memory back, which ties
 * those values to their byte order and stride.
 */
#include "canvas.h"
#include "platform/raster/pixelformat.h"
#include "platform/raster/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using raster::Format;

namespace {

// P8 is left out because it packs and unpacks through a palette, and the round trip passes none.
constexpr Format kDirectFormats[] = {Format::RGB565,   Format::XRGB1555, Format::ARGB1555,
                                     Format::ARGB4444, Format::RGB888,   Format::XRGB8888,
                                     Format::ARGB8888};

// Each channel is 0 or 255, which every channel width holds exactly, so the round trip can demand
// equality. Alpha is 255 because formats that store none read back as opaque.
constexpr uint32_t kPrimaries[] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                   0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

TEST(PixelFormat, PrimariesRoundTripInEveryFormat) {
    for (Format f : kDirectFormats)
        for (uint32_t c : kPrimaries)
            EXPECT_EQ(raster::unpackargb(f, raster::packargb(f, c), nullptr), c)
                << "format " << int(f) << " colour " << std::hex << c;
}

TEST(PixelFormat, AlphaSurvivesOnlyWhereStored) {
    const uint32_t clear = 0x00FF0000;
    EXPECT_EQ(
        raster::unpackargb(Format::ARGB8888, raster::packargb(Format::ARGB8888, clear), nullptr),
        clear);
    EXPECT_EQ(
        raster::unpackargb(Format::ARGB4444, raster::packargb(Format::ARGB4444, clear), nullptr),
        clear);
    EXPECT_EQ(
        raster::unpackargb(Format::ARGB1555, raster::packargb(Format::ARGB1555, clear), nullptr),
        clear);
    EXPECT_EQ(
        raster::unpackargb(Format::XRGB8888, raster::packargb(Format::XRGB8888, clear), nullptr),
        0xFFFF0000u);
}

// A value is scaled to the channel's maximum and rounded: alpha 0x80 in four bits is 128 * 15 /
// 255 = 7.53, stored as 8.
TEST(PixelFormat, RawLayouts) {
    struct Case {
        Format format;
        uint32_t argb, raw;
    } cases[] = {
        {Format::RGB565, 0xFFFF0000, 0xF800},
        {Format::RGB565, 0xFF00FF00, 0x07E0},
        {Format::XRGB1555, 0xFF0000FF, 0x001F},
        {Format::ARGB1555, 0xFFFF0000, 0xFC00},
        {Format::ARGB4444, 0x80112233, 0x8123},
        {Format::RGB888, 0xFF123456, 0x123456},
        {Format::XRGB8888, 0x80123456, 0x123456},
        {Format::ARGB8888, 0x80123456, 0x80123456},
        // Rounded to nearest, not truncated: 0x0F is 1.82 of 31 steps.
        {Format::RGB565, 0xFF0F0000, 0x1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raster::packargb(c.format, c.argb), c.raw) << "format " << int(c.format);
    // The fields of 0x8410 are 16, 32 and 16. Widened to eight bits, 16 of 31 gives 132 (0x84) and
    // 32 of 63 gives 130 (0x82), so equal-looking greys differ slightly in green.
    EXPECT_EQ(raster::unpackargb(Format::RGB565, 0x8410, nullptr), 0xFF848284u);
}

TEST(PixelFormat, RGB888IsStoredBlueGreenRed) {
    rastertest::Canvas canvas(2, 1, Format::RGB888);
    raster::fillrect(canvas.buffer(), 0, 0, 2, 1, raster::packargb(Format::RGB888, 0xFF112233));
    EXPECT_EQ(canvas.pixels[0], 0x33);
    EXPECT_EQ(canvas.pixels[1], 0x22);
    EXPECT_EQ(canvas.pixels[2], 0x11);
    // The second pixel starts at byte 3, which shows that pixels are packed without a padding
    // byte.
    EXPECT_EQ(canvas.pixels[3], 0x33);
}

// The flags count as much as the masks: an alpha mask is ignored unless the flags announce it, and
// a layout that matches no format exactly gives Unknown instead of the closest one.
TEST(PixelFormat, FromMasks) {
    struct Case {
        uint32_t flags, bits, r, g, b, a;
        Format expected;
    } cases[] = {
        {0x20, 8, 0, 0, 0, 0, Format::P8},
        {0x40, 16, 0xF800, 0x07E0, 0x001F, 0, Format::RGB565},
        {0x40, 16, 0x7C00, 0x03E0, 0x001F, 0, Format::XRGB1555},
        {0x40, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, Format::XRGB1555}, // alpha flag missing
        {0x41, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, Format::ARGB1555},
        {0x41, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, Format::ARGB4444},
        {0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, Format::RGB888},
        {0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, Format::XRGB8888},
        {0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, Format::ARGB8888},
        {0x40, 32, 0xFF, 0xFF00, 0xFF0000, 0, Format::Unknown}, // BGR order
        {0x40, 8, 0xE0, 0x1C, 0x03, 0, Format::Unknown},
        {0x20, 16, 0, 0, 0, 0, Format::Unknown},
        {0, 32, 0xFF0000, 0xFF00, 0xFF, 0, Format::Unknown}, // not RGB
    };
    for (const Case& c : cases)
        EXPECT_EQ(raster::formatfrommasks(c.flags, c.bits, c.r, c.g, c.b, c.a), c.expected)
            << "flags " << c.flags << " bits " << c.bits << " r " << std::hex << c.r;
    EXPECT_EQ(raster::bytesperpixel(Format::P8), 1);
    EXPECT_EQ(raster::bytesperpixel(Format::ARGB4444), 2);
    EXPECT_EQ(raster::bytesperpixel(Format::RGB888), 3);
    EXPECT_EQ(raster::bytesperpixel(Format::XRGB8888), 4);
    // Unknown has no size, so a caller that multiplies by this gets zero bytes.
    EXPECT_EQ(raster::bytesperpixel(Format::Unknown), 0);
}

TEST(PixelFormat, PaletteIndexNearestInRGB) {
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | uint32_t(i) << 16; // reds
    // Green replaces one of the reds, so 0x00F000 is 15 steps from entry 200 but 240 or more from
    // the others.
    palette[200] = 0xFF00FF00;
    EXPECT_EQ(raster::packargb(Format::P8, 0xFF00F000, palette), 200u);
    EXPECT_EQ(raster::packargb(Format::P8, 0x00410000, palette), 0x41u); // alpha ignored
    EXPECT_EQ(raster::unpackargb(Format::P8, 200, palette), 0xFF00FF00u);
}

// The last two coordinates are exclusive edges, not sizes: the depth fill from -2 to 3 reaches
// rows 0 to 2. Parts outside the 8x6 buffer are dropped.
TEST(Fill, RectAndDepthAreClippedToTheBuffer) {
    rastertest::Canvas canvas(8, 6, Format::RGB565, 24);
    raster::fillrect(canvas.buffer(), -3, 4, 100, 100, 0xF800);
    raster::filldepth(canvas.depthBuffer, 6, -2, 20, 3, 1.0f);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(canvas.raw(x, y), y >= 4 ? 0xF800u : 0u) << x << "," << y;
            uint32_t stored;
            // A 24-bit depth value takes four bytes, with the top byte left zero.
            std::memcpy(&stored, canvas.depth.data() + (y * 8 + x) * 4, 4);
            EXPECT_EQ(stored, (x >= 6 && y < 3) ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

// Depth is scaled by the largest value of the width and rounded: 0.5 * 65535 = 32767.5 becomes
// 32768, and 0.25 * 16777215 = 4194303.75 becomes 4194304. Input outside 0 to 1 is limited to the
// ends, and a NaN gives 0.
TEST(Fill, DepthValueRoundsAtEachWidth) {
    EXPECT_EQ(raster::depthvalue(0.5f, 16), 32768u);
    EXPECT_EQ(raster::depthvalue(1.0f, 16), 65535u);
    // The largest 32-bit value has no exact float; the nearest is 2^32, which would overflow, so
    // the scaling can't be done in float alone.
    EXPECT_EQ(raster::depthvalue(1.0f, 32), 0xFFFFFFFFu);
    EXPECT_EQ(raster::depthvalue(0.25f, 24), 4194304u);
    EXPECT_EQ(raster::depthvalue(2.0f, 24), 0xFFFFFFu);
    EXPECT_EQ(raster::depthvalue(-1.0f, 16), 0u);
    EXPECT_EQ(raster::depthvalue(std::nanf(""), 16), 0u);
}

} // namespace
