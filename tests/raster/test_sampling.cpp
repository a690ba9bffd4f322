#include "canvas.h"
#include "platform/raster/pixelformat.h"
#include "platform/raster/spanloop.h"
#include "platform/raster/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using raster::Format;

namespace {

raster::Sampler samplerof(const std::vector<uint8_t>& texels, int width, int height, int bytes,
                          const uint32_t* palette) {
    raster::Sampler s;
    s.texels = texels.data();
    s.width = width;
    s.height = height;
    s.pitch = width * bytes;
    s.palette = palette;
    return s;
}

// Each channel of a times that of b over 255, rounded.
uint32_t modulate(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        out |= uint32_t(std::lround(double(x * y) / 255.0)) << shift;
    }
    return out;
}

} // namespace

// Every raw value of each 16-bit format, read at its texel's centre, is the colour unpackargb
// gives it.
TEST(Sampling, EverySixteenBitValueReadsAsItsColour) {
    for (Format f : {Format::RGB565, Format::XRGB1555, Format::ARGB1555, Format::ARGB4444}) {
        std::vector<uint8_t> texels(65536 * 2);
        for (uint32_t raw = 0; raw < 65536; ++raw)
            raster::detail::storebytes(&texels[raw * 2], 2, raw);
        const raster::Sampler s = samplerof(texels, 256, 256, 2, nullptr);
        std::vector<float> u(256), v(256);
        std::vector<uint32_t> out(256);
        for (int row = 0; row < 256; ++row) {
            for (int i = 0; i < 256; ++i) {
                u[i] = (float(i) + 0.5f) / 256;
                v[i] = (float(row) + 0.5f) / 256;
            }
            raster::selectsampler(f, raster::Filter::Nearest)(s, u.data(), v.data(), 256,
                                                              out.data());
            for (int i = 0; i < 256; ++i) {
                const uint32_t raw = uint32_t(row * 256 + i);
                ASSERT_EQ(out[i], raster::unpackargb(f, raw, nullptr))
                    << "format " << int(f) << " raw " << raw;
            }
        }
    }
}

// A pixel's filtered texel does not depend on the span it is sampled in: spans of every length
// up to a full run (so every grouping of pixels the sampler makes) give what each coordinate
// gives on its own, in every texel format, with both addressing modes.
TEST(Sampling, BilinearSpansAgreeWithSinglePixels) {
    std::mt19937 random(7);
    const uint32_t palette[256] = {0xFF102030, 0x80FFEE00, 0x00FFFFFF, 0xFF00FF00};
    const Format formats[] = {Format::P8,       Format::RGB565, Format::XRGB1555, Format::ARGB1555,
                              Format::ARGB4444, Format::RGB888, Format::XRGB8888, Format::ARGB8888};
    for (Format f : formats) {
        const int bytes = raster::bytesperpixel(f), width = 13, height = 16;
        std::vector<uint8_t> texels(size_t(width * height * bytes));
        for (uint8_t& b : texels)
            b = uint8_t(f == Format::P8 ? random() % 4 : random());
        raster::Sampler s = samplerof(texels, width, height, bytes, palette);
        for (raster::Address address : {raster::Address::Wrap, raster::Address::Clamp}) {
            s.addressU = s.addressV = address;
            const raster::SampleFn linear = raster::selectsampler(f, raster::Filter::Linear);
            std::uniform_real_distribution<float> coordinate(-2.0f, 3.0f);
            for (int n = 1; n <= 64; ++n) {
                std::vector<float> u(static_cast<size_t>(n)), v(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    u[i] = coordinate(random);
                    v[i] = coordinate(random);
                }
                std::vector<uint32_t> span(static_cast<size_t>(n));
                linear(s, u.data(), v.data(), n, span.data());
                for (int i = 0; i < n; ++i) {
                    uint32_t alone = 0;
                    linear(s, &u[i], &v[i], 1, &alone);
                    ASSERT_EQ(span[i], alone)
                        << "format " << int(f) << " span " << n << " pixel " << i;
                }
            }
        }
    }
}

