// The drawing pipeline over plain records: projection onto pixels, perspective-correct
// texturing, near-plane clipping, culling, lighting, blending and depth ordering.
#include "canvas.h"

#include "common/math/matrices.h"
#include "common/math/transforms.h"
#include "platform/direct3d/lighting.h"
#include "platform/direct3d/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kFov = float(188.4955592154 / 180); // 60 degrees, as the programs build it

D3DLVERTEX lvertex(float x, float y, float z, D3DCOLOR color, float u = 0, float v = 0) {
    return {x, y, z, 0, color, 0, u, v};
}

D3DTLVERTEX tlvertex(float x, float y, D3DCOLOR color, float z = 0.5f) {
    return {x, y, z, 1, color, 0, 0, 0};
}

// The programs' projection: 60 degrees, aspect height / width, near 1, far 10000.
D3DMATRIX programprojection(int width, int height, float znear = 1, float zfar = 10000) {
    D3DMATRIX p = zeromatrix();
    setprojectionmatrix(p, kFov, float(height) / width, znear, zfar);
    return p;
}

// Channel c (16: red, 8: green, 0: blue) of an XRGB pixel.
int channel(uint32_t xrgb, int shift) {
    return int(xrgb >> shift) & 0xFF;
}

} // namespace

// A point in the world lands on the pixel the projection and viewport mapping predict, and its
// depth is z/w as mapped by the viewport.
TEST(Projection, PointLandsOnPredictedPixel) {
    struct Case {
        float x, y, z;
    } cases[] = {{0, 0, 10}, {1, 2, 10}, {-3, -1.5f, 7}, {4, 2.5f, 20}, {-10, 6, 30}};
    for (const Case& c : cases) {
        Canvas canvas(800, 600, true);
        canvas.device.projection = programprojection(800, 600);
        const D3DLVERTEX point = lvertex(c.x, c.y, c.z, 0x00FFFFFF);
        canvas.draw(D3DPT_POINTLIST, D3DFVF_LVERTEX, &point, 1);

        // Worked out independently in double precision.
        const double cot = 1 / std::tan(double(kFov) / 2);
        const double ndcX = c.x * 0.75 * cot / c.z, ndcY = c.y * cot / c.z;
        const double q = 10000.0 / (10000.0 - 1.0);
        const double depth = (q * c.z - q) / c.z;
        const int px = int(std::lround((ndcX + 1) * 400)), py = int(std::lround((1 - ndcY) * 300));
        SCOPED_TRACE(testing::Message() << "point " << c.x << "," << c.y << "," << c.z);
        EXPECT_EQ(canvas.at(px, py), 0xFFFFFFu);
        EXPECT_EQ(canvas.count(0xFFFFFF), 1);
        EXPECT_NEAR(canvas.depthat(px, py), depth * 65535, 2.0);
    }
}

