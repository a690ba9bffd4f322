// Both texture loaders through the real DirectDraw, Direct3D and GDI layer on the headless host.
#include "common/textures/bitmaploader.h"
#include "platform/win32/errors.h"
#include "tests/textures/texturelayer.h"

#include <fstream>
#include <ostream>

namespace {

// Runs loadtexture in both versions from a file on disk to a finished texture and inspects what
// comes out. A test starts the layer with a list of texture formats and capability bits, writes a
// file, loads it and reads back the surface's format, size, palette or pixels. The surface
// variable is both input and output: success replaces it, while a return of -1 leaves it as it
// was. DirectX failures arrive as a RuntimeError that carries the HRESULT, not as a return value.
constexpr uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;

BmpPicture plainrgb(int width, int height) {
    return rgbpicture(width, height, [](int x, int y) { return (x + y) % 2 ? red : blue; });
}
// The indices run through 0, 1 and 2 to match the three table entries; a larger one would point
// past the table.
BmpPicture plainindexed(int width, int height) {
    return indexedpicture(width, height, {red, green, blue},
                          [](int x, int y) { return uint32_t(x + y) % 3; });
}

const char* versionname(LoaderVersion v) {
    return v == LoaderVersion::A ? "A" : "B";
}

// ---- which format each version takes ----

enum class Outcome { Format, NoFormat, Fails };

// One device list, bitmap depth and version with the outcome they should give. The cases that end
// in NoFormat or Fails leave expected at its default, and the test does not read it for them.
struct FormatCase {
    const char* what;
    std::vector<host::PixelFormatInfo> offered;
    int bitsPerPixel; // of the bitmap: 8 or 24
    LoaderVersion version;
    Outcome outcome;
    host::PixelFormatInfo expected{}; // Outcome::Format
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.what << ", " << c.bitsPerPixel << "-bit bitmap, version " << versionname(c.version);
}

class FormatChoice : public TextureLayer, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatChoice, TakesTheFormatItsSearchFinds) {
    using namespace formats;
    const FormatCase& c = GetParam();
    startlayer(profilewith(c.offered, 0));
    const std::string path =
        bitmapfile("picture.bmp", c.bitsPerPixel == 8 ? plainindexed(32, 32) : plainrgb(32, 32));

    // A surface already in the variable shows whether the loader left it as it was.
    ComPtr<IDirectDrawSurface4> surface = renderTarget;
    switch (c.outcome) {
    case Outcome::Format: {
        ASSERT_EQ(loadtexture(c.version, path, ddraw.get(), device.get(), surface, 0), 0);
        ASSERT_TRUE(surface);
        ASSERT_NE(surface.get(), renderTarget.get());
        DDPIXELFORMAT f{};
        ASSERT_EQ(surface->GetPixelFormat(&f), DD_OK);
        EXPECT_EQ(f.dwRGBBitCount, c.expected.bits);
        EXPECT_EQ(f.dwRBitMask, c.expected.r);
        EXPECT_EQ(f.dwGBitMask, c.expected.g);
        EXPECT_EQ(f.dwBBitMask, c.expected.b);
        EXPECT_EQ(f.dwRGBAlphaBitMask, c.expected.a);
        // Only the palette bit is compared, so other flags may differ from the profile's record.
        // It is needed because the colour masks do not say whether a format is palettised.
        EXPECT_EQ(f.dwFlags & DDPF_PALETTEINDEXED8, c.expected.flags & DDPF_PALETTEINDEXED8);
        break;
    }
    case Outcome::NoFormat:
        // Finding no format is an ordinary result, not an exception: version B returns -1 when a
        // 24-bit bitmap meets a device with 32-bit formats only, and the variable still holds the
        // render target.
        EXPECT_EQ(loadtexture(c.version, path, ddraw.get(), device.get(), surface, 0), -1);
        EXPECT_EQ(surface.get(), renderTarget.get());
        break;
    case Outcome::Fails:
        // Version A does not return -1 when its search finds nothing but goes on until the staging
        // surface is refused, so the failure has to arrive as an exception. A normal return,
        // whatever its value, fails the test.
        try {
            loadtexture(c.version, path, ddraw.get(), device.get(), surface, 0);
            ADD_FAILURE() << "the staging surface in an empty format was accepted";
        } catch (const RuntimeError& e) {
            EXPECT_TRUE(FAILED(e.code())) << e.what();
        }
        break;
    }
}