// A colour that is the same at the three vertices fills the triangle in exactly that colour,
// with perspective (rhw varying a hundredfold) and without, blended or not, and a white one
// leaves the texels as they are. The colours lie away from rounding steps: 0.3 * 255 = 76.5
// would not, and is left out.
TEST(Shading, ConstantColourFillsExactly) {
    struct Case {
        float r, g, b, a;
        bool perspective, blend;
    };
    const Case cases[] = {{1, 1, 1, 1, true, false},
                          {1, 1, 1, 1, false, false},
                          {0.2f, 0.6f, 0.8f, 0.75f, true, false},
                          {0.2f, 0.6f, 0.8f, 0.75f, false, true},
                          {0, 0.4f, 1, 0.25f, true, true}};
    const uint32_t texels[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
    raster::Texture texture{
        reinterpret_cast<const uint8_t*>(texels), 2, 2, 8, Format::XRGB8888, nullptr};
    for (const Case& c : cases) {
        for (bool textured : {false, true}) {
            rastertest::Canvas canvas(96, 64);
            canvas.clear(0xFF000000);
            raster::State s = canvas.state();
            s.blend = c.blend;
            s.srcBlend = raster::Blend::One;
            s.dstBlend = raster::Blend::One; // onto black: the colour itself
            s.texture = textured ? &texture : nullptr;
            raster::Vertex v[3] = {rastertest::vertex(-10, -10, c.r, c.g, c.b, c.a),
                                   rastertest::vertex(200, -10, c.r, c.g, c.b, c.a),
                                   rastertest::vertex(-10, 150, c.r, c.g, c.b, c.a)};
            if (c.perspective) v[1].rhw = 0.01f, v[2].rhw = 0.5f;
            raster::drawtriangle(canvas.target(), s, v[0], v[1], v[2]);
            auto byte = [](float channel) { return uint32_t(std::lround(channel * 255.0)); };
            const uint32_t expected = byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x) {
                    const uint32_t got = canvas.argb(x, y) & 0xFFFFFF;
                    if (!textured) {
                        ASSERT_EQ(got, expected) << x << "," << y;
                    } else {
                        // Each pixel shows one of the four texels (nearest), modulated by the
                        // colour: unchanged by white.
                        bool found = false;
                        for (uint32_t t : texels)
                            found |= got == (modulate(t, expected) & 0xFFFFFF);
                        ASSERT_TRUE(found) << x << "," << y << " " << std::hex << got;
                    }
                }
        }
    }
}

// A texture expanded to 32-bit texels samples to the same colours as the texture itself, in
// every format the expansion is for, with both filters and both addressing modes.
TEST(Sampling, ExpandedTextureSamplesAlike) {
    std::mt19937 random(11);
    const uint32_t palette[256] = {0xFF102030, 0x80FFEE00, 0x00FFFFFF, 0xFF00FF00};
    const Format formats[] = {Format::P8,       Format::RGB565,   Format::XRGB1555,
                              Format::ARGB1555, Format::ARGB4444, Format::RGB888};
    std::vector<float> u(300), v(300);
    std::uniform_real_distribution<float> coordinate(-1.5f, 2.5f);
    for (size_t i = 0; i < u.size(); ++i) {
        u[i] = coordinate(random);
        v[i] = coordinate(random);
    }
    const int n = int(u.size());
    for (Format f : formats) {
        ASSERT_TRUE(raster::expandable(f)) << int(f);
        const int bytes = raster::bytesperpixel(f), width = 12, height = 7;
        std::vector<uint8_t> texels(size_t(width * height * bytes) + 3);
        for (uint8_t& b : texels)
            b = uint8_t(f == Format::P8 ? random() % 4 : random());
        const raster::Texture texture{texels.data(), width, height, width * bytes, f, palette};
        std::vector<uint32_t> expandedTexels;
        raster::Texture expanded;
        ASSERT_TRUE(raster::expandtexture(texture, expandedTexels, expanded));
        for (raster::Filter filter : {raster::Filter::Nearest, raster::Filter::Linear})
            for (raster::Address address : {raster::Address::Wrap, raster::Address::Clamp}) {
                raster::State state;
                state.addressU = state.addressV = address;
                raster::Sampler original, copy;
                state.texture = &texture;
                ASSERT_TRUE(raster::makesampler(state, original));
                state.texture = &expanded;
                ASSERT_TRUE(raster::makesampler(state, copy));
                std::vector<uint32_t> a(u.size()), b(u.size());
                raster::selectsampler(f, filter)(original, u.data(), v.data(), n, a.data());
                raster::selectsampler(expanded.format, filter)(copy, u.data(), v.data(), n,
                                                               b.data());
                EXPECT_TRUE(a == b) << "format " << int(f);
            }
    }
    EXPECT_FALSE(raster::expandable(Format::XRGB8888));
    EXPECT_FALSE(raster::expandable(Format::Unknown));
    const raster::Texture empty{};
    std::vector<uint32_t> none;
    raster::Texture out;
    EXPECT_FALSE(raster::expandtexture(empty, none, out));
}