// A floor quad receding from z = 2 to z = 18 with v running along z: the texel seen on the row
// halfway up the quad on the screen is the one perspective mapping gives, far from the affine one.
TEST(Texturing, SlantedQuadSamplesPerspectiveCorrectTexels) {
    constexpr int kSide = 8;
    uint32_t texels[kSide * kSide];
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
            texels[j * kSide + i] = 0xFF000000u | uint32_t(j * 30 + 10) << 16;
    const raster::Texture texture{reinterpret_cast<const uint8_t*>(texels),
                                  kSide,
                                  kSide,
                                  kSide * 4,
                                  raster::Format::XRGB8888,
                                  nullptr};

    Canvas canvas(800, 600);
    canvas.device.projection = programprojection(800, 600);
    canvas.texture = &texture;
    const D3DLVERTEX floor[] = {
        lvertex(-1, -1, 2, 0xFFFFFFFF, 0.5f, 0), lvertex(-1, -1, 18, 0xFFFFFFFF, 0.5f, 1),
        lvertex(1, -1, 2, 0xFFFFFFFF, 0.5f, 0), lvertex(1, -1, 18, 0xFFFFFFFF, 0.5f, 1)};
    canvas.draw(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, floor);

    const double cot = 1 / std::tan(double(kFov) / 2);
    auto rowofz = [&](double z) { return (1 + cot / z) * 300; };
    const double nearRow = rowofz(2), farRow = rowofz(18);
    const int row = int(std::lround((nearRow + farRow) / 2));
    const double z = cot / (row / 300.0 - 1);
    const int perspectiveTexel = int((z - 2) / 16 * kSide);
    const int affineTexel = int((nearRow - row) / (nearRow - farRow) * kSide);
    ASSERT_GE(std::abs(perspectiveTexel - affineTexel), 3);
    EXPECT_EQ(channel(canvas.at(400, row), 16), perspectiveTexel * 30 + 10);

    // With perspective correction turned off the same pixel shows the affine texel.
    Canvas affine(800, 600);
    affine.device.projection = canvas.device.projection;
    affine.texture = &texture;
    affine.state(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
    affine.draw(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, floor);
    EXPECT_NEAR(channel(affine.at(400, row), 16), affineTexel * 30 + 10, 30);
}

// A triangle with one corner behind the eye: the part in front of the near plane is drawn and
// nothing appears on the side where the corner behind would project if it were not clipped.
TEST(Clipping, TriangleCrossingNearPlaneIsClippedNotWrapped) {
    Canvas canvas(800, 600);
    canvas.device.projection = programprojection(800, 600);
    canvas.state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    const D3DLVERTEX triangle[] = {lvertex(-2, -1, 5, 0x00FF0000), lvertex(2, -1, 5, 0x00FF0000),
                                   lvertex(0, 3, -5, 0x00FF0000)};
    canvas.draw(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, triangle);

    // The near edge lies on row (1 + cot/5) * 300, about 404; the clipped part reaches upward.
    EXPECT_EQ(canvas.at(400, 390), 0xFF0000u);
    EXPECT_EQ(canvas.at(400, 300), 0xFF0000u);
    EXPECT_EQ(canvas.at(400, 50), 0xFF0000u);
    for (int row = 410; row < 600; row += 10)
        EXPECT_EQ(canvas.at(400, row), 0u) << "row " << row;
}

// A wall far wider than the screen (its corners would lie millions of pixels away) is clipped
// to the guard band and fills the whole viewport.
TEST(Clipping, HugeTriangleFillsTheScreen) {
    Canvas canvas(800, 600);
    canvas.device.projection = programprojection(800, 600);
    const float e = 1e5f;
    const D3DLVERTEX wall[] = {lvertex(-e, e, 10, 0x00FFFFFF), lvertex(e, e, 10, 0x00FFFFFF),
                               lvertex(-e, -e, 10, 0x00FFFFFF), lvertex(e, -e, 10, 0x00FFFFFF)};
    canvas.draw(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, wall);
    EXPECT_EQ(canvas.count(0xFFFFFF), 800 * 600);
}

// A segment from in front of the eye to behind it is cut at the near plane.
TEST(Clipping, LineCrossingNearPlaneIsCut) {
    Canvas canvas(800, 600);
    canvas.device.projection = programprojection(800, 600);
    const D3DLVERTEX line[] = {lvertex(0, -1, 5, 0x0000FF00), lvertex(0, -1, -5, 0x0000FF00)};
    canvas.draw(D3DPT_LINELIST, D3DFVF_LVERTEX, line);
    EXPECT_EQ(canvas.at(400, 420), 0x00FF00u); // the visible part, below the start (~404)
    for (int row = 0; row < 400; row += 10)
        EXPECT_EQ(canvas.at(400, row), 0u) << "row " << row;
}

// Culling by screen winding (y downward): (0,0), (10,0), (0,10) is clockwise on the screen.
TEST(Culling, ByScreenWindingForEachMode) {
    const D3DTLVERTEX clockwise[] = {tlvertex(0, 0, 0xFFFFFF), tlvertex(10, 0, 0xFFFFFF),
                                     tlvertex(0, 10, 0xFFFFFF)};
    const D3DTLVERTEX counterClockwise[] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        DWORD mode;
        bool clockwiseDrawn, counterClockwiseDrawn;
    } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cull mode " << c.mode);
        Canvas cw(16, 16), ccw(16, 16);
        cw.state(D3DRENDERSTATE_CULLMODE, c.mode);
        ccw.state(D3DRENDERSTATE_CULLMODE, c.mode);
        cw.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, clockwise);
        ccw.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, counterClockwise);
        EXPECT_EQ(cw.at(2, 2) != 0, c.clockwiseDrawn);
        EXPECT_EQ(ccw.at(2, 2) != 0, c.counterClockwiseDrawn);
    }
}

