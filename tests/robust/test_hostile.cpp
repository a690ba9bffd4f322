// Hostile arguments to DirectDraw, Direct3D and GDI calls through a headless host: none may crash,
// hang or allocate without bound; each fails with its HRESULT or draws nothing.
#include "platform/gdi/gdi.h"
#include "tests/d3d/devicefixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t kBackground = 0x123456;

// Gives each test a device and a target filled with kBackground. A test shows that nothing was
// drawn by finding that colour in all kWidth * kHeight pixels, so drawing colours must differ from
// it.
class Hostile : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A fatal assertion inside makedevice() only leaves that function. The wrapper ends
        // SetUp() as well, before clearall() uses a viewport that may not exist.
        ASSERT_NO_FATAL_FAILURE(makedevice(true));
        clearall();
    }
    // Resets colour to kBackground and depth to 1. Tests call it between cases so that pixels left
    // by one case cannot count in the next.
    void clearall() {
        D3DRECT all{0, 0, kWidth, kHeight};
        ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1, 0),
                  D3D_OK);
    }
    // Returns the HRESULT instead of asserting on it, because callers expect refusals. All the
    // fields are filled in regardless; flags tells CreateSurface which of them to honour.
    HRESULT create(DWORD flags, DWORD caps, DWORD width, DWORD height, const DDPIXELFORMAT& format,
                   ComPtr<IDirectDrawSurface4>& out) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = flags;
        desc.ddsCaps.dwCaps = caps;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = format;
        return dd4->CreateSurface(&desc, out.put(), nullptr);
    }
    // A triangle over most of the target, as screen-space vertices.
    static std::vector<D3DTLVERTEX> triangle() {
        // Value-initialised, so the fields not set below are zero. The vertices are already in
        // screen space and bypass the transforms, which lets tests draw without setting matrices.
        std::vector<D3DTLVERTEX> v(3);
        const float xy[3][2] = {{2, 2}, {60, 2}, {2, 44}};
        for (int i = 0; i < 3; ++i) {
            v[i].sx = xy[i][0], v[i].sy = xy[i][1], v[i].sz = 0.5f, v[i].rhw = 1;
            v[i].color = 0xFFFFFFFF;
        }
        return v;
    }
};

// Marks every field that create() fills from its arguments as valid, so a refusal comes from a bad
// value and not from a missing flag.
constexpr DWORD kPlainFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;

TEST_F(Hostile, CreateSurfaceRefusesSizesFormatsAndNullPointers) {
    struct Case {
        DWORD width, height;
        DDPIXELFORMAT format;
        HRESULT expected;
    };
    DDPIXELFORMAT noBits = xrgb8888();
    noBits.dwRGBBitCount = 0;
    // The masks hold 5, 4 and 4 bits, which add up to 13, so the format is consistent in itself
    // and is refused for its unusual depth.
    DDPIXELFORMAT oddBits = rgbformat(13, 0x1F00, 0xF0, 0xF);
    const Case cases[] = {
        {0, 16, xrgb8888(), DDERR_INVALIDPARAMS},
        {16, 0, xrgb8888(), DDERR_INVALIDPARAMS},
        {0xFFFFFFFF, 16, xrgb8888(), DDERR_TOOBIGSIZE},
        {16, 0x80000000, xrgb8888(), DDERR_TOOBIGSIZE},
        {16385, 16385, xrgb8888(), DDERR_TOOBIGSIZE},
        {16, 16, noBits, DDERR_INVALIDPIXELFORMAT},
        {16, 16, oddBits, DDERR_INVALIDPIXELFORMAT},
        {16, 16, DDPIXELFORMAT{}, DDERR_INVALIDPIXELFORMAT},
    };
    // Several sizes would wrap in 32-bit arithmetic: 16 * 0x80000000 * 4 is 2^37, which wraps to
    // 0. The 16385 square needs 1,073,872,900 bytes, which still fits, so catching overflow alone
    // is not enough to refuse it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ComPtr<IDirectDrawSurface4> s;
        EXPECT_EQ(create(kPlainFlags, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, c.width,
                         c.height, c.format, s),
                  c.expected);
        // A failed call must leave no surface behind in the output pointer.
        EXPECT_EQ(s.get(), nullptr);
        ComPtr<IDirectDrawSurface4> z;
        DDPIXELFORMAT zformat{};
        zformat.dwSize = sizeof zformat;
        zformat.dwFlags = DDPF_ZBUFFER;
        zformat.dwZBufferBitDepth = 16;
        // The bad sizes are repeated for a 16-bit depth buffer. Format cases are left out because
        // zformat replaces the format under test and their 16 by 16 size is acceptable.
        if (c.expected != DDERR_INVALIDPIXELFORMAT) {
            EXPECT_EQ(create(kPlainFlags, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, c.width, c.height,
                             zformat, z),
                      c.expected);
            EXPECT_EQ(z.get(), nullptr);
        }
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(dd4->CreateSurface(&desc, nullptr, nullptr), DDERR_INVALIDPARAMS);
    ComPtr<IDirectDrawSurface4> s;
    EXPECT_EQ(dd4->CreateSurface(nullptr, s.put(), nullptr), DDERR_INVALIDPARAMS);
    // The output pointer is valid this time, so the zero structure size has to be noticed.
    desc.dwSize = 0;
    EXPECT_EQ(dd4->CreateSurface(&desc, s.put(), nullptr), DDERR_INVALIDPARAMS);
}