using namespace formats;
// With 32-bit and 16-bit formats on offer, version A takes the first 32-bit one and version B the
// first 16-bit one. With 16-bit formats only, A settles for argb1555, whereas B finds nothing on a
// device with 32-bit formats only. An 8-bit bitmap makes both look for a palettised format, even
// when it stands last in the list.
INSTANTIATE_TEST_SUITE_P(
    DeviceLists, FormatChoice,
    ::testing::Values(
        FormatCase{"32 then 16 offered",
                   {xrgb8888, argb8888, rgb565, argb1555},
                   24,
                   LoaderVersion::A,
                   Outcome::Format,
                   xrgb8888},
        FormatCase{"32 then 16 offered",
                   {xrgb8888, argb8888, rgb565, argb1555},
                   24,
                   LoaderVersion::B,
                   Outcome::Format,
                   rgb565},
        FormatCase{"16 only, alpha first",
                   {argb1555, rgb565},
                   24,
                   LoaderVersion::A,
                   Outcome::Format,
                   argb1555},
        FormatCase{"16 only, alpha first",
                   {argb1555, rgb565},
                   24,
                   LoaderVersion::B,
                   Outcome::Format,
                   argb1555},
        FormatCase{"32 only", {xrgb8888}, 24, LoaderVersion::A, Outcome::Format, xrgb8888},
        FormatCase{"32 only", {xrgb8888}, 24, LoaderVersion::B, Outcome::NoFormat},
        FormatCase{"palettised only, 24-bit bitmap", {pal8}, 24, LoaderVersion::A, Outcome::Fails},
        FormatCase{
            "palettised only, 24-bit bitmap", {pal8}, 24, LoaderVersion::B, Outcome::NoFormat},
        FormatCase{"8-bit bitmap, palettised offered last",
                   {rgb565, xrgb8888, pal8},
                   8,
                   LoaderVersion::A,
                   Outcome::Format,
                   pal8},
        FormatCase{"8-bit bitmap, palettised offered last",
                   {rgb565, xrgb8888, pal8},
                   8,
                   LoaderVersion::B,
                   Outcome::Format,
                   pal8},
        FormatCase{"8-bit bitmap, no palettised format",
                   {rgb565, xrgb8888},
                   8,
                   LoaderVersion::A,
                   Outcome::Fails},
        FormatCase{"8-bit bitmap, no palettised format",
                   {rgb565, xrgb8888},
                   8,
                   LoaderVersion::B,
                   Outcome::NoFormat}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        // gtest wants unique names made of letters, digits and underscores, so the description in
        // the case cannot serve. Index 0 with version A becomes Case0A.
        return "Case" + std::to_string(info.index) + versionname(info.param.version);
    });

// ---- texture size ----

struct SizeCase {
    LoaderVersion version;
    size_t device; // 0: software device, 1: hardware-class device (caps in the hardware record)
    DWORD textureCaps;
    int width, height;
    DWORD expectedWidth, expectedHeight;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << "version " << versionname(c.version) << ", device " << c.device << ", caps 0x"
        << std::hex << c.textureCaps << std::dec << ", " << c.width << " x " << c.height;
}

class TextureSize : public TextureLayer, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TextureSize, FollowsTheVersionsSizeRule) {
    const SizeCase& c = GetParam();
    startlayer(profilewith({formats::rgb565}, c.textureCaps), c.device);
    const std::string path = bitmapfile("picture.bmp", plainrgb(c.width, c.height));
    ComPtr<IDirectDrawSurface4> surface;
    ASSERT_EQ(loadtexture(c.version, path, ddraw.get(), device.get(), surface, 0), 0);
    ASSERT_TRUE(surface);
    const DDSURFACEDESC2 desc = describe(surface.get());
    EXPECT_EQ(desc.dwWidth, c.expectedWidth);
    EXPECT_EQ(desc.dwHeight, c.expectedHeight);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE);
    // dwCaps2 is compared whole, so the manage bit has to be set and no other bit with it.
    EXPECT_EQ(desc.ddsCaps.dwCaps2, DDSCAPS2_TEXTUREMANAGE);
}

