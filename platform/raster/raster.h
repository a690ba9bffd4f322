// The CPU rasterizer: screen-space triangles and lines into a colour buffer with optional depth
// buffer, texture, blending and specular; rectangle fills of colour and depth buffers.
//
// Conventions: pixel (i, j) is sampled at its centre, the point (i, j); a pixel whose centre lies
// exactly on a triangle's left or top edge belongs to the triangle, on a right or bottom edge not,
// so triangles sharing an edge cover each pixel once. Vertex positions are snapped to 1/256 pixel.
// Colours are 0xAARRGGBB. Nothing is ever written outside the State's clip rectangle intersected
// with the buffers.
#pragma once

#include "platform/raster/pixelformat.h"

#include <cstdint>

namespace raster {

// A surface's memory, not owned.
struct PixelBuffer {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0; // bytes per row
    Format format = Format::Unknown;
    const uint32_t* palette = nullptr; // 256 0xAARRGGBB entries for P8, else null
};

// A depth buffer's memory, not owned. bits 16: one uint16 per pixel; 24 or 32: one uint32 per
// pixel. A depth z in 0..1 is stored as round(z * (2^bits - 1)), computed in double precision.
struct DepthBuffer {
    uint8_t* data = nullptr;
    int width = 0, height = 0, pitch = 0; // pitch in bytes
    int bits = 16;
};

// A texture surface's memory, not owned. Any size; texel i of a row covers u in [i/w, (i+1)/w).
struct Texture {
    const uint8_t* texels = nullptr;
    int width = 0, height = 0, pitch = 0;
    Format format = Format::Unknown;
    const uint32_t* palette = nullptr; // for P8
    // 32-bit texels whose rows hold one texel more than width, a copy of the row's first: each
    // texel and its right neighbour, wrapped, are then one 8-byte read (pitch covers the copy).
    bool wrapColumn = false;
};

// Values as D3DCMP_*: the test passes when (fragment depth) FUNC (stored depth).
enum class Compare : uint8_t {
    Never = 1,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};

// Values as D3DBLEND_*. BothSrcAlpha / BothInvSrcAlpha as the source factor set both factors
// (source: As / 1-As, destination: 1-As / As) and the destination factor is ignored.
enum class Blend : uint8_t {
    Zero = 1,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
    SrcAlphaSat,
    BothSrcAlpha,
    BothInvSrcAlpha
};

enum class Filter : uint8_t { Nearest, Linear };
enum class Address : uint8_t { Wrap, Clamp };

// How a primitive is drawn.
// The two builds of the span loops (spanloop.h): AVX2 and the SSE2 baseline every x86-64 has.
enum class SpanCode { Baseline, Avx2 };

// Avx2 where the CPU (and this build) has it, else Baseline.
SpanCode bestspancode();

// The build to run for one that is asked for: Avx2 only where bestspancode gives it.
SpanCode usablespancode(SpanCode wanted);

struct State {
    bool gouraud = true; // false: flat, the colours (diffuse and specular) of the first vertex
    // Without depthTest the depth buffer is neither read nor written.
    bool depthTest = false;
    Compare depthFunc = Compare::LessEqual;
    bool depthWrite = true;
    // Null, or a texture without texels, size or known format: untextured.
    const Texture* texture = nullptr;
    // The min filter applies where a triangle shows more than one texel per pixel (judged once
    // per primitive, at a triangle's centroid), the mag filter elsewhere.
    Filter magFilter = Filter::Nearest, minFilter = Filter::Nearest;
    Address addressU = Address::Wrap, addressV = Address::Wrap;
    bool perspective = true; // perspective-correct texture coordinates and colours
    bool modulate = true;    // texel * diffuse; false: the texel replaces colour and alpha
    bool blend = false;
    Blend srcBlend = Blend::One, dstBlend = Blend::Zero;
    bool specular = false; // add the specular rgb, saturating
    // Pixel rectangle, right/bottom exclusive; an empty rectangle draws nothing.
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    // The build of the span loops to draw with (the same pixels either way).
    SpanCode spans = SpanCode::Avx2;
};

struct Target {
    PixelBuffer color;
    DepthBuffer* depth = nullptr;
};

// A screen-space vertex.
struct Vertex {
    float x, y;       // pixels; pixel (i, j) is sampled at its centre (i, j)
    float z;          // depth, 0..1 (clamped); interpolated linearly in screen space
    float rhw;        // 1/w for perspective correction (1 for pre-transformed vertices)
    float r, g, b, a; // diffuse colour, 0..1
    float sr, sg, sb; // specular colour, 0..1
    float u, v;       // texture coordinates
};

// Vertex coordinates beyond this many pixels from the origin are refused (the primitive is not
// drawn); the device's guard band lies well inside, and it keeps the edge arithmetic exact.
constexpr float kMaxCoordinate = 1 << 20;

// Draws a filled triangle of either winding. Nothing is drawn for a P8 or Unknown target, an
// empty clip rectangle, a triangle of zero area, or a vertex with a non-finite or too large
// position, depth or rhw.
void drawtriangle(const Target&, const State&, const Vertex& v0, const Vertex& v1,
                  const Vertex& v2);

// Draws a line from v0 to v1, both end pixels included: one pixel per step along the major axis
// (x when |dx| >= |dy|), from round(v0) to round(v1) on that axis, the other coordinate being
// that of the ideal line at the pixel's centre, rounded (halves up). Attributes interpolate as
// for triangles; the texture filter is the mag filter unless the line shows more than one texel
// per pixel.
void drawline(const Target&, const State&, const Vertex& v0, const Vertex& v1);

// Sets the pixels of [left, right) x [top, bottom), clipped to the buffer, to the raw value.
void fillrect(const PixelBuffer&, int left, int top, int right, int bottom, uint32_t raw);

// Sets the depth of [left, right) x [top, bottom), clipped to the buffer, to z (0..1, clamped).
void filldepth(const DepthBuffer&, int left, int top, int right, int bottom, float z);

// The stored value of depth z (clamped to 0..1; NaN as 0) for a buffer of the given bits.
uint32_t depthvalue(float z, int bits);

} // namespace raster