// Rectangles past the edges are clipped to the surfaces; inverted ones are refused.
TEST_F(Hostile, BltClipsOrRefusesBadRectangles) {
    ComPtr<IDirectDrawSurface4> source =
        surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 8, 8, xrgb8888());
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0xFF0000;
    // One rectangle is inverted in x (10 to 5) and the other in y. Each is tried as a destination
    // and as a source, and must be refused rather than swapped or clipped.
    for (RECT inverted : {RECT{10, 10, 5, 20}, RECT{10, 10, 20, 5}}) {
        RECT r = inverted;
        EXPECT_EQ(target->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx),
                  DDERR_INVALIDRECT);
        EXPECT_EQ(target->Blt(nullptr, source.get(), &r, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    }
    // A copy without a source and a colour fill without its DDBLTFX both lack what the operation
    // needs.
    EXPECT_EQ(target->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr),
              DDERR_INVALIDPARAMS);
    // Left equals right, so the width is zero. Whether these calls succeed is left open; only the
    // untouched target is checked.
    RECT empty{10, 10, 10, 20};
    target->Blt(&empty, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    target->Blt(&empty, source.get(), nullptr, DDBLT_WAIT, nullptr);
    target->Blt(nullptr, source.get(), &empty, DDBLT_WAIT, nullptr);
    EXPECT_EQ(countpixels(kBackground), kWidth * kHeight);

    // Rectangles whose sides do not fit in an int's range of differences.
    const RECT extreme[] = {
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
        {-1000000000, 0, 1000000000, kHeight},
        {kWidth - 1, kHeight - 1, INT32_MAX, INT32_MAX},
    };
    // The first rectangle is 2^32 - 1 wide, which wraps to -1 in a signed 32-bit difference and
    // would look inverted. The fill below must still return DD_OK.
    for (const RECT& e : extreme) {
        RECT r = e;
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top));
        clearall();
        // The copies only have to return, so their results are ignored. The fill comes last, so
        // that its colour lies over whatever they left.
        target->Blt(&r, source.get(), nullptr, DDBLT_WAIT, nullptr);
        target->Blt(nullptr, source.get(), &r, DDBLT_WAIT, nullptr);
        target->Blt(&r, source.get(), &r, DDBLT_WAIT, nullptr);
        ASSERT_EQ(target->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        // True for the first two rectangles. The third starts at the last pixel of the target, so
        // the fill must leave other pixels alone.
        const bool whole = r.left <= 0 && r.top <= 0 && r.right >= kWidth && r.bottom >= kHeight;
        EXPECT_EQ(countpixels(0xFF0000) == kWidth * kHeight, whole);
    }
}