constexpr DWORD pow2 = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2;
constexpr DWORD anySize = D3DPTEXTURECAPS_PERSPECTIVE;
// Version A on a device with the power-of-two bit only rounds odd sides down to even ones: 255
// gives 254, while 128 and 256 stay. Without the bit it keeps 255. Version B goes to the nearest
// power of two from 8 to 256 with or without the bit: 300 x 5 gives 256 x 8, 12 gives 16 and 11
// gives 8.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextureSize,
    ::testing::Values(SizeCase{LoaderVersion::A, 0, pow2, 255, 255, 254, 254},
                      SizeCase{LoaderVersion::A, 1, pow2, 255, 255, 254, 254},
                      SizeCase{LoaderVersion::A, 0, pow2, 255, 128, 254, 128},
                      SizeCase{LoaderVersion::A, 0, anySize, 255, 255, 255, 255},
                      SizeCase{LoaderVersion::A, 1, anySize, 255, 255, 255, 255},
                      SizeCase{LoaderVersion::B, 0, anySize, 300, 5, 256, 8},
                      SizeCase{LoaderVersion::B, 0, pow2, 300, 5, 256, 8},
                      SizeCase{LoaderVersion::B, 0, anySize, 12, 12, 16, 16},
                      SizeCase{LoaderVersion::B, 0, anySize, 11, 11, 8, 8},
                      SizeCase{LoaderVersion::B, 1, anySize, 256, 256, 256, 256},
                      SizeCase{LoaderVersion::A, 1, pow2, 256, 256, 256, 256}));

// ---- what ends up in the texture ----

class TextureContent : public TextureLayer {};

TEST_F(TextureContent, VersionBStretchesThePictureOverTheTexture) {
    startlayer(profilewith({formats::rgb565}, anySize));
    // Left half red, right half blue, the top row white.
    const std::string path = bitmapfile("wide.bmp", rgbpicture(300, 5, [](int x, int y) {
                                            return y == 0 ? white : x < 150 ? red : blue;
                                        }));
    ComPtr<IDirectDrawSurface4> surface;
    ASSERT_EQ(loadtexture(LoaderVersion::B, path, ddraw.get(), device.get(), surface, 0), 0);
    ASSERT_EQ(describe(surface.get()).dwWidth, 256u);
    // Column x of the texture comes from about x * 300 / 256: 127 lands at 148.8, still red, and
    // 129 at 151.2, already blue. Column 128 falls on the border at 150 and is left out. Row 7
    // comes from 7 * 5 / 8 = 4.4, well below the white row.
    for (int x : {0, 60, 120, 127})
        EXPECT_EQ(colourat(surface.get(), x, 7), red) << "column " << x;
    for (int x : {129, 200, 255})
        EXPECT_EQ(colourat(surface.get(), x, 7), blue) << "column " << x;
    // White at the top also shows that the picture is not upside down. Row 3 comes from 3 * 5 / 8
    // = 1.9, so the white must have ended by then.
    for (int x : {0, 128, 255}) {
        EXPECT_EQ(colourat(surface.get(), x, 0), white) << "column " << x;
        EXPECT_NE(colourat(surface.get(), x, 3), white) << "column " << x;
    }
}

