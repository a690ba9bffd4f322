/*
 * Checks a BMP encoder byte by byte, then the generated pictures that go through it. The layout
 * tests build small images from one colour formula, encode them, read the headers back and compare
 * each stored row with bytes rebuilt from that formula, so a swapped channel, a flipped row or
 * non-zero padding shows as a mismatch. The encoders refuse an image by returning no bytes, so
 * emptiness is tested before offsets are read. The picture tests look at repeatability, size and,
 * for the tiger, where light and dark areas lie.
 */
#include "tools/bmpgen/bmpwriter.h"
#include "tools/bmpgen/pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fields are little-endian, low byte first. at() throws past the end, so a truncated encoding
// fails the test instead of reading beyond the buffer.
std::uint32_t read16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8);
}

// read16 returns an unsigned value, so shifting the upper half by 16 cannot overflow a signed int.
// Bytes 36 00 00 00 (hex) give 0x36, which is 54.
std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return read16(b, at) | (read16(b, at + 2) << 16);
}

// A pixel value that differs in every channel between neighbouring pixels and rows.
Rgb8 probe(int x, int y) {
    // The casts wrap modulo 256: for palette entry 19, red is 19 * 40 + 1 = 761, stored as 249.
    // Blue is 8 * 19 + 3 = 155 and does not wrap, which keeps the 20 palette entries distinct.
    return {static_cast<std::uint8_t>(x * 40 + 1), static_cast<std::uint8_t>(y * 50 + 2),
            static_cast<std::uint8_t>(x + y * 7 + 3)};
}

struct Layout {
    int bitsPerPixel;
    int width;
    int height;
    // Bytes per stored row, rounded up to a multiple of four: 3 pixels at 24 bits take 9 bytes, so
    // 12. The cases spell it out, which gives bmprowstride an independent number to match.
    int expectedStride;
};

class BmpLayout : public ::testing::TestWithParam<Layout> {};