TEST_F(Hostile, DrawPrimitiveRefusesBadVertexListsAndDrawsNothing) {
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    std::vector<D3DTLVERTEX> v = triangle();
    WORD indices[3] = {0, 1, 2};
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, nullptr, 3, 0),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, nullptr, 3, indices,
                                           3, 0),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 3,
                                           nullptr, 3, 0),
              DDERR_INVALIDPARAMS);
    // A count far beyond the list given: refused before any vertex past it is read.
    for (DWORD huge : {0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), huge, 0),
                  DDERR_INVALIDPARAMS);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), huge,
                                               indices, 3, 0),
                  DDERR_INVALIDPARAMS);
        // Multiplying by 3 keeps whole triangles except where it wraps: 0xFFFFFFFF * 3 becomes
        // 0xFFFFFFFD. All three products remain far above the three indices supplied.
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 3,
                                               indices, huge * 3, 0),
                  DDERR_INVALIDPARAMS);
    }
    // An unknown primitive type and a vertex format with all bits set must fail, but the exact
    // error code is left open.
    EXPECT_TRUE(FAILED(
        device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(99), D3DFVF_TLVERTEX, v.data(), 3, 0)));
    EXPECT_TRUE(FAILED(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0xFFFFFFFF, v.data(), 3, 0)));
    // Too few vertices for one primitive: nothing to draw.
    for (D3DPRIMITIVETYPE type : {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN,
                                  D3DPT_LINELIST, D3DPT_LINESTRIP, D3DPT_POINTLIST})
        for (DWORD count : {0u, 1u, 2u}) {
            // One point or two line vertices already make a primitive, so those counts are skipped
            // here; they would draw and spoil the final pixel count.
            if (type == D3DPT_POINTLIST && count > 0) continue;
            if ((type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) && count > 1) continue;
            SCOPED_TRACE(std::to_string(type) + " of " + std::to_string(count));
            device->DrawPrimitive(type, D3DFVF_TLVERTEX, v.data(), count, 0);
            // Here the vertex list is complete and only the index count is short.
            device->DrawIndexedPrimitive(type, D3DFVF_TLVERTEX, v.data(), 3, indices, count, 0);
        }
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // One count at the end covers all the calls above, since nothing clears the target in between.
    EXPECT_EQ(countpixels(kBackground), kWidth * kHeight);
}

TEST_F(Hostile, NonFiniteVerticesAndMatricesDrawNothingWrong) {
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    auto drawwith = [&](float bad) {
        // Each pass rebuilds the triangle and spoils one field of the second vertex, so the fields
        // are tested separately. The line uses the first two vertices and therefore includes the
        // bad one.
        for (int field = 0; field < 4; ++field) {
            std::vector<D3DTLVERTEX> v = triangle();
            float* f[4] = {&v[1].sx, &v[1].sy, &v[1].sz, &v[1].rhw};
            *f[field] = bad;
            device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 3, 0);
            device->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, v.data(), 2, 0);
        }
    };
    drawwith(nan);
    EXPECT_EQ(countpixels(kBackground), kWidth * kHeight) << "a NaN vertex drew something";
    // Infinite and extreme values may draw something, so no pixels are counted and the target is
    // cleared afterwards. As rhw, 1e-30 is finite but has a reciprocal near 1e30.
    for (float bad : {inf, -inf, 1e30f, -1e30f, 1e-30f})
        drawwith(bad);
    // Untransformed vertices through a matrix of NaNs: taken, and nothing drawn with it.
    clearall();
    D3DMATRIX m{};
    // D3DMATRIX lays out its sixteen floats one after another, so a pointer to the first reaches
    // all of them.
    float* cells = &m._11;
    for (int i = 0; i < 16; ++i)
        cells[i] = nan;
    EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &m), D3D_OK);
    D3DLVERTEX lit[3]{};
    lit[1].x = 1, lit[2].y = 1, lit[0].z = lit[1].z = lit[2].z = 2;
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, lit, 3, 0);
    EXPECT_EQ(countpixels(kBackground), kWidth * kHeight) << "a NaN matrix drew something";
    EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_TRUE(FAILED(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(0), &m)));
    EXPECT_TRUE(FAILED(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(0x7FFFFFFF), &m)));
    // The device still draws afterwards.
    std::vector<D3DTLVERTEX> v = triangle();
    // The NaN world matrix is still set, but these vertices are already transformed and do not use
    // it. Fewer background pixels afterwards prove that the triangle was drawn.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 3, 0), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_LT(countpixels(kBackground), kWidth * kHeight);
}