TEST_F(TextureContent, VersionAKeepsThePictureOneToOne) {
    startlayer(profilewith({formats::xrgb8888}, anySize));
    // The odd sides of 7 x 3 survive only because the device has no power-of-two rule. The largest
    // channel values are 6 * 0x24 = 0xD8 and 2 * 0x50 = 0xA0, and the 32-bit format stores them
    // without loss, so the comparison can be exact.
    const BmpPicture picture = rgbpicture(
        7, 3, [](int x, int y) { return uint32_t(x * 0x24 << 16 | y * 0x50 << 8 | 0x11); });
    const std::string path = bitmapfile("small.bmp", picture);
    ComPtr<IDirectDrawSurface4> surface;
    ASSERT_EQ(loadtexture(LoaderVersion::A, path, ddraw.get(), device.get(), surface, 0), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(colourat(surface.get(), x, y), picture.at(x, y)) << x << "," << y;
}

class PaletteFromColourTable : public TextureLayer,
                               public ::testing::WithParamInterface<LoaderVersion> {};

TEST_P(PaletteFromColourTable, EntriesPastTheTablesCountAreBlack) {
    // rgb565 comes first in the list, so pal8 is reached only because the bitmap has 8 bits a
    // pixel.
    startlayer(profilewith({formats::rgb565, formats::pal8}, anySize));
    const std::vector<uint32_t> table = {0x102030, 0xFF8000, 0x00C0FF, 0xFFFFFF, 0x7F7F7F};
    // Both versions leave a side of 16 alone, so no stretching moves the indices and they can be
    // read back one to one. They stay within 0 to 4: (2, 1) gives 7 % 5 = 2.
    const BmpPicture picture =
        indexedpicture(16, 16, table, [](int x, int y) { return uint32_t(x * 3 + y) % 5; });
    const std::string path = bitmapfile("indexed.bmp", picture);
    ComPtr<IDirectDrawSurface4> surface;
    ASSERT_EQ(loadtexture(GetParam(), path, ddraw.get(), device.get(), surface, 0), 0);

    const std::vector<PALETTEENTRY> entries = paletteof(surface.get());
    for (size_t i = 0; i < 256; ++i) {
        // The palette has 256 entries while the file holds five, so entries 5 to 255 are expected
        // to be 0. Entry 1, 0xFF8000, splits into red 0xFF, green 0x80 and blue 0.
        const uint32_t c = i < table.size() ? table[i] : 0;
        EXPECT_EQ(entries[i].peRed, uint8_t(c >> 16)) << "entry " << i;
        EXPECT_EQ(entries[i].peGreen, uint8_t(c >> 8)) << "entry " << i;
        EXPECT_EQ(entries[i].peBlue, uint8_t(c)) << "entry " << i;
        EXPECT_EQ(entries[i].peFlags, 0) << "entry " << i;
    }
    for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 16; x += 3)
            EXPECT_EQ(indexat(surface.get(), x, y), picture.at(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Versions, PaletteFromColourTable,
                         ::testing::Values(LoaderVersion::A, LoaderVersion::B),
                         [](const auto& info) { return std::string(versionname(info.param)); });

// ---- files that are not bitmaps ----

class UnreadableFile : public TextureLayer, public ::testing::WithParamInterface<LoaderVersion> {};

TEST_P(UnreadableFile, GivesMinusOneAndLeavesTheSurfaceAsItWas) {
    startlayer(profilewith({formats::rgb565, formats::xrgb8888}, anySize));
    const std::string garbage = folder + "/garbage.bmp";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load. It begins with the BM signature of a bitmap, so a check of those two bytes alone would
    // not turn it away.
    std::ofstream(garbage) << "BM this is not a bitmap";
    for (const std::string& path : {missingfile(), garbage, std::string()}) {
        ComPtr<IDirectDrawSurface4> fresh;
        EXPECT_EQ(loadtexture(GetParam(), path, ddraw.get(), device.get(), fresh, 0), -1) << path;
        EXPECT_FALSE(fresh) << path;
        // The load is repeated with the variable already set, because a null one cannot show
        // whether a failed load clears it.
        ComPtr<IDirectDrawSurface4> kept = renderTarget;
        EXPECT_EQ(loadtexture(GetParam(), path, ddraw.get(), device.get(), kept, 0), -1) << path;
        EXPECT_EQ(kept.get(), renderTarget.get()) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, UnreadableFile,
                         ::testing::Values(LoaderVersion::A, LoaderVersion::B),
                         [](const auto& info) { return std::string(versionname(info.param)); });

// ---- a failing DirectX call ----

TEST_F(TextureContent, AFailingCreateSurfaceEndsTheLoadWithItsHresult) {
    // Even sides of a one-pixel-wide bitmap give a texture 0 pixels wide, which is refused.
    startlayer(profilewith({formats::rgb565}, pow2));
    const std::string path = bitmapfile("thin.bmp", plainrgb(1, 4));
    ComPtr<IDirectDrawSurface4> surface;
    try {
        loadtexture(LoaderVersion::A, path, ddraw.get(), device.get(), surface, 0);
        ADD_FAILURE() << "a texture 0 pixels wide was accepted";
    } catch (const RuntimeError& e) {
        // The exact code is compared, because the HRESULT of the refused call has to reach the
        // caller unchanged.
        EXPECT_EQ(e.code(), DDERR_INVALIDPARAMS) << e.what();
    }
    // The exception must not leave a half-made texture in the caller's variable.
    EXPECT_FALSE(surface);
}

} // namespace