// Checks the two headers against the layout and returns the offset of the pixel rows.
std::uint32_t checkheaders(const std::vector<std::uint8_t>& bytes, const Layout& layout,
                           std::uint32_t paletteEntries) {
    EXPECT_EQ(bytes.at(0), 'B');
    EXPECT_EQ(bytes.at(1), 'M');
    EXPECT_EQ(read32(bytes, 2), bytes.size());
    const std::uint32_t offset = read32(bytes, 10);
    // The rows follow a 14-byte file header, a 40-byte info header and four bytes per palette
    // entry: 54 without a palette, 134 with 20 entries.
    EXPECT_EQ(offset, 14u + 40u + 4 * paletteEntries);
    EXPECT_EQ(read32(bytes, 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(read32(bytes, 18)), layout.width);
    EXPECT_EQ(static_cast<std::int32_t>(read32(bytes, 22)), layout.height);
    EXPECT_EQ(read16(bytes, 26), 1u);
    EXPECT_EQ(read16(bytes, 28), static_cast<std::uint32_t>(layout.bitsPerPixel));
    EXPECT_EQ(read32(bytes, 30), 0u);
    EXPECT_EQ(read32(bytes, 34), static_cast<std::uint32_t>(layout.expectedStride * layout.height));
    EXPECT_EQ(read32(bytes, 46), paletteEntries);
    EXPECT_EQ(bytes.size(),
              offset + static_cast<std::size_t>(layout.expectedStride) * layout.height);
    return offset;
}

// Every stored byte: rows bottom-up, each pixel's bytes from pixelbytes, zero padding.
void checkrows(const std::vector<std::uint8_t>& bytes, std::uint32_t offset, const Layout& layout,
               const std::function<std::vector<std::uint8_t>(int x, int y)>& pixelbytes) {
    for (int stored = 0; stored < layout.height; ++stored) {
        // With height 3, stored rows 0, 1 and 2 hold y = 2, 1 and 0.
        const int y = layout.height - 1 - stored;
        std::vector<std::uint8_t> expected;
        for (int x = 0; x < layout.width; ++x) {
            const std::vector<std::uint8_t> p = pixelbytes(x, y);
            expected.insert(expected.end(), p.begin(), p.end());
        }
        expected.resize(layout.expectedStride, 0);
        // Iterator arithmetic is unchecked, so bytes must hold offset + expectedStride * height
        // bytes, the size checkheaders compares.
        const auto first = bytes.begin() + offset + stored * layout.expectedStride;
        EXPECT_EQ(std::vector<std::uint8_t>(first, first + layout.expectedStride), expected)
            << "stored row " << stored;
    }
}

TEST_P(BmpLayout, HeadersRowsAndPaddingMatchTheDepth) {
    const Layout layout = GetParam();
    // Stops here on a wrong stride, since the header and row checks below all build on it.
    ASSERT_EQ(bmprowstride(layout.width, layout.bitsPerPixel), layout.expectedStride);
    if (layout.bitsPerPixel == 8) {
        IndexedImage image{layout.width, layout.height, {}, {}};
        // Twenty entries rather than a full 256 show that the header's count and the pixel offset
        // follow the actual palette size.
        for (int i = 0; i < 20; ++i)
            image.palette.push_back(probe(i, i));
        for (int y = 0; y < layout.height; ++y)
            for (int x = 0; x < layout.width; ++x)
                image.indices.push_back(static_cast<std::uint8_t>((x + 3 * y) % 20));
        const std::vector<std::uint8_t> bytes = encodeindexed(image);
        ASSERT_FALSE(bytes.empty());
        const std::uint32_t offset = checkheaders(bytes, layout, 20);
        for (int i = 0; i < 20; ++i) {
            const Rgb8 c = probe(i, i);
            // Entry i takes four bytes from 54 + 4 * i, in the order blue, green, red, zero; entry
            // 19 ends at byte 134, where the rows begin.
            const std::vector<std::uint8_t> entry(bytes.begin() + 54 + 4 * i,
                                                  bytes.begin() + 58 + 4 * i);
            EXPECT_EQ(entry, (std::vector<std::uint8_t>{c.b, c.g, c.r, 0})) << "entry " << i;
        }
        checkrows(bytes, offset, layout, [](int x, int y) {
            return std::vector<std::uint8_t>{static_cast<std::uint8_t>((x + 3 * y) % 20)};
        });
        return;
    }
    RgbImage image{layout.width, layout.height, {}};
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            image.pixels.push_back(probe(x, y));
    const std::vector<std::uint8_t> bytes = encodergb(image, layout.bitsPerPixel);
    ASSERT_FALSE(bytes.empty());
    const std::uint32_t offset = checkheaders(bytes, layout, 0);
    checkrows(bytes, offset, layout, [&](int x, int y) {
        const Rgb8 p = probe(x, y);
        std::vector<std::uint8_t> stored{p.b, p.g, p.r};
        // At 32 bits the fourth byte is stored as zero; at 24 bits the next pixel follows
        // directly.
        if (layout.bitsPerPixel == 32) stored.push_back(0);
        return stored;
    });
}

// The widths cover rows that need padding (24-bit width 3: 9 to 12 bytes) and rows that already
// end on a multiple of four (24-bit width 4, 8-bit width 4).
INSTANTIATE_TEST_SUITE_P(Depths, BmpLayout,
                         ::testing::Values(Layout{24, 3, 2, 12}, Layout{24, 4, 3, 12},
                                           Layout{24, 1, 1, 4}, Layout{32, 3, 2, 12},
                                           Layout{8, 5, 3, 8}, Layout{8, 4, 2, 4},
                                           Layout{8, 1, 2, 4}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             // Gives names such as 24bit_3x2. Test names must be unique, so two
                             // layouts may not share depth, width and height.
                             const Layout& l = info.param;
                             return std::to_string(l.bitsPerPixel) + "bit_" +
                                    std::to_string(l.width) + "x" + std::to_string(l.height);
                         });

TEST(BmpEncoder, RefusesInconsistentImages) {
    // Four pixels fit 2 x 2 exactly, so in the next two checks the depth alone is the reason for
    // refusal.
    const RgbImage twoByTwo{2, 2, std::vector<Rgb8>(4)};
    EXPECT_TRUE(encodergb(twoByTwo, 16).empty());
    EXPECT_TRUE(encodergb(twoByTwo, 8).empty());
    EXPECT_TRUE(encodergb(RgbImage{2, 2, std::vector<Rgb8>(3)}, 24).empty());
    EXPECT_TRUE(encodergb(RgbImage{0, 0, {}}, 24).empty());

    // Index 3 is the last valid one for four entries. The image is accepted first, so the later
    // refusal can come only from the changed index.
    IndexedImage indexed{2, 1, std::vector<Rgb8>(4), {0, 3}};
    EXPECT_FALSE(encodeindexed(indexed).empty());
    indexed.indices[1] = 4; // one past the palette
    EXPECT_TRUE(encodeindexed(indexed).empty());
    // A byte can address 256 entries, so 257 are too many; in the next case index 0 has no entry
    // to refer to.
    EXPECT_TRUE(encodeindexed(IndexedImage{1, 1, std::vector<Rgb8>(257), {0}}).empty());
    EXPECT_TRUE(encodeindexed(IndexedImage{1, 1, {}, {0}}).empty());
}

TEST(BmpEncoder, WriteFailureNamesThePath) {
    std::string error;
    const std::string path = "/nonexistent-folder/blue.bmp";
    EXPECT_FALSE(writebytes(path, {1, 2, 3}, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

struct PictureCase {
    const char* name;
    // Fetches the picture and encodes it on each call, so calling it twice compares two complete
    // passes.
    std::function<std::vector<std::uint8_t>()> encode;
};

TEST(Pictures, EncodeDeterministicallyAndStaySmall) {
    const std::vector<PictureCase> cases = {
        {"blue", [] { return encodeindexed(bluetiles()); }},
        {"lake", [] { return encodergb(lake(), 24); }},
        {"mauer2", [] { return encodergb(redbrick(), 24); }},
        {"mauer3", [] { return encodergb(fieldstone(), 24); }},
        {"mauer5", [] { return encodergb(sandstone(), 24); }},
        {"mauer6", [] { return encodergb(slatefloor(), 32); }},
        {"Whitrock", [] { return encodeindexed(whiterock()); }},
        {"tiger", [] { return encodergb(tigerfur(), 24); }},
    };
    for (const PictureCase& c : cases) {
        const std::vector<std::uint8_t> first = c.encode();
        EXPECT_FALSE(first.empty()) << c.name;
        EXPECT_LT(first.size(), 200u * 1024) << c.name;
        EXPECT_EQ(first, c.encode()) << c.name;
    }
}

float luminance(Rgb8 p) {
    // The weights add up to 1, so black gives 0 and white gives 1.
    return (0.3f * p.r + 0.59f * p.g + 0.11f * p.b) / 255.0f;
}

// Averages rows firstRow up to but not including endRow; endRow must be greater, or the division
// is by zero.
float meanrows(const RgbImage& image, int firstRow, int endRow) {
    float sum = 0;
    for (int y = firstRow; y < endRow; ++y)
        for (int x = 0; x < image.width; ++x)
            sum += luminance(image.pixels[y * image.width + x]);
    return sum / ((endRow - firstRow) * image.width);
}

// The mesh maps v = 0 to the spine and v = 1 to the belly, so the cream belly must be in the
// bottom rows and the stripes must cross the flank along u.
TEST(Pictures, TigerHasStripesAcrossAndBellyAtTheBottom) {
    const RgbImage tiger = tigerfur();
    const int h = tiger.height;
    // Multiplying before dividing keeps the fraction in integer arithmetic: a height of 128 gives
    // 2176 / 20, so the belly starts at row 108.
    const float belly = meanrows(tiger, h * 17 / 20, h);
    EXPECT_GT(belly, 0.8f);
    EXPECT_GT(belly, meanrows(tiger, 0, h * 3 / 5) + 0.2f);

    const int row = h / 4;
    int stripes = 0;
    bool inStripe = false;
    float darkest = 1;
    for (int x = 0; x < tiger.width; ++x) {
        const float l = luminance(tiger.pixels[row * tiger.width + x]);
        darkest = std::min(darkest, l);
        const bool dark = l < 0.25f;
        // Counts a stripe where dark follows light, however wide it is. One that wraps around the
        // picture's side edges counts twice, once at each end.
        if (dark && !inStripe) ++stripes;
        inStripe = dark;
    }
    EXPECT_GE(stripes, 7);
    EXPECT_LE(stripes, 14);
    EXPECT_LT(darkest, 0.12f);
}

} // namespace