TEST_F(Hostile, OutOfRangeStatesAreRefusedAndValuesDoNotCrash) {
    EXPECT_TRUE(FAILED(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(0xFFFFFFF), 1)));
    EXPECT_TRUE(FAILED(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(-1), 1)));
    EXPECT_TRUE(FAILED(device->GetRenderState(D3DRENDERSTATE_ZENABLE, nullptr)));
    DWORD value = 0;
    EXPECT_TRUE(FAILED(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(100000), &value)));
    // Every known state given values out of its range, then a draw with them.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    std::vector<D3DTLVERTEX> v = triangle();
    // Results are ignored because not every number in the range need be a state. Nothing is
    // restored, so each draw also runs with the bad values accepted earlier, and 1000 is the last
    // one tried for each state.
    for (DWORD state = 1; state < 256; ++state)
        for (DWORD bad : {0xFFFFFFFFu, 0x7FFFFFFFu, 1000u}) {
            device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), bad);
            device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 3, 0);
        }
    EXPECT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(Hostile, Clear2ClipsOrRefusesBadRectangles) {
    struct Case {
        D3DRECT rect;
        int cleared; // pixels of the new colour afterwards
    };
    // The second rectangle begins at (kWidth, kHeight), one past the last pixel in both
    // directions, so clipping leaves nothing of it. The last two reach past all sides and must
    // clear exactly the whole target.
    const Case cases[] = {
        {{30, 30, 10, 10}, 0}, // inverted
        {{kWidth, kHeight, kWidth + 5, kHeight + 5}, 0},
        {{-100000, -100000, 100000, 100000}, kWidth * kHeight},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, kWidth * kHeight},
    };
    for (const Case& c : cases) {
        clearall();
        D3DRECT r = c.rect;
        viewport->Clear2(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF, 0.5f, 0);
        EXPECT_EQ(countpixels(0xFF00FF), c.cleared)
            << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2;
    }
    // A count of one promises a rectangle, so a null list is refused.
    EXPECT_TRUE(FAILED(viewport->Clear2(1, nullptr, D3DCLEAR_TARGET, 0, 1, 0)));
    D3DRECT all{0, 0, kWidth, kHeight};
    // Depths that are NaN or far outside 0 to 1 only have to be survived; neither the results nor
    // the depth buffer is checked.
    viewport->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, std::numeric_limits<float>::quiet_NaN(), 0);
    viewport->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, -1e30f, 0);
    viewport->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, 1e30f, 0);
}

// Uses no device fixture, so it starts a headless host itself and must finish it at the end. It
// writes its broken files to the temporary folder first.
TEST(HostileGdi, LoadImageRefusesWhatIsNotABitmapFile) {
    host::Settings settings;
    settings.headless = true;
    host::startwith("test_robust", settings, host::builtinprofile(), {});
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string empty = (folder / "demo3d-robust-empty.bmp").string();
    const std::string truncated = (folder / "demo3d-robust-truncated.bmp").string();
    const std::string hugeHeader = (folder / "demo3d-robust-huge.bmp").string();
    std::ofstream(empty, std::ios::binary).flush();
    // Starts with the bitmap signature but ends inside the 14-byte file header.
    std::ofstream(truncated, std::ios::binary) << "BM\x36\x00\x00\x00\x00\x00";
    {
        // A header claiming 2^31-1 x 2^31-1 pixels at 32 bits, and no pixels after it.
        unsigned char header[54] = {'B',  'M',  54,   0,    0,    0,    0, 0, 0,    0,
                                    54,   0,    0,    0,    40,   0,    0, 0, 0xFF, 0xFF,
                                    0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 32,   0};
        // The 54 bytes are a 14-byte file header and a 40-byte info header. Fields are
        // little-endian, so FF FF FF 7F reads as 2^31 - 1. At four bytes a pixel the image would
        // need just under 2^64 bytes, so the loader must refuse it before trying to allocate.
        std::ofstream(hugeHeader, std::ios::binary)
            .write(reinterpret_cast<const char*>(header), sizeof header);
    }
    // The folder itself is included as a path that exists but cannot be read as a file.
    for (const std::string& path : {folder.string(), empty, truncated, hugeHeader,
                                    std::string("/no/such/file.bmp"), std::string("")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                             LR_LOADFROMFILE | LR_CREATEDIBSECTION),
                  nullptr);
    }
    EXPECT_EQ(LoadImageA(nullptr, nullptr, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    BITMAP bitmap{};
    EXPECT_EQ(GetObjectA(nullptr, sizeof bitmap, &bitmap), 0);
    // GetObjectA returns the number of bytes stored, so 0 means failure. The made-up handle must
    // be rejected without being followed as a pointer.
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(0x1234), sizeof bitmap, &bitmap), 0);
    // Removes only the files created above. The checks before it are EXPECT, so a failed one still
    // reaches this cleanup and the host's shutdown.
    for (const std::string& path : {empty, truncated, hugeHeader})
        std::filesystem::remove(path);
    host::finish();
}

} // namespace
