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

// The vertices' diffuse colours: white; one random colour per triangle; random at each vertex
// (modulating them needs the passes); random at each vertex, flat-shaded with the first's; one
// per triangle whose channels lie on a rounding step of the packing, where interpolation's
// rounding decides the byte (the spans it could move need the passes).
enum class Colour { White, PerTriangle, PerVertex, Flat, OnRoundingStep };

struct Case {
    const char* name;
    Format target;
    int depthBits; // 0: no depth test
    Compare func;
    bool write;
    bool modulate;
    Address addressU, addressV;
    int texWidth, texHeight;
    Colour colour;
    bool flatDepth; // every vertex at one depth, chosen beside a rounding step of the buffer
    raster::Filter filter = raster::Filter::Linear;
    // RGB565 texels are sampled through their widened copy; XRGB8888 ones as they are, from
    // rows padded past the texture.
    Format texels = Format::RGB565;
    float texReach = 3.0f; // texture coordinates in (0.5 - texReach, 0.5 + texReach)
};

const Case kCases[] = {
    {"LessEqual565", Format::RGB565, 16, Compare::LessEqual, true, true, Address::Wrap,
     Address::Wrap, 16, 8, Colour::White, false},
    {"Less8888", Format::XRGB8888, 16, Compare::Less, true, true, Address::Wrap, Address::Clamp, 32,
     4, Colour::White, false},
    {"GreaterNoWrite", Format::ARGB8888, 16, Compare::Greater, false, false, Address::Clamp,
     Address::Wrap, 12, 16, Colour::PerVertex, false},
    {"NotEqual1555", Format::XRGB1555, 16, Compare::NotEqual, true, false, Address::Clamp,
     Address::Clamp, 5, 3, Colour::PerVertex, false},
    {"NoDepth888", Format::RGB888, 0, Compare::Always, true, true, Address::Wrap, Address::Wrap, 1,
     1, Colour::White, false},
    {"FlatDepthOnRoundingSteps", Format::XRGB8888, 16, Compare::LessEqual, true, false,
     Address::Wrap, Address::Wrap, 8, 8, Colour::White, true},
    {"ColouredFallsBack", Format::RGB565, 16, Compare::LessEqual, true, true, Address::Wrap,
     Address::Wrap, 16, 16, Colour::PerVertex, false},
    {"NearestWidened", Format::RGB565, 16, Compare::LessEqual, true, true, Address::Wrap,
     Address::Clamp, 16, 8, Colour::White, false, raster::Filter::Nearest},
    {"NearestOpaque8888", Format::XRGB8888, 16, Compare::GreaterEqual, true, false, Address::Clamp,
     Address::Wrap, 7, 4, Colour::PerVertex, false, raster::Filter::Nearest, Format::XRGB8888},
    {"NearestNoDepth", Format::ARGB4444, 0, Compare::Always, true, false, Address::Wrap,
     Address::Wrap, 4, 32, Colour::PerVertex, false, raster::Filter::Nearest},
    // Depths clamped to a buffer of fewer bits; texel coordinates far past 2^30, where a wrap
    // reads texel 0.
    {"TwelveBitDepth", Format::XRGB8888, 12, Compare::LessEqual, true, false, Address::Wrap,
     Address::Clamp, 8, 8, Colour::White, false},
    {"FarCoordinatesWrap", Format::RGB565, 16, Compare::LessEqual, true, false, Address::Wrap,
     Address::Wrap, 16, 16, Colour::White, false, raster::Filter::Linear, Format::RGB565, 3e9f},
    {"FarCoordinatesNearest", Format::XRGB8888, 16, Compare::Less, true, false, Address::Clamp,
     Address::Wrap, 8, 4, Colour::White, false, raster::Filter::Nearest, Format::RGB565, 3e9f},
    // Texels modulated by a colour the same at every vertex, or by the first vertex's where
    // flat-shaded: every product rounded as the passes round it.
    {"TintedLessEqual565", Format::RGB565, 16, Compare::LessEqual, true, true, Address::Wrap,
     Address::Wrap, 16, 8, Colour::PerTriangle, false},
    {"TintedNoDepth8888", Format::ARGB8888, 0, Compare::Always, true, true, Address::Clamp,
     Address::Wrap, 8, 16, Colour::PerTriangle, false},
    {"TintedNearest1555", Format::XRGB1555, 16, Compare::Greater, false, true, Address::Wrap,
     Address::Clamp, 4, 8, Colour::PerTriangle, false, raster::Filter::Nearest, Format::XRGB8888},
    {"FlatTinted888", Format::RGB888, 16, Compare::Less, true, true, Address::Clamp, Address::Clamp,
     5, 7, Colour::Flat, false},
    {"TintOnRoundingSteps", Format::XRGB8888, 0, Compare::Always, true, true, Address::Wrap,
     Address::Wrap, 8, 8, Colour::OnRoundingStep, false},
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
        float tint[4] = {};
        if (c.colour == Colour::PerTriangle)
            for (float& channel : tint)
                channel = unit(random);
        if (c.colour == Colour::OnRoundingStep)
            for (float& channel : tint)
                channel = float((double(random() % 254) + 0.5) / 255.0);
        const bool perspective = t % 3 != 0; // some triangles with one rhw
        const float sharedRhw = rhw(random);
        for (int k = 0; k < 3; ++k) {
            raster::Vertex v = rastertest::vertex(x(random), y(random));
            if (c.colour == Colour::White) {
                v.r = v.g = v.b = v.a = 1.0f;
            } else if (c.colour == Colour::PerTriangle || c.colour == Colour::OnRoundingStep) {
                v.r = tint[0];
                v.g = tint[1];
                v.b = tint[2];
                v.a = tint[3];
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
    state.gouraud = c.colour != Colour::Flat;
    state.depthTest = c.depthBits != 0;
    state.depthFunc = c.func;
    state.depthWrite = c.write;
    raster::Pipeline p;
    ASSERT_TRUE(raster::makepipeline(b.canvas.target(), state, p));
    ASSERT_NE(p.magSpan, nullptr) << "no fused routine for this state";
    if (c.modulate) {
        ASSERT_NE(p.magTintedSpan, nullptr) << "no fused routine for tinted texels";
    }
    if (!fused) p.magSpan = p.minSpan = p.magTintedSpan = p.minTintedSpan = nullptr;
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
