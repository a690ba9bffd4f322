// The scaler of captured pictures: centred crops, resampling against known values, and the
// command line's handling of bad files and sizes.
#include "command.h"
#include "platform/codecs/pngfile.h"
#include "programrun.h"
#include "tools/pngscale/pngread.h"
#include "tools/pngscale/resample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each pixel tells where it came from: x in the low 12 bits, y above.
Image coordinateimage(int width, int height) {
    // The 12-bit split holds only for widths up to 4096; a wider picture would let x run into y's
    // bits. Pixels are appended row by row, so the pixel at (x, y) is at index y * width + x.
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.xrgb.push_back(static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x));
    return image;
}

// One colour everywhere, so a resampler may change the size but has no reason to change a pixel.
// Both factors are widened to size_t before the multiplication, which keeps the count from
// overflowing int.
Image filledimage(int width, int height, uint32_t colour) {
    return Image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), colour)};
}

// The shift binds tighter than the mask, so this yields bits 16 to 23. The int result lets two
// channels be added without wrapping at 255.
int red(uint32_t pixel) {
    return int(pixel >> 16 & 0xFF);
}

TEST(PngScaleCrop, TakesTheLargestCentredPartOfTheAspect) {
    struct Case {
        int width, height, aspectWidth, aspectHeight;
        int cropWidth, cropHeight, left, top;
    };
    const Case cases[] = {
        {800, 600, 1, 1, 600, 600, 100, 0}, // a full-screen picture into an icon
        {304, 186, 1, 1, 186, 186, 59, 0},  // odd margins round down on the left
        {100, 300, 1, 1, 100, 100, 0, 100}, // taller than wide: rows go
        {320, 240, 4, 3, 320, 240, 0, 0},   // already the aspect: unchanged
        {419, 203, 48, 48, 203, 203, 108, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Cropping a coordinate image makes each kept pixel name its source position, so a crop of
        // the right size taken from the wrong place still fails.
        Image part = cropcentre(coordinateimage(c.width, c.height), c.aspectWidth, c.aspectHeight);
        ASSERT_EQ(part.width, c.cropWidth);
        ASSERT_EQ(part.height, c.cropHeight);
        // Asserted rather than expected, because front() and back() below are undefined on an
        // empty vector.
        ASSERT_EQ(part.xrgb.size(), size_t(c.cropWidth) * size_t(c.cropHeight));
        // For 800x600 cut to a square, left is 100 and top 0, so the first pixel must be 100 and
        // the last 599 << 12 | 699.
        uint32_t topLeft = uint32_t(c.top) << 12 | uint32_t(c.left);
        uint32_t bottomRight =
            uint32_t(c.top + c.cropHeight - 1) << 12 | uint32_t(c.left + c.cropWidth - 1);
        EXPECT_EQ(part.xrgb.front(), topLeft);
        EXPECT_EQ(part.xrgb.back(), bottomRight);
    }
}

TEST(PngScaleResample, KeepsAnEvenColourAtEverySize) {
    struct Case {
        int width, height, toWidth, toHeight;
    };
    const Case cases[] = {
        {600, 600, 48, 48}, {186, 186, 256, 256}, {3, 1, 7, 5}, {1, 1, 4, 4}, {800, 600, 320, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                     std::to_string(c.toWidth) + "x" + std::to_string(c.toHeight));
        // The three channels differ, so swapped channels would show as well as weights that do not
        // add up to one. The cases cover shrinking, growing, a single source pixel and a change of
        // aspect.
        Image scaled = resample(filledimage(c.width, c.height, 0x3C80C8), c.toWidth, c.toHeight);
        ASSERT_EQ(scaled.width, c.toWidth);
        ASSERT_EQ(scaled.height, c.toHeight);
        ASSERT_EQ(scaled.xrgb.size(), size_t(c.toWidth) * size_t(c.toHeight));
        for (uint32_t pixel : scaled.xrgb)
            ASSERT_EQ(pixel, 0x3C80C8u);
    }
}

TEST(PngScaleResample, GrowsByLinearInterpolationBetweenPixelCentres) {
    // Target centres at -0.25, 0.25, 0.75 and 1.25 source pixels: the outer ones clamp to the
    // edge, the inner ones are a quarter and three quarters of the way from black to white.
    Image scaled = resample(Image{2, 1, {0x000000, 0xFFFFFF}}, 4, 1);
    ASSERT_EQ(scaled.xrgb.size(), 4u);
    EXPECT_EQ(scaled.xrgb[0], 0x000000u);
    // A quarter of 255 is 63.75, which rounds to 64 (0x40); three quarters is 191.25, which rounds
    // to 191 (0xBF). Truncating would give 0x3F for the first.
    EXPECT_EQ(scaled.xrgb[1], 0x404040u);
    EXPECT_EQ(scaled.xrgb[2], 0xBFBFBFu);
    EXPECT_EQ(scaled.xrgb[3], 0xFFFFFFu);
}

TEST(PngScaleResample, ShrinksAnEdgeIntoAMonotoneRampThatKeepsItsEnds) {
    // Left half black, right half white, shrunk eightfold across and kept down: every row the
    // same ramp from black to white, symmetric about the middle.
    Image edge{64, 4, {}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x)
            edge.xrgb.push_back(x < 32 ? 0x000000 : 0xFF0000);
    // Each target column spans eight source columns, so the edge at x = 32 falls exactly between
    // target columns 3 and 4.
    Image scaled = resample(edge, 8, 4);
    ASSERT_EQ(scaled.xrgb.size(), 32u);
    for (int y = 0; y < 4; ++y) {
        const uint32_t* row = &scaled.xrgb[size_t(y) * 8];
        EXPECT_EQ(red(row[0]), 0);
        EXPECT_EQ(red(row[7]), 255);
        for (int x = 0; x < 7; ++x)
            EXPECT_LE(red(row[x]), red(row[x + 1])) << "x " << x;
        // The picture is its own negative when mirrored, so columns x and 7 - x must add up to
        // full red. A filter shifted to one side, or uneven rounding, breaks the sum.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(red(row[x]) + red(row[7 - x]), 255) << "x " << x;
        EXPECT_EQ(row[0] & 0xFFFF, 0u) << "green and blue stay 0";
    }
}

TEST(PngScaleResample, HeightKeepsTheAspect) {
    struct Case {
        int width, height, toWidth, expected;
    };
    // 419x203 at width 320 gives 203 * 320 / 419 = 155.04, hence 155. 1000x1 at width 10 gives
    // 0.01, which must come out as 1 and not as an empty picture.
    const Case cases[] = {
        {800, 600, 320, 240},
        {419, 203, 320, 155},
        {1, 1000, 1, 1000},
        {1000, 1, 10, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(heightforwidth(Image{c.width, c.height, {}}, c.toWidth), c.expected)
            << c.width << "x" << c.height;
}

TEST(PngScaleFiles, ReadsBackWhatTheCaptureWrites) {
    std::string folder = makefolder("demo3d-pngscale");
    std::string path = folder + "/picture.png";
    Image written = coordinateimage(5, 3);
    // Multiplying by an odd number is one-to-one in the low 24 bits, so distinct pixels stay
    // distinct and a misplaced one is noticed. The mask clears the top byte, which the whole-word
    // comparison below also covers.
    for (uint32_t& pixel : written.xrgb)
        pixel = (pixel * 0x9E3779B1u) & 0xFFFFFF; // mix the coordinates into every channel
    std::string error;
    ASSERT_TRUE(host::writepng(path, written.xrgb.data(), 5, 3, 5, error)) << error;
    Image read;
    ASSERT_TRUE(readpngimage(path, read, error)) << error;
    EXPECT_EQ(read.width, 5);
    EXPECT_EQ(read.height, 3);
    EXPECT_EQ(read.xrgb, written.xrgb);
}

TEST(PngScaleFiles, NamesAFileThatIsNotAPicture) {
    std::string folder = makefolder("demo3d-pngscale");
    writefile(folder + "/notes.png", "just some text\n");
    for (const std::string& path : {folder + "/missing.png", folder + "/notes.png"}) {
        Image image;
        // Declared inside the loop, so a message left by the first path cannot satisfy the check
        // for the second.
        std::string error;
        EXPECT_FALSE(readpngimage(path, image, error));
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the path.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    }
}

TEST(PngScaleCommand, RefusesBadArgumentsWithAClearMessage) {
    std::string folder = makefolder("demo3d-pngscale");
    std::string input = folder + "/in.png", output = folder + "/out.png";
    std::vector<uint32_t> pixels(12, 0x808080);
    std::string error;
    ASSERT_TRUE(host::writepng(input, pixels.data(), 4, 3, 4, error)) << error;
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // Status 1 goes with files that cannot be read or written, 2 with arguments that are wrong in
    // themselves: zero, trailing letters, too large a size, or too few arguments.
    const Case cases[] = {
        {shellquoted(folder + "/none.png") + " " + shellquoted(output) + " 48", 1,
         folder + "/none.png: cannot be read as PNG"},
        {shellquoted(input) + " " + shellquoted(output) + " 0", 2, "whole numbers from 1"},
        {shellquoted(input) + " " + shellquoted(output) + " 48 4x", 2, "whole numbers from 1"},
        {shellquoted(input) + " " + shellquoted(output) + " 5000", 2, "whole numbers from 1"},
        {shellquoted(input), 2, "usage: pngscale"},
        {shellquoted(input) + " " + shellquoted(folder + "/no/such/out.png") + " 8", 1,
         folder + "/no/such/out.png: cannot be written"},
    };
    for (const Case& c : cases) {
        CommandRun run = runcommand(shellquoted(PNGSCALE) + " " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        // The message is looked for anywhere in the output, so text around it may change without
        // breaking the test.
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // The same input with valid sizes must succeed, which shows that the refusals above came from
    // the arguments. Going from 4x3 to 8x8 also changes the aspect, and the result must still have
    // exactly the size asked for.
    CommandRun good = runcommand(shellquoted(PNGSCALE) + " " + shellquoted(input) + " " +
                                 shellquoted(output) + " 8 8");
    ASSERT_EQ(good.status, 0) << good.output;
    Image scaled;
    ASSERT_TRUE(readpngimage(output, scaled, error)) << error;
    EXPECT_EQ(scaled.width, 8);
    EXPECT_EQ(scaled.height, 8);
}

} // namespace