// Every second triangle of a strip has its order flipped: a quad as a strip shows both halves
// under the default culling, and neither under clockwise culling.
TEST(Culling, StripKeepsOneWinding) {
    const D3DTLVERTEX quad[] = {tlvertex(0, 0, 0xFFFFFF), tlvertex(10, 0, 0xFFFFFF),
                                tlvertex(0, 10, 0xFFFFFF), tlvertex(10, 10, 0xFFFFFF)};
    Canvas shown(16, 16), hidden(16, 16);
    shown.draw(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad);
    hidden.state(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    hidden.draw(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad);
    EXPECT_EQ(shown.at(2, 2), 0xFFFFFFu);
    EXPECT_EQ(shown.at(8, 8), 0xFFFFFFu);
    EXPECT_EQ(shown.count(0xFFFFFF), 100);
    EXPECT_EQ(hidden.count(0xFFFFFF), 0);
}

// An untransformed triangle is culled by its winding after projection: the programs' clockwise
// triangle shows, the same corners in the other order do not.
TEST(Culling, UntransformedTriangleByProjectedWinding) {
    const D3DLVERTEX facing[] = {lvertex(0, 3, 10, 0x00FFFFFF), lvertex(3, -3, 10, 0x00FFFFFF),
                                 lvertex(-3, -3, 10, 0x00FFFFFF)};
    const D3DLVERTEX away[] = {facing[0], facing[2], facing[1]};
    Canvas a(800, 600), b(800, 600);
    a.device.projection = b.device.projection = programprojection(800, 600);
    a.draw(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, facing);
    b.draw(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, away);
    EXPECT_EQ(a.at(400, 300), 0xFFFFFFu);
    EXPECT_EQ(b.count(0xFFFFFF), 0);
}

// Lit vertices: material ambient x ambient level + emissive, white without a material.
TEST(Lighting, AmbientTimesMaterialAmbient) {
    D3DMATERIAL yellow{};
    yellow.dwSize = sizeof yellow;
    yellow.diffuse = yellow.ambient = {1, 1, 0, 1};
    D3DMATERIAL glowing = yellow;
    glowing.ambient = {0.5f, 0.25f, 0, 1};
    glowing.emissive = {0, 0, 0.5f, 0};
    struct Case {
        const D3DMATERIAL* material;
        D3DCOLOR ambient;
        uint32_t expected;
    } cases[] = {
        {&yellow, 0xFFFFFFFF, 0xFFFF00},  {&yellow, 0x00808080, 0x808000},
        {nullptr, 0xFFFFFFFF, 0xFFFFFF},  {nullptr, 0x00402010, 0x402010},
        {&glowing, 0x00FFFFFF, 0x804080}, {&yellow, 0x00000000, 0x000000},
    };
    const D3DVERTEX triangle[] = {
        {0, 3, 10, 0, 0, 1, 0, 0}, {3, -3, 10, 0, 0, 1, 0, 0}, {-3, 3, 10, 0, 0, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "ambient " << c.ambient << " expected " << c.expected);
        Canvas canvas(800, 600);
        canvas.fill(0x123456);
        canvas.device.projection = programprojection(800, 600);
        canvas.device.material = c.material;
        canvas.device.ambient = c.ambient;
        canvas.draw(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, triangle);
        const uint32_t p = canvas.at(400, 300);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(channel(p, shift), channel(c.expected, shift), 1);
    }
}

// A textured mesh under a white ambient and no material shows the texture as it is.
TEST(Lighting, WhiteAmbientShowsTextureUnchanged) {
    const uint32_t texel = 0xFF3A7BC4;
    const raster::Texture texture{
        reinterpret_cast<const uint8_t*>(&texel), 1, 1, 4, raster::Format::XRGB8888, nullptr};
    Canvas canvas(800, 600);
    canvas.device.projection = programprojection(800, 600);
    canvas.device.ambient = 0xFFFFFFFF;
    canvas.texture = &texture;
    const D3DVERTEX triangle[] = {
        {0, 3, 10, 0, 0, 1, 0, 0}, {3, -3, 10, 0, 0, 1, 1, 0}, {-3, 3, 10, 0, 0, 1, 0, 1}};
    canvas.draw(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, triangle);
    EXPECT_EQ(canvas.at(400, 300), texel & 0xFFFFFF);
}

// The blend factors the programs use, on a known destination.
TEST(Blending, FactorsOnKnownPixels) {
    const uint32_t dest = 0x204060;
    const D3DCOLOR source = 0x80402010; // alpha 128/255
    const double a = 128.0 / 255;
    struct Case {
        DWORD src, dst; // 0: left at its default
        double sourceFactor, destFactor;
    } cases[] = {
        {0, D3DBLEND_SRCALPHA, 1, a}, // default ONE source
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, a, 1 - a},
        {0, 0, 1, 0}, // blending on, default factors
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "src " << c.src << " dst " << c.dst);
        Canvas canvas(16, 16);
        canvas.fill(dest);
        canvas.state(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        if (c.src) canvas.state(D3DRENDERSTATE_SRCBLEND, c.src);
        if (c.dst) canvas.state(D3DRENDERSTATE_DESTBLEND, c.dst);
        const D3DTLVERTEX triangle[] = {tlvertex(0, 0, source), tlvertex(16, 0, source),
                                        tlvertex(0, 16, source)};
        canvas.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, triangle);
        for (int shift : {16, 8, 0}) {
            const double expected = std::min(255.0, channel(source, shift) * c.sourceFactor +
                                                        channel(dest, shift) * c.destFactor);
            EXPECT_NEAR(channel(canvas.at(3, 3), shift), expected, 2) << "channel " << shift;
        }
    }
}

