/*
 * Draws triangles, or calls the texture samplers directly, and compares pixels with values worked
 * out by hand or by a double-precision reference. Tests of depth, blending and target formats use
 * drawcover to give a whole 8x8 canvas one source colour, so a single pixel stands for all of it.
 * Texture tests describe their texels in a Texture for a draw or in a Sampler for a direct call.
 * Both hold plain pointers into arrays owned by the test, which must outlive the last draw or
 * sample.
 */
#include "canvas.h"
#include "platform/raster/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using raster::Blend;
using raster::Compare;
using raster::Format;
using rastertest::Canvas;
using rastertest::vertex;

namespace {

// A triangle covering the whole of an 8x8 canvas.
void drawcover(Canvas& canvas, const raster::State& s, raster::Vertex v) {
    // The corners differ only in position, so colour, depth and texture coordinates stay constant
    // across the triangle. Its long edge is x + y = 19, well beyond the farthest pixel at (7, 7),
    // so no tested pixel depends on the fill rule.
    raster::Vertex a = v, b = v, c = v;
    a.x = -1;
    a.y = -1;
    b.x = 20;
    b.y = -1;
    c.x = -1;
    c.y = 20;
    raster::drawtriangle(canvas.target(), s, a, b, c);
}

raster::Vertex colored(uint32_t argb) {
    // Dividing by 255 makes each byte come back unchanged when the rasterizer scales and rounds
    // it, so tests can compare exact colours. The position is a placeholder that drawcover
    // replaces.
    auto channel = [&](int shift) { return float((argb >> shift) & 0xFF) / 255.0f; };
    return vertex(0, 0, channel(16), channel(8), channel(0), channel(24));
}

uint32_t storeddepth(const Canvas& canvas, int x, int y) {
    // The element size must follow the Canvas constructor: two bytes up to 16 bits, four above.
    // Using the wrong one would read a neighbouring pixel's depth.
    const int bits = canvas.depthBuffer.bits;
    if (bits <= 16) {
        uint16_t v;
        std::memcpy(&v, canvas.depth.data() + (y * canvas.width + x) * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, canvas.depth.data() + (y * canvas.width + x) * 4, 4);
    return v;
}

TEST(Depth, CompareFunctionsAtEveryWidth) {
    // Which of (fragment nearer, equal, farther) than the stored 0.5 pass.
    struct Case {
        Compare func;
        bool nearer, equal, farther;
    } cases[] = {
        {Compare::Never, false, false, false},      {Compare::Less, true, false, false},
        {Compare::Equal, false, true, false},       {Compare::LessEqual, true, true, false},
        {Compare::Greater, false, false, true},     {Compare::NotEqual, true, false, true},
        {Compare::GreaterEqual, false, true, true}, {Compare::Always, true, true, true},
    };
    for (int bits : {16, 24, 32})
        for (const Case& c : cases)
            for (bool write : {true, false}) {
                // The middle value passes as equal only if the interpolated depth is quantised to
                // the very number that filldepth stored, which is why each width is tried.
                const float zs[] = {0.25f, 0.5f, 0.75f};
                const bool passes[] = {c.nearer, c.equal, c.farther};
                for (int k = 0; k < 3; ++k) {
                    SCOPED_TRACE("bits " + std::to_string(bits) + " func " +
                                 std::to_string(int(c.func)) + " z " + std::to_string(zs[k]) +
                                 (write ? " write" : " no write"));
                    // A new canvas for each combination keeps an earlier pass from leaving colour
                    // or depth behind.
                    Canvas canvas(8, 8, Format::XRGB8888, bits);
                    raster::filldepth(canvas.depthBuffer, 0, 0, 8, 8, 0.5f);
                    raster::State s = canvas.state();
                    s.depthTest = true;
                    s.depthFunc = c.func;
                    s.depthWrite = write;
                    raster::Vertex v = vertex(0, 0);
                    v.z = zs[k];
                    drawcover(canvas, s, v);
                    EXPECT_EQ(canvas.raw(3, 4) != 0, passes[k]);
                    // Depth changes only when the fragment passes and writing is on; in the other
                    // cases the filled 0.5 must survive. Colour, checked above, doesn't depend on
                    // the write flag.
                    const uint32_t expected =
                        raster::depthvalue(passes[k] && write ? zs[k] : 0.5f, bits);
                    EXPECT_EQ(storeddepth(canvas, 3, 4), expected);
                }
            }
}

TEST(Depth, InterpolatedAcrossTheTriangle) {
    // z rises from 0 at the left to 1 at x = 100; against a stored 0.5, Less passes left of 50.
    Canvas canvas(100, 4, Format::XRGB8888, 24);
    raster::filldepth(canvas.depthBuffer, 0, 0, 100, 4, 0.5f);
    raster::State s = canvas.state();
    s.depthTest = true;
    s.depthFunc = Compare::Less;
    // Corners a and c share x = 0 and z = 0, so depth is x / 100 on every row.
    raster::Vertex a = vertex(0, -1), b = vertex(100, -1), c = vertex(0, 10);
    a.z = 0;
    b.z = 1;
    c.z = 0;
    raster::drawtriangle(canvas.target(), s, a, b, c);
    EXPECT_NE(canvas.raw(49, 0), 0u);
    EXPECT_EQ(canvas.raw(50, 0), 0u); // equal, not less
    // In row 0 the triangle reaches to about x = 90, so this pixel is covered and only the depth
    // test can have kept it black.
    EXPECT_EQ(canvas.raw(51, 0), 0u);
    EXPECT_EQ(storeddepth(canvas, 25, 0), raster::depthvalue(0.25f, 24));
}

TEST(Blend, FactorsAgainstHandComputedValues) {
    // The source is multiplied by the src factor, the destination by the dst factor, and the sum
    // is limited to 255; alpha goes through the same sum as the colours. For SrcAlpha with
    // InvSrcAlpha, the factors are 128/255 and 127/255: red is 128, blue 127, and alpha 128 * 128
    // / 255 + 127 = 191, giving 0xBF80007F.
    struct Case {
        Blend src, dst;
        uint32_t source, dest, expected;
        Format format;
    } cases[] = {
        {Blend::One, Blend::Zero, 0x80FF8000, 0xFF0000FF, 0x80FF8000, Format::ARGB8888},
        {Blend::SrcAlpha, Blend::InvSrcAlpha, 0x80FF0000, 0xFF0000FF, 0xBF80007F, Format::ARGB8888},
        {Blend::One, Blend::One, 0xFF808080, 0xFF909090, 0xFFFFFFFF, Format::ARGB8888},
        {Blend::DestColor, Blend::Zero, 0xFF808080, 0xFF4080C0, 0xFF204060, Format::ARGB8888},
        {Blend::Zero, Blend::SrcColor, 0xFF808080, 0xFF4080C0, 0xFF204060, Format::ARGB8888},
        {Blend::InvSrcColor, Blend::Zero, 0xFF408000, 0xFF000000, 0x00304000, Format::ARGB8888},
        {Blend::DestAlpha, Blend::InvDestAlpha, 0xFF0000FF, 0x40FF0000, 0x70BF0040,
         Format::ARGB8888},
        {Blend::InvDestColor, Blend::Zero, 0xFFFFFFFF, 0x00FF4000, 0xFF00BFFF, Format::ARGB8888},
        {Blend::SrcAlphaSat, Blend::One, 0xC0FF0000, 0x80000080, 0xFF7F0080, Format::ARGB8888},
        {Blend::BothSrcAlpha, Blend::Zero, 0x40FFFFFF, 0xFF000000, 0xCF404040, Format::ARGB8888},
        {Blend::BothInvSrcAlpha, Blend::Zero, 0x40FFFFFF, 0xFF000000, 0x70BFBFBF, Format::ARGB8888},
        // Without alpha in the target, destination alpha reads as 1.
        {Blend::DestAlpha, Blend::Zero, 0xFF808080, 0x00102030, 0xFF808080, Format::XRGB8888},
        {Blend::InvDestAlpha, Blend::One, 0xFF808080, 0x00102030, 0xFF102030, Format::XRGB8888},
    };
    // Three modes need more than one factor per side. SrcAlphaSat uses the smaller of source alpha
    // and inverse destination alpha for colour, here min(192, 127) = 127, but 1 for alpha.
    // BothSrcAlpha and BothInvSrcAlpha set the destination factor too and override the Zero in the
    // table: with alpha 0x40, BothSrcAlpha yields alpha 64 * 64 / 255 + 191 = 207, or 0xCF.
    for (const Case& c : cases) {
        SCOPED_TRACE("src " + std::to_string(int(c.src)) + " dst " + std::to_string(int(c.dst)));
        Canvas canvas(8, 8, c.format);
        // Clearing packs the colour into the case's format, so an XRGB8888 target drops the zero
        // alpha of 0x00102030 and reads back as opaque.
        canvas.clear(c.dest);
        raster::State s = canvas.state();
        s.blend = true;
        s.srcBlend = c.src;
        s.dstBlend = c.dst;
        drawcover(canvas, s, colored(c.source));
        EXPECT_EQ(canvas.argb(2, 5), c.expected) << std::hex << canvas.argb(2, 5);
    }
}

TEST(Blend, OffWritesTheColourAsIs) {
    Canvas canvas(8, 8, Format::ARGB8888);
    // White shows up any mixing: the source alpha of 0x40 must be stored as a plain value and have
    // no effect on the colour.
    canvas.clear(0xFFFFFFFF);
    raster::State s = canvas.state();
    s.srcBlend = Blend::Zero; // ignored without blend
    drawcover(canvas, s, colored(0x40123456));
    EXPECT_EQ(canvas.argb(4, 4), 0x40123456u);
}

TEST(TargetFormats, PrimariesDrawnIntoEveryFormat) {
    const Format formats[] = {Format::RGB565, Format::XRGB1555, Format::ARGB1555, Format::ARGB4444,
                              Format::RGB888, Format::XRGB8888, Format::ARGB8888};
    const uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (Format f : formats)
        for (uint32_t color : colors) {
            Canvas canvas(8, 8, f);
            drawcover(canvas, canvas.state(), colored(color));
            EXPECT_EQ(canvas.argb(5, 5), color) << "format " << int(f) << std::hex << color;
            // The raw value is compared as well because argb would hide a wrong bit in a field
            // that unpacking ignores, such as the unused byte of XRGB8888.
            EXPECT_EQ(canvas.raw(5, 5), raster::packargb(f, color));
        }
}

// Canvas passes a null palette, so there is nothing to match a colour against. Both the triangle
// and the line must leave the buffer alone, and the check runs over the padding after the last
// pixel too.
TEST(TargetFormats, PalettisedTargetIsRefused) {
    Canvas canvas(8, 8, Format::P8);
    drawcover(canvas, canvas.state(), colored(0xFFFFFFFF));
    raster::drawline(canvas.target(), canvas.state(), vertex(0, 0), vertex(7, 7));
    for (uint8_t byte : canvas.pixels)
        ASSERT_EQ(byte, 0);
}

TEST(Shading, FlatTakesTheFirstVertexOfEitherWinding) {
    for (bool reversed : {false, true}) {
        Canvas canvas(16, 16);
        raster::State s = canvas.state();
        s.gouraud = false;
        const raster::Vertex a = vertex(0, 0, 1, 0, 0), b = vertex(16, 0, 0, 1, 0),
                             c = vertex(0, 16, 0, 0, 1);
        // Swapping the last two vertices reverses the winding but keeps the red one first. A
        // rasterizer that reorders vertices to get one winding must still take the flat colour
        // from the caller's first vertex.
        if (reversed)
            raster::drawtriangle(canvas.target(), s, a, c, b);
        else
            raster::drawtriangle(canvas.target(), s, a, b, c);
        // The three pixels lie near a, b and c in turn, where interpolated colours would be mostly
        // red, green and blue.
        EXPECT_EQ(canvas.argb(1, 1), 0xFFFF0000u);
        EXPECT_EQ(canvas.argb(12, 2), 0xFFFF0000u);
        EXPECT_EQ(canvas.argb(2, 12), 0xFFFF0000u);
    }
}

TEST(Shading, ModulateReplaceAndSpecular) {
    const uint32_t texel = 0x80FF8040;
    // With a single texel, every coordinate reads the same colour, so the result depends on the
    // combining steps alone.
    raster::Texture texture{
        reinterpret_cast<const uint8_t*>(&texel), 1, 1, 4, Format::ARGB8888, nullptr};
    struct Case {
        bool textured, modulate, specular;
        uint32_t expected;
    } cases[] = {
        {true, true, false, 0x40808040},  // texel * (0.5, 1, 1, 0.5)
        {true, false, false, 0x80FF8040}, // texel as is
        {false, true, true, 0x80FFFFFF},  // (0.5, 1, 1) + (0.75, 0.25, 0), saturating
        {true, true, true, 0x40FFC040},   {false, true, false, 0x8080FFFF},
    };
    // Specular is added after the texture is modulated and leaves alpha alone. With all three on,
    // red is 128 + 191, limited to 255, green is 128 + 64 = 192 and blue stays 64, while alpha is
    // 128 * 0.5 = 64: 0x40FFC040.
    for (const Case& c : cases) {
        Canvas canvas(8, 8, Format::ARGB8888);
        raster::State s = canvas.state();
        s.texture = c.textured ? &texture : nullptr;
        s.modulate = c.modulate;
        s.specular = c.specular;
        raster::Vertex v = vertex(0, 0, 0.5f, 1, 1, 0.5f);
        v.sr = 0.75f;
        v.sg = 0.25f;
        drawcover(canvas, s, v);
        EXPECT_EQ(canvas.argb(3, 3), c.expected)
            << c.textured << c.modulate << c.specular << " got " << std::hex << canvas.argb(3, 3);
    }
}

// A 16x16 texture whose texel (i, j) holds i in red and j in green.
std::vector<uint32_t> indextexture() {
    // Storing the indices as colours lets a test read from a pixel which texel was sampled. The
    // caller has to keep the returned vector alive while a Texture points into it.
    std::vector<uint32_t> t(256);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            t[j * 16 + i] = 0xFF000000u | i << 16 | j << 8;
    return t;
}

TEST(Texture, PerspectiveCorrectOnAQuadSlantedInDepth) {
    // The square X, Y in [-1, 1] on the plane Z = 4 + 2X, seen from the origin with focal
    // length 100 and the screen centre at (64, 64); u = (X + 1) / 2, v = (Y + 1) / 2.
    const std::vector<uint32_t> texels = indextexture();
    raster::Texture texture{
        reinterpret_cast<const uint8_t*>(texels.data()), 16, 16, 64, Format::XRGB8888, nullptr};
    auto project = [](float X, float Y, float u, float v) {
        const float Z = 4 + 2 * X;
        // Red carries u as well, for the untextured colour check at the end of the test.
        raster::Vertex p = vertex(64 + 100 * X / Z, 64 + 100 * Y / Z, u, 0, 0);
        // The reciprocal of the depth is what lets the rasterizer undo the perspective. Z runs
        // from 2 at the left edge to 6 at the right, so plain screen interpolation would be far
        // off in between.
        p.rhw = 1 / Z;
        p.u = u;
        p.v = v;
        return p;
    };
    const raster::Vertex a = project(-1, -1, 0, 0), b = project(1, -1, 1, 0),
                         c = project(1, 1, 1, 1), d = project(-1, 1, 0, 1);
    Canvas canvas(128, 128);
    raster::State s = canvas.state();
    s.texture = &texture;
    s.modulate = false;
    raster::drawtriangle(canvas.target(), s, a, b, c);
    raster::drawtriangle(canvas.target(), s, a, c, d);

    int checked = 0;
    for (int py = 0; py < 128; ++py)
        for (int px = 0; px < 128; ++px) {
            const double dx = (px - 64) / 100.0, dy = (py - 64) / 100.0;
            // The ray through the pixel is (t dx, t dy, t). Putting it into Z = 4 + 2X gives t = 4
            // + 2 t dx, solved here for t. At px = 64, dx is 0, so t = 4, X = 0 and u = 0.5.
            const double t = 4 / (1 - 2 * dx);
            const double u = (t * dx + 1) / 2, v = (t * dy + 1) / 2;
            const double tu = u * 16, tv = v * 16;
            // The margin leaves out pixels on or outside the quad's edges. At px = 114 the divisor
            // above is 0 and t is infinite; the negated test rejects that, and a NaN in v as well.
            if (!(u > 0.02 && u < 0.98 && v > 0.02 && v < 0.98)) continue;
            // Within 0.05 of a texel border, a small rounding difference may pick the neighbour,
            // so those pixels prove nothing.
            auto nearedge = [](double t) { return std::fabs(t - std::round(t)) < 0.05; };
            if (nearedge(tu) || nearedge(tv)) continue;
            const uint32_t got = canvas.argb(px, py);
            ASSERT_EQ(int((got >> 16) & 0xFF), int(tu)) << "pixel " << px << "," << py;
            ASSERT_EQ(int((got >> 8) & 0xFF), int(tv)) << "pixel " << px << "," << py;
            ++checked;
        }
    // Guards against a loop that skips nearly everything and passes without testing. The quad
    // covers about 4400 pixels, so the bound leaves ample room for the skipped ones.
    EXPECT_GT(checked, 1500);

    // Colour is perspective-correct too: red = u, which is 0.5 at the screen centre (screen
    // space interpolation would give 0.75 there).
    raster::State gouraud = canvas.state();
    // These triangles paint over the textured picture in the same canvas. That picture had a red
    // of only 7 or 8 at the centre, so a draw that did nothing would fail the check.
    raster::drawtriangle(canvas.target(), gouraud, a, b, c);
    raster::drawtriangle(canvas.target(), gouraud, a, c, d);
    EXPECT_NEAR(int((canvas.argb(64, 64) >> 16) & 0xFF), 128, 2);
}

// A 2x2 texture: red = 255 in column 1, green = 255 in row 1.
const uint32_t kQuadTexels[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00};

TEST(Texture, NearestAndBilinearAtKnownPoints) {
    raster::Sampler sampler;
    sampler.texels = reinterpret_cast<const uint8_t*>(kQuadTexels);
    sampler.width = sampler.height = 2;
    sampler.pitch = 8;
    // Texel centres lie at u = 0.25 and 0.75, where both filters give a pure colour. At 0.375 the
    // linear position is 0.375 * 2 - 0.5 = 0.25, a quarter of the way to red: 64. At 0 it is -0.5,
    // which wrapping blends half and half with column 1 for 128, while clamping stays on column 0.
    // A NaN coordinate must read the first texel.
    struct Case {
        float u;
        raster::Address address;
        int nearest, linear; // red channel; green follows v the same way
    } cases[] = {
        {0.25f, raster::Address::Clamp, 0, 0},        {0.375f, raster::Address::Clamp, 0, 64},
        {0.5f, raster::Address::Clamp, 255, 128},     {0.9f, raster::Address::Clamp, 255, 255},
        {0.0f, raster::Address::Clamp, 0, 0},         {1.0f, raster::Address::Clamp, 255, 255},
        {-0.25f, raster::Address::Clamp, 0, 0},       {0.0f, raster::Address::Wrap, 0, 128},
        {1.0f, raster::Address::Wrap, 0, 128},        {-0.25f, raster::Address::Wrap, 255, 255},
        {1.25f, raster::Address::Wrap, 0, 0},         {0.625f, raster::Address::Wrap, 255, 191},
        {std::nanf(""), raster::Address::Wrap, 0, 0},
    };
    // The choice depends on format and filter only. The addressing mode is read from the sampler
    // at each call, so one function serves every case in the loop.
    const raster::SampleFn nearest =
        raster::selectsampler(Format::ARGB8888, raster::Filter::Nearest);
    const raster::SampleFn linear = raster::selectsampler(Format::ARGB8888, raster::Filter::Linear);
    for (const Case& c : cases) {
        SCOPED_TRACE("u " + std::to_string(c.u) +
                     (c.address == raster::Address::Wrap ? " wrap" : " clamp"));
        sampler.addressU = sampler.addressV = c.address;
        // The first sample varies u along row 0 and the second varies v along column 0, so one
        // expected value checks red for one axis and green for the other.
        const float u[2] = {c.u, 0.25f}, v[2] = {0.25f, c.u};
        uint32_t out[2];
        nearest(sampler, u, v, 2, out);
        EXPECT_EQ(int((out[0] >> 16) & 0xFF), c.nearest);
        EXPECT_EQ(int((out[1] >> 8) & 0xFF), c.nearest);
        linear(sampler, u, v, 2, out);
        EXPECT_NEAR(int((out[0] >> 16) & 0xFF), c.linear, 1);
        EXPECT_NEAR(int((out[1] >> 8) & 0xFF), c.linear, 1);
    }
}

// Sizes that are and are not powers of two take different wrap paths; both must agree with a
// direct evaluation: nearest reads texel floor(u * size) taken modulo size (wrap) or limited to
// the texture (clamp); bilinear blends the texels either side of u * size - 0.5.
TEST(Texture, SamplersMatchAReferenceAtEverySize) {
    for (int size : {1, 3, 5, 8, 12, 16}) {
        // Red depends only on the column and green only on the row, so each axis can be checked by
        // itself. The max below avoids a division by zero for the one-texel texture.
        std::vector<uint32_t> texels(size_t(size) * size);
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
                texels[j * size + i] = 0xFF000000u |
                                       uint32_t(i * 255 / std::max(size - 1, 1)) << 16 |
                                       uint32_t(j * 17) << 8;
        raster::Sampler sampler;
        sampler.texels = reinterpret_cast<const uint8_t*>(texels.data());
        sampler.width = sampler.height = size;
        sampler.pitch = size * 4;
        std::vector<float> u, v;
        // The values of u run from about -5.2 to 5.2, several repeats either side of the texture.
        // The remainder keeps the sign of k, so v also takes negative values, down to about -0.55.
        for (int k = -300; k <= 300; ++k) {
            u.push_back(float(k) * 0.0173f);
            v.push_back(float(k % 7) * 0.0911f);
        }
        const int n = int(u.size());
        std::vector<uint32_t> nearest(n), linear(n);
        for (raster::Address address : {raster::Address::Wrap, raster::Address::Clamp}) {
            SCOPED_TRACE("size " + std::to_string(size) +
                         (address == raster::Address::Wrap ? " wrap" : " clamp"));
            sampler.addressU = sampler.addressV = address;
            raster::selectsampler(Format::XRGB8888, raster::Filter::Nearest)(
                sampler, u.data(), v.data(), n, nearest.data());
            raster::selectsampler(Format::XRGB8888, raster::Filter::Linear)(
                sampler, u.data(), v.data(), n, linear.data());
            auto index = [&](long k) {
                if (address == raster::Address::Clamp) return std::clamp(k, 0L, long(size - 1));
                // The remainder of a negative number is negative in C++, hence the second step:
                // for k = -1 and size 3 it gives (-1 + 3) % 3 = 2, the last texel.
                return ((k % size) + size) % size;
            };
            auto red = [&](long k) { return int(texels[index(k)] >> 16 & 0xFF); };
            // Multiplying the index by the row length reads column 0 of that row, whereas red
            // reads along row 0.
            auto green = [&](long k) { return int(texels[index(k) * size] >> 8 & 0xFF); };
            for (int i = 0; i < n; ++i) {
                const double tu = double(u[i]) * size, tv = double(v[i]) * size;
                auto nearedge = [](double t) { return std::fabs(t - std::round(t)) < 1e-3; };
                // Close to a texel border, float and double may round to different texels, so
                // nearest is not compared there. The bilinear result changes smoothly across
                // borders and is checked for every coordinate.
                if (!nearedge(tu) && !nearedge(tv)) {
                    ASSERT_EQ(int(nearest[i] >> 16 & 0xFF), red(long(std::floor(tu)))) << u[i];
                    ASSERT_EQ(int(nearest[i] >> 8 & 0xFF), green(long(std::floor(tv)))) << v[i];
                }
                auto filtered = [&](double t, auto channel) {
                    if (address == raster::Address::Clamp)
                        t = std::clamp(t - 0.5, 0.0, double(size - 1));
                    else
                        t -= 0.5;
                    // The lower texel gets weight 1 - w and the next one w. For size 3 and t =
                    // 2.5, wrapping blends texels 2 and 0 equally. With clamping, t stops at size
                    // - 1, where w is 0 and the texel past the end has no influence.
                    const double f = std::floor(t), w = t - f;
                    return channel(long(f)) * (1 - w) + channel(long(f) + 1) * w;
                };
                EXPECT_NEAR(int(linear[i] >> 16 & 0xFF), filtered(tu, red), 1.5) << u[i];
                EXPECT_NEAR(int(linear[i] >> 8 & 0xFF), filtered(tv, green), 1.5) << v[i];
            }
        }
    }
}

TEST(Texture, EveryTexelFormatReadsItsColours) {
    // Red and blue sit at different non-zero indices, so for P8 a sampler that ignored the stored
    // index would fail.
    const uint32_t palette[256] = {0xFF000000, 0xFFFF0000, 0xFF0000FF};
    const Format formats[] = {Format::P8,       Format::RGB565, Format::XRGB1555, Format::ARGB1555,
                              Format::ARGB4444, Format::RGB888, Format::XRGB8888, Format::ARGB8888};
    for (Format f : formats) {
        const int bytes = raster::bytesperpixel(f);
        // Eight bytes hold two texels of the widest format; narrower formats use the front part,
        // with the second texel directly after the first.
        uint8_t texels[8] = {};
        raster::detail::storebytes(texels, bytes, raster::packargb(f, 0xFFFF0000, palette));
        raster::detail::storebytes(texels + bytes, bytes, raster::packargb(f, 0xFF0000FF, palette));
        raster::Sampler sampler;
        sampler.texels = texels;
        sampler.width = 2;
        sampler.height = 1;
        sampler.pitch = 2 * bytes;
        sampler.palette = palette;
        // Both coordinates are texel centres, where nearest has no border to round across.
        const float u[2] = {0.25f, 0.75f}, v[2] = {0.5f, 0.5f};
        uint32_t out[2];
        raster::selectsampler(f, raster::Filter::Nearest)(sampler, u, v, 2, out);
        EXPECT_EQ(out[0], 0xFFFF0000u) << "format " << int(f);
        EXPECT_EQ(out[1], 0xFF0000FFu) << "format " << int(f);
    }
}

TEST(Texture, FilterChosenByTexelsPerPixel) {
    // Eight alternating texels across two pixels: minified four times.
    const uint32_t stripes[8] = {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000,
                                 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000};
    raster::Texture texture{
        reinterpret_cast<const uint8_t*>(stripes), 8, 1, 32, Format::XRGB8888, nullptr};
    // A 2x2 texture magnified over 8x8 pixels: pixel i samples u = (i + 0.5) / 8.
    raster::Texture quad{
        reinterpret_cast<const uint8_t*>(kQuadTexels), 2, 2, 8, Format::XRGB8888, nullptr};
    // In the first two cases the quad is two pixels wide, so eight texels make four per pixel and
    // minFilter applies, although the single row is magnified vertically. Pixel 0 samples u =
    // 0.25: nearest reads texel 2, white, and linear blends texels 1 and 2 to 128. In the others,
    // two texels over eight pixels choose magFilter; pixel 3 has u = 0.4375, and linear gives
    // 0.375 * 255 = 96.
    struct Case {
        const raster::Texture* texture;
        float right; // the quad spans x in [-0.5, right)
        raster::Filter mag, min;
        int pixel, red;
    } cases[] = {
        {&texture, 1.5f, raster::Filter::Nearest, raster::Filter::Linear, 0, 128},
        {&texture, 1.5f, raster::Filter::Linear, raster::Filter::Nearest, 0, 255},
        {&quad, 7.5f, raster::Filter::Linear, raster::Filter::Nearest, 3, 96},
        {&quad, 7.5f, raster::Filter::Nearest, raster::Filter::Linear, 3, 0},
        {&quad, 7.5f, raster::Filter::Nearest, raster::Filter::Linear, 4, 255},
    };
    // Each case gives the two filters different settings, so using the wrong one changes the
    // expected red by far more than the tolerance.
    for (const Case& c : cases) {
        Canvas canvas(8, 8);
        raster::State s = canvas.state();
        s.texture = c.texture;
        s.modulate = false;
        s.magFilter = c.mag;
        s.minFilter = c.min;
        s.addressU = s.addressV = raster::Address::Clamp;
        auto corner = [](float x, float y, float u, float v) {
            raster::Vertex p = vertex(x, y);
            p.u = u;
            p.v = v;
            return p;
        };
        // Pixel centres lie at whole coordinates, so starting the quad at -0.5 puts pixel i half a
        // pixel past i steps and yields u = (i + 0.5) / width.
        const raster::Vertex a = corner(-0.5f, -0.5f, 0, 0), b = corner(c.right, -0.5f, 1, 0),
                             d = corner(c.right, 7.5f, 1, 1), e = corner(-0.5f, 7.5f, 0, 1);
        raster::drawtriangle(canvas.target(), s, a, b, d);
        raster::drawtriangle(canvas.target(), s, a, d, e);
        EXPECT_NEAR(int((canvas.argb(c.pixel, 0) >> 16) & 0xFF), c.red, 1)
            << "pixel " << c.pixel << " right " << c.right;
    }
}

} // namespace