// The AVX2 build of the bilinear sampler gives the baseline's colours, texel for texel: 32-bit
// textures of odd, power-of-two and single-texel sizes (one with a padded pitch), wrapped or
// clamped on each axis, over spans of every grouping the builds make, with coordinates on and
// beyond the edges, at texel centres and borders, and not finite.
TEST(Sampling, BilinearBuildsAgree) {
    if (raster::bestspancode() != raster::SpanCode::Avx2) GTEST_SKIP() << "no AVX2 build here";
    struct Size {
        int width, height, pitch;
    };
    const Size sizes[] = {{1, 1, 4}, {2, 3, 8}, {13, 16, 52}, {16, 16, 64}, {64, 5, 260}};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float special[] = {0.0f,   1.0f, -1.0f, 0.5f, 1e-9f, 0.99999994f, 1e20f,
                             -1e20f, inf,  -inf,  nan,  2.25f, -0.125f,     3.0f};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-3.0f, 4.0f);
    const int n = 150; // over two runs of a full span
    // Scattered coordinates, then a slow ramp across the texture's right and bottom edges, as
    // a magnified texture gives (most groups of pixels then read neighbouring texels).
    std::vector<float> u(2 * n), v(2 * n);
    for (int i = 0; i < n; ++i) {
        const bool pick = i % 5 == 0;
        u[size_t(i)] = pick ? special[size_t(i / 5) % std::size(special)] : coordinate(random);
        v[size_t(i)] = pick ? special[size_t(i / 3) % std::size(special)] : coordinate(random);
        u[size_t(n + i)] = 0.8f + 0.003f * float(i);
        v[size_t(n + i)] = 0.9f + 0.001f * float(i);
    }
    const raster::Address modes[] = {raster::Address::Wrap, raster::Address::Clamp};
    for (Format f : {Format::XRGB8888, Format::ARGB8888})
        for (const Size& size : sizes) {
            std::vector<uint8_t> texels(size_t(size.pitch * size.height));
            for (uint8_t& b : texels)
                b = uint8_t(random());
            raster::Sampler s = samplerof(texels, size.width, size.height, 4, nullptr);
            s.pitch = size.pitch;
            for (raster::Address addressU : modes)
                for (raster::Address addressV : modes) {
                    s.addressU = addressU;
                    s.addressV = addressV;
                    for (int first : {0, n})
                        for (int count : {1, 7, 8, 9, 15, 16, 17, 31, 63, 64, 65, 72, n}) {
                            std::vector<uint32_t> wide(static_cast<size_t>(count)), baseline(wide);
                            for (raster::SpanCode code :
                                 {raster::SpanCode::Avx2, raster::SpanCode::Baseline}) {
                                s.spans = code;
                                raster::selectsampler(f, raster::Filter::Linear, code)(
                                    s, &u[size_t(first)], &v[size_t(first)], count,
                                    code == raster::SpanCode::Avx2 ? wide.data() : baseline.data());
                            }
                            for (int i = 0; i < count; ++i)
                                ASSERT_EQ(wide[size_t(i)], baseline[size_t(i)])
                                    << "format " << int(f) << " size " << size.width << "x"
                                    << size.height << " span " << count << " pixel " << i << " at ("
                                    << u[size_t(first + i)] << ", " << v[size_t(first + i)] << ")";
                        }
                }
        }
}