// One colour at the three corners with alpha running from 0 to 255 along x: the blend follows
// the alpha across the triangle, so a triangle whose colour counts as constant must also have
// one alpha.
TEST(Blending, AlphaVariesAcrossATriangleOfOneColour) {
    Canvas canvas(64, 16);
    canvas.fill(0x0000FF);
    canvas.state(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    canvas.state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    canvas.state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const D3DTLVERTEX triangle[] = {tlvertex(0, 0, 0x00FF0000), tlvertex(64, 0, 0xFFFF0000),
                                    tlvertex(0, 64, 0x00FF0000)};
    canvas.draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, triangle);
    for (int x : {4, 16, 32, 48}) {
        const double alpha = (x + 0.5) / 64; // at the pixel centre, within a level or two
        SCOPED_TRACE(testing::Message() << "column " << x);
        EXPECT_NEAR(channel(canvas.at(x, 0), 16), 255 * alpha, 3);
        EXPECT_NEAR(channel(canvas.at(x, 0), 0), 255 * (1 - alpha), 3);
    }
}

// A lit vertex takes its alpha from the material's diffuse colour (its other channels come from
// the ambient terms): a quarter-transparent diffuse blends a quarter of the way.
TEST(Lighting, LitAlphaIsTheMaterialsDiffuseAlpha) {
    D3DMATERIAL material{};
    material.dwSize = sizeof material;
    material.ambient = {1, 1, 1, 1};
    material.diffuse = {0, 0, 0, 0.25f};
    const D3DVERTEX triangle[] = {
        {0, 3, 10, 0, 0, 1, 0, 0}, {3, -3, 10, 0, 0, 1, 0, 0}, {-3, 3, 10, 0, 0, 1, 0, 0}};
    Canvas canvas(800, 600);
    canvas.device.projection = programprojection(800, 600);
    canvas.device.material = &material;
    canvas.device.ambient = 0xFFFFFFFF;
    canvas.state(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    canvas.state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    canvas.state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    canvas.draw(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, triangle);
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(channel(canvas.at(400, 300), shift), 0.25 * 255, 1);
}

// Near surfaces hide far ones whichever is drawn first, by z and by w.
TEST(Depth, NearOverFarInEitherOrder) {
    const D3DLVERTEX nearQuad[] = {lvertex(-1, 1, 5, 0x00FF0000), lvertex(1, 1, 5, 0x00FF0000),
                                   lvertex(-1, -1, 5, 0x00FF0000), lvertex(1, -1, 5, 0x00FF0000)};
    const D3DLVERTEX farQuad[] = {lvertex(-8, 8, 20, 0x000000FF), lvertex(8, 8, 20, 0x000000FF),
                                  lvertex(-8, -8, 20, 0x000000FF), lvertex(8, -8, 20, 0x000000FF)};
    for (DWORD zenable : {D3DZB_TRUE, D3DZB_USEW}) {
        for (bool nearFirst : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "zenable " << zenable << " near first " << nearFirst);
            Canvas canvas(200, 150, true);
            canvas.device.projection = programprojection(200, 150, 1, 100);
            canvas.state(D3DRENDERSTATE_ZENABLE, zenable);
            const auto* first = nearFirst ? nearQuad : farQuad;
            const auto* second = nearFirst ? farQuad : nearQuad;
            canvas.draw(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, first, 4);
            canvas.draw(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, second, 4);
            EXPECT_EQ(canvas.at(100, 75), 0xFF0000u);
            EXPECT_EQ(canvas.at(100, 30), 0x0000FFu); // the far quad around the near one
            // What the buffer holds at the centre: z/w through the viewport, or w / far.
            const double q = 100.0 / 99.0;
            const double stored = zenable == D3DZB_USEW ? 5.0 / 100 : (q * 5 - q) / 5;
            EXPECT_NEAR(canvas.depthat(100, 75), stored * 65535, 3);
        }
    }
}

