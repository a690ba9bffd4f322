// findtextureformat over device format lists given as records, and the texture size rule.
#include "common/textures/bitmaploader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Feeds hand-made pixel format records to findtextureformat and checks which one it accepts, then
// checks texturesize on its own. format() builds a record, search() offers a list one by one until
// the callback asks to stop, and the parameterised test compares the index reached with the one
// the case names. The query carries both the wishes and the result: the wishes have to be set
// before the search, and found and format are read after it.
DDPIXELFORMAT format(DWORD flags, DWORD bits, DWORD r = 0, DWORD g = 0, DWORD b = 0, DWORD a = 0,
                     DWORD fourcc = 0) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = flags;
    f.dwFourCC = fourcc;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

const DDPIXELFORMAT pal8 = format(DDPF_PALETTEINDEXED8 | DDPF_RGB, 8);
const DDPIXELFORMAT pal4 = format(DDPF_PALETTEINDEXED4 | DDPF_RGB, 4);
const DDPIXELFORMAT rgb565 = format(DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F);
const DDPIXELFORMAT argb1555 = format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
const DDPIXELFORMAT xrgb8888 = format(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF);
const DDPIXELFORMAT argb8888 =
    format(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
// Plain RGB with only 8 bits: no special flag turns it away, so it shows that a query for any bit
// count still has a lower limit of 16.
const DDPIXELFORMAT rgb8 = format(DDPF_RGB, 8, 0xE0, 0x1C, 0x3);
// Its bit count is the 16 that the luminance case asks for, so only the flag can be the reason for
// passing it over.
const DDPIXELFORMAT lum16 = format(DDPF_LUMINANCE, 16, 0xFFFF);
// Carries the 8-bit palette flag next to the luminance one, so a search that looked at the palette
// flag alone would stop here.
const DDPIXELFORMAT lumpal8 = format(DDPF_LUMINANCE | DDPF_PALETTEINDEXED8, 8);
const DDPIXELFORMAT bumpdudv16 = format(DDPF_BUMPDUDV, 16, 0xFF, 0xFF00);
const DDPIXELFORMAT bumplum32 =
    format(DDPF_BUMPDUDV | DDPF_BUMPLUMINANCE, 32, 0xFF, 0xFF00, 0xFF0000);
const DDPIXELFORMAT fourcc16 = format(DDPF_FOURCC, 16, 0, 0, 0, 0, 0x31545844);

// Runs the callback over the list in order as EnumTextureFormats does, stopping where it asks.
// Returns the index it accepted, or -1; checks what the callback returned at each step.
int search(const std::vector<DDPIXELFORMAT>& list, TextureFormatQuery& query) {
    for (size_t i = 0; i < list.size(); ++i) {
        // The callback gets the address of a copy, so the list can stay const and unchanged for
        // the later memcmp.
        DDPIXELFORMAT offered = list[i];
        const HRESULT r = findtextureformat(&offered, &query);
        // Cancel means accepted: for {pal8, xrgb8888, rgb565, argb1555} at 16 bits the first two
        // return OK and the third cancels, giving 2.
        if (r == DDENUMRET_CANCEL) return int(i);
        EXPECT_EQ(r, DDENUMRET_OK);
        EXPECT_FALSE(query.found) << "found set without stopping, at format " << i;
    }
    return -1;
}

struct SearchCase {
    const char* what;
    std::vector<DDPIXELFORMAT> list;
    int bitcount;
    bool palette, alpha, fourcc;
    int expected; // index into list, -1 for none
};
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.what;
}

class FormatSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FormatSearch, AcceptsTheFirstFormatThatMeetsTheQuery) {
    const SearchCase& c = GetParam();
    TextureFormatQuery query;
    query.bitcount = c.bitcount;
    query.palette = c.palette;
    query.alpha = c.alpha;
    query.fourcc = c.fourcc;
    const int accepted = search(c.list, query);
    // Stops the test on a mismatch, since the code below relies on this index to pick the record
    // for comparison.
    ASSERT_EQ(accepted, c.expected) << c.what;
    EXPECT_EQ(query.found, c.expected >= 0);
    if (c.expected >= 0) {
        // A byte comparison works because format() clears the whole record before filling it, so
        // the fields a format does not use are equal too.
        EXPECT_EQ(std::memcmp(&query.format, &c.list[size_t(c.expected)], sizeof query.format), 0)
            << "the accepted format is copied whole";
    } else {
        // format() sets dwSize in each record, so a size of 0 shows that none of them was copied.
        EXPECT_EQ(query.format.dwSize, 0u) << "nothing copied when nothing was accepted";
    }
}

// bitcount, palette, alpha, fourcc
INSTANTIATE_TEST_SUITE_P(
    DeviceLists, FormatSearch,
    ::testing::Values(
        SearchCase{"32 bits wanted: the first 32-bit format, past 16-bit ones",
                   {pal8, rgb565, argb1555, xrgb8888, argb8888},
                   32,
                   false,
                   false,
                   false,
                   3},
        SearchCase{"16 bits wanted: the first 16-bit one",
                   {pal8, xrgb8888, rgb565, argb1555},
                   16,
                   false,
                   false,
                   false,
                   2},
        SearchCase{"32 wanted on a 16-only device: none",
                   {pal8, rgb565, argb1555},
                   32,
                   false,
                   false,
                   false,
                   -1},
        SearchCase{"16 wanted on a 16-only device, alpha first: alpha not turned away",
                   {argb1555, rgb565},
                   16,
                   false,
                   false,
                   false,
                   0},
        SearchCase{"alpha wanted: formats without an alpha mask passed over",
                   {rgb565, xrgb8888, argb1555},
                   0,
                   false,
                   true,
                   false,
                   2},
        SearchCase{"any bit count: the first of 16 bits or more, not the 8-bit RGB one",
                   {rgb8, pal8, xrgb8888, rgb565},
                   0,
                   false,
                   false,
                   false,
                   2},
        SearchCase{"palettised: only DDPF_PALETTEINDEXED8, whatever the bit count",
                   {rgb565, pal4, xrgb8888, pal8},
                   32,
                   true,
                   false,
                   false,
                   3},
        SearchCase{"palettised on a device without 8-bit palettes: none",
                   {pal4, rgb565, xrgb8888},
                   0,
                   true,
                   false,
                   false,
                   -1},
        SearchCase{"palettised: a luminance format with the palette flag passed over",
                   {lumpal8, pal8},
                   0,
                   true,
                   false,
                   false,
                   1},
        SearchCase{"luminance and bump formats passed over",
                   {lum16, bumpdudv16, rgb565},
                   16,
                   false,
                   false,
                   false,
                   2},
        SearchCase{
            "32-bit bump luminance passed over", {bumplum32, argb8888}, 32, false, false, false, 1},
        SearchCase{"FourCC wanted: formats without a code passed over",
                   {rgb565, fourcc16},
                   16,
                   false,
                   false,
                   true,
                   1},
        SearchCase{"empty list", {}, 16, false, false, false, -1}));

TEST(TextureSize, NearestPowerOfTwoBetween8And256TiesGoingUp) {
    struct Case {
        int side, expected;
    };
    // The middle between two powers goes up: 12 is 4 away from both 8 and 16 and gives 16, while
    // 11 gives 8. Likewise 47 gives 32 and 48 gives 64. Outside the range the result is held at
    // the ends, so -5 gives 8 and 257 gives 256.
    const Case cases[] = {
        {0, 8},     {-5, 8},    {1, 8},     {7, 8},     {8, 8},        {11, 8},
        {12, 16},   {16, 16},   {23, 16},   {24, 32},   {47, 32},      {48, 64},
        {95, 64},   {96, 128},  {100, 128}, {128, 128}, {191, 128},    {192, 256},
        {255, 256}, {256, 256}, {257, 256}, {300, 256}, {100000, 256},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that left the result unset would fail.
        int32_t result = -1;
        texturesize(c.side, result);
        EXPECT_EQ(result, c.expected) << "side " << c.side;
    }
}

} // namespace
