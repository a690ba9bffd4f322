// The fused span routines against the separate passes they stand in for: the same triangles
// drawn both ways, in each state a routine is built for and in each build of the span loops, must
// leave the same colour and depth bytes.
#include "canvas.h"
#include "platform/raster/fragment.h"
#include "platform/raster/spanloop.h"
#include "platform/raster/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using raster::Address;
using raster::Compare;
using raster::Format;

namespace {

struct Case {
    const char* name;
    Format target;
    int depthBits; // 0: no depth test
    Compare func;
    bool write;
    bool modulate;
    Address addressU, addressV;
    int texWidth, texHeight;
    bool white;     // vertex colours white (else random: modulating needs the passes)
    bool flatDepth; // every vertex at one depth, chosen beside a rounding step of the buffer
    raster::Filter filter = raster::Filter::Linear;
    // RGB565 texels are sampled through their widened copy; XRGB8888 ones as they are, from
    // rows padded past the texture.
    Format texels = Format::RGB565;
    float texReach = 3.0f; // texture coordinates in (0.5 - texReach, 0.5 + texReach)
};

const Case kCases[] = {
    {"LessEqual565", Format::RGB565, 16, Compare::LessEqual, true, true, Address::Wrap,
     Address::Wrap, 16, 8, true, false},
    {"Less8888", Format::XRGB8888, 16, Compare::Less, true, true, Address::Wrap, Address::Clamp, 32,
     4, true, false},
    {"GreaterNoWrite", Format::ARGB8888, 16, Compare::Greater, false, false, Address::Clamp,
     Address::Wrap, 12, 16, false, false},
    {"NotEqual1555", Format::XRGB1555, 16, Compare::NotEqual, true, false, Address::Clamp,
     Address::Clamp, 5, 3, false, false},
    {"NoDepth888", Format::RGB888, 0, Compare::Always, true, true, Address::Wrap, Address::Wrap, 1,
     1, true, false},
    {"FlatDepthOnRoundingSteps", Format::XRGB8888, 16, Compare::LessEqual, true, false,
     Address::Wrap, Address::Wrap, 8, 8, true, true},
    {"ColouredFallsBack", Format::RGB565, 16, Compare::LessEqual, true, true, Address::Wrap,
     Address::Wrap, 16, 16, false, false},
    {"NearestWidened", Format::RGB565, 16, Compare::LessEqual, true, true, Address::Wrap,
     Address::Clamp, 16, 8, true, false, raster::Filter::Nearest},
    {"NearestOpaque8888", Format::XRGB8888, 16, Compare::GreaterEqual, true, false, Address::Clamp,
     Address::Wrap, 7, 4, false, false, raster::Filter::Nearest, Format::XRGB8888},
    {"NearestNoDepth", Format::ARGB4444, 0, Compare::Always, true, false, Address::Wrap,
     Address::Wrap, 4, 32, false, false, raster::Filter::Nearest},
    // Depths clamped to a buffer of fewer bits; texel coordinates far past 2^30, where a wrap
    // reads texel 0.
    {"TwelveBitDepth", Format::XRGB8888, 12, Compare::LessEqual, true, false, Address::Wrap,
     Address::Clamp, 8, 8, true, false},
    {"FarCoordinatesWrap", Format::RGB565, 16, Compare::LessEqual, true, false, Address::Wrap,
     Address::Wrap, 16, 16, true, false, raster::Filter::Linear, Format::RGB565, 3e9f},
    {"FarCoordinatesNearest", Format::XRGB8888, 16, Compare::Less, true, false, Address::Clamp,
     Address::Wrap, 8, 4, true, false, raster::Filter::Nearest, Format::RGB565, 3e9f},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// A float depth whose stored 16-bit value z * 65535 + 0.5 lies within 2^-20 of a whole number
// (so the float ramp cannot tell how it rounds), near a random level.
float depthbesidestep(std::mt19937& random) {
    for (;;) {
        const double level = double(random() % 65000 + 200);
        const float z = float((level - 0.5) / 65535.0);
        for (float f = z, k = 0; k < 64; ++k, f = std::nextafter(f, 1.0f)) {
            const double at = double(f) * 65535.0 + 0.5;
            if (std::fabs(at - std::round(at)) < 0x1p-20) return f;
        }
    }
}

struct Scene {
    std::vector<raster::Vertex> vertices; // three per triangle
};

Scene makescene(const Case& c, std::mt19937& random, int width, int height) {
    std::uniform_real_distribution<float> x(-20.0f, float(width) + 20),
        y(-20.0f, float(height) + 20);
    // Depths a little past 0..1 too: the stored values are clamped.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), depth(-0.1f, 1.1f), rhw(0.05f, 4.0f),
        tex(0.5f - c.texReach, 0.5f + c.texReach);
    Scene scene;
    for (int t = 0; t < 60; ++t) {
        const float flat = c.flatDepth ? depthbesidestep(random) : 0.0f;
        const bool perspective = t % 3 != 0; // some triangles with one rhw
        const float sharedRhw = rhw(random);
        for (int k = 0; k < 3; ++k) {
            raster::Vertex v = rastertest::vertex(x(random), y(random));
            if (c.white) {
                v.r = v.g = v.b = v.a = 1.0f;
            } else {
                v.r = unit(random);
                v.g = unit(random);
                v.b = unit(random);
                v.a = unit(random);
            }
            v.z = c.flatDepth ? flat : depth(random);
            v.rhw = perspective ? rhw(random) : sharedRhw;
            v.u = tex(random);
            v.v = tex(random);
            scene.vertices.push_back(v);
        }
    }
    return scene;
}

struct Buffers {
    rastertest::Canvas canvas;
    explicit Buffers(const Case& c) : canvas(97, 61, c.target, c.depthBits) {}
};

// Draws the scene into buffers (filled alike beforehand) in one build of the span loops, with
// the fused routines or without.
void draw(const Case& c, const raster::Texture& texture, const Scene& scene, raster::SpanCode build,
          bool fused, Buffers& b) {
    raster::State state = b.canvas.state();
    state.spans = build;
    state.texture = &texture;
    state.magFilter = state.minFilter = c.filter;
    state.addressU = c.addressU;
    state.addressV = c.addressV;
    state.modulate = c.modulate;
    state.depthTest = c.depthBits != 0;
    state.depthFunc = c.func;
    state.depthWrite = c.write;
    raster::Pipeline p;
    ASSERT_TRUE(raster::makepipeline(b.canvas.target(), state, p));
    ASSERT_NE(p.magSpan, nullptr) << "no fused routine for this state";
    if (!fused) p.magSpan = p.minSpan = nullptr;
    for (size_t k = 0; k + 2 < scene.vertices.size(); k += 3)
        raster::drawtriangle(p, scene.vertices[k], scene.vertices[k + 1], scene.vertices[k + 2]);
}

class FusedSpans : public ::testing::TestWithParam<Case> {};

TEST_P(FusedSpans, DrawWhatThePassesDraw) {
    const Case& c = GetParam();
    std::mt19937 random(17);
    const int bytes = raster::bytesperpixel(c.texels), pitch = (c.texWidth + 3) * bytes;
    std::vector<uint8_t> texels(size_t(pitch * c.texHeight));
    for (uint8_t& t : texels)
        t = uint8_t(random());
    const raster::Texture source{texels.data(), c.texWidth, c.texHeight, pitch, c.texels, nullptr};
    std::vector<uint32_t> wide;
    raster::Texture texture = source;
    if (raster::expandable(c.texels)) {
        ASSERT_TRUE(raster::expandtexture(source, wide, texture));
    }

    std::vector<raster::SpanCode> builds = {raster::SpanCode::Baseline};
    if (raster::bestspancode() == raster::SpanCode::Avx2) builds.push_back(raster::SpanCode::Avx2);
    for (raster::SpanCode build : builds) {
        const Scene scene = makescene(c, random, 97, 61);
        Buffers fused(c), passes(c);
        for (size_t i = 0; i < fused.canvas.pixels.size(); ++i)
            fused.canvas.pixels[i] = passes.canvas.pixels[i] = uint8_t(random());
        // Stored depths spread over the range, many of them equal to what the triangles bring.
        for (size_t i = 0; i + 1 < fused.canvas.depth.size(); i += 2) {
            const uint16_t z = uint16_t(i % 7 == 0 ? 0xFFFF : random());
            std::memcpy(&fused.canvas.depth[i], &z, 2);
            std::memcpy(&passes.canvas.depth[i], &z, 2);
        }
        draw(c, texture, scene, build, true, fused);
        draw(c, texture, scene, build, false, passes);
        EXPECT_TRUE(fused.canvas.pixels == passes.canvas.pixels)
            << "colours differ, build " << int(build);
        EXPECT_TRUE(fused.canvas.depth == passes.canvas.depth)
            << "depths differ, build " << int(build);
    }
}

INSTANTIATE_TEST_SUITE_P(States, FusedSpans, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