// With ZENABLE FALSE the later draw wins and the depth buffer stays untouched.
TEST(Depth, DisabledLeavesBufferAndDrawOrderRules) {
    Canvas canvas(200, 150, true);
    canvas.device.projection = programprojection(200, 150);
    canvas.state(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    const D3DLVERTEX nearQuad[] = {lvertex(-1, 1, 5, 0x00FF0000), lvertex(1, 1, 5, 0x00FF0000),
                                   lvertex(-1, -1, 5, 0x00FF0000), lvertex(1, -1, 5, 0x00FF0000)};
    const D3DLVERTEX farQuad[] = {lvertex(-4, 4, 20, 0x000000FF), lvertex(4, 4, 20, 0x000000FF),
                                  lvertex(-4, -4, 20, 0x000000FF), lvertex(4, -4, 20, 0x000000FF)};
    canvas.draw(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, nearQuad);
    canvas.draw(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, farQuad);
    EXPECT_EQ(canvas.at(100, 75), 0x0000FFu);
    EXPECT_EQ(canvas.depthat(100, 75), 0xFFFF);
}

// W-buffering needs a projection with a far plane; without one, depth falls back to z/w.
TEST(Depth, WMappingFromProjection) {
    const d3d::DepthMapping w = d3d::depthmapping(programprojection(800, 600, 1, 10000), true);
    EXPECT_TRUE(w.useW);
    EXPECT_NEAR(w.inverseFar, 1e-4, 1e-7);
    EXPECT_FALSE(d3d::depthmapping(d3d::identitymatrix(), true).useW);
    EXPECT_FALSE(d3d::depthmapping(programprojection(800, 600), false).useW);
}

// The viewport's window and offset move the picture: a quarter viewport in the bottom right.
TEST(Projection, ViewportOffsetAndClipRectangle) {
    Canvas canvas(200, 200);
    canvas.viewport = {sizeof(D3DVIEWPORT2), 100, 100, 100, 100, -1, 1, 2, 2, 0, 1};
    canvas.device.projection = programprojection(100, 100);
    const D3DLVERTEX big[] = {lvertex(-50, 50, 10, 0x00FFFFFF), lvertex(50, 50, 10, 0x00FFFFFF),
                              lvertex(-50, -50, 10, 0x00FFFFFF), lvertex(50, -50, 10, 0x00FFFFFF)};
    canvas.draw(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, big);
    EXPECT_EQ(canvas.count(0xFFFFFF), 100 * 100);
    EXPECT_EQ(canvas.at(150, 150), 0xFFFFFFu);
    EXPECT_EQ(canvas.at(99, 150), 0u);
}
