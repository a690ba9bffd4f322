// The device, viewport, material and texture objects through their interfaces, on real surfaces.
#include "devicefixture.h"

#include "common/math/transforms.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Builds a vertex already in screen space: rhw is fixed at 1 and specular at 0, so the tests vary
// just position, depth, diffuse colour and texture coordinates.
D3DTLVERTEX tl(float x, float y, D3DCOLOR color, float z = 0.5f, float u = 0, float v = 0) {
    return {x, y, z, 1, color, 0, u, v};
}

// A clockwise screen quad as a strip over [x0, x1) x [y0, y1).
std::vector<D3DTLVERTEX> quad(float x0, float y0, float x1, float y1, D3DCOLOR color,
                              float z = 0.5f) {
    // The order is top left, top right, bottom left, bottom right. The first triangle runs
    // clockwise on a screen whose y points down, and a strip flips the winding test for its second
    // triangle, so both halves survive the default D3DCULL_CCW. One z is shared by the four
    // corners, and u and v run from 0 to 1 across the quad.
    return {tl(x0, y0, color, z, 0, 0), tl(x1, y0, color, z, 1, 0), tl(x0, y1, color, z, 0, 1),
            tl(x1, y1, color, z, 1, 1)};
}

} // namespace

// A first device is made with a z-buffer so that real surfaces are at hand. The refused calls then
// differ from a usable one in a single argument each, which ties the error code to that argument.
TEST_F(DeviceTest, CreateDeviceRefusesBadGuidsAndTargets) {
    makedevice(true);
    ComPtr<IDirect3DDevice3> other;
    EXPECT_EQ(d3d->CreateDevice(GUID{9, 9, 9, {}}, target.get(), other.put(), nullptr),
              D3DERR_INVALID_DEVICE);
    EXPECT_EQ(d3d->CreateDevice(deviceguid(0), nullptr, other.put(), nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d3d->CreateDevice(deviceguid(0), zbuffer.get(), other.put(), nullptr),
              DDERR_INVALIDPARAMS);
    // This surface lacks DDSCAPS_3DDEVICE, so the missing capability is what gets it refused as a
    // target.
    ComPtr<IDirectDrawSurface4> plain =
        surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 8, 8, xrgb8888());
    EXPECT_EQ(d3d->CreateDevice(deviceguid(0), plain.get(), other.put(), nullptr),
              DDERR_INVALIDPARAMS);
    DDPIXELFORMAT p8{};
    p8.dwSize = sizeof p8;
    p8.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    p8.dwRGBBitCount = 8;
    // Here DDSCAPS_3DDEVICE is present, so the call gets past the capability check and fails on
    // the palettised format, with a different error code from the plain surface above.
    ComPtr<IDirectDrawSurface4> indexed =
        surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY, 8, 8, p8);
    EXPECT_EQ(d3d->CreateDevice(deviceguid(0), indexed.get(), other.put(), nullptr),
              DDERR_INVALIDPIXELFORMAT);
    // No refused call may leave a device behind in the output pointer.
    EXPECT_EQ(other.get(), nullptr);

    // The failed attempts must not disturb the device that already exists: it still reports its
    // own target.
    ComPtr<IDirectDrawSurface4> seen;
    ASSERT_EQ(device->GetRenderTarget(seen.put()), D3D_OK);
    EXPECT_EQ(seen.get(), target.get());
}

// Reads the states back from freshly made devices, before anything has set them. Titles may rely
// on these values without setting them, so a changed default shows up here.
TEST_F(DeviceTest, RenderStateDefaults) {
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } cases[] = {
        {D3DRENDERSTATE_ZWRITEENABLE, TRUE},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREADDRESSU, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREADDRESSV, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
        {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
        {D3DRENDERSTATE_SPECULARENABLE, FALSE},
        {D3DRENDERSTATE_LASTPIXEL, TRUE},
    };
    // ZENABLE is the one default checked here that depends on the target: on when a z-buffer is
    // attached, off otherwise. The table must hold in both cases.
    for (bool withZ : {false, true}) {
        makedevice(withZ);
        // 99 matches none of the expected values, so a call that returns D3D_OK without writing
        // its output fails on the first comparison.
        DWORD value = 99;
        ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_ZENABLE, &value), D3D_OK);
        EXPECT_EQ(value, withZ ? D3DZB_TRUE : D3DZB_FALSE);
        for (const Case& c : cases) {
            ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
            EXPECT_EQ(value, c.value) << "state " << c.state;
        }
    }
    // The combined address state writes through to the per-axis one: after setting clamp here,
    // reading TEXTUREADDRESSU gives clamp instead of the earlier wrap.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP), D3D_OK);
    DWORD u = 0;
    device->GetRenderState(D3DRENDERSTATE_TEXTUREADDRESSU, &u);
    EXPECT_EQ(u, D3DTADDRESS_CLAMP);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(256), 1), DDERR_INVALIDPARAMS);

    // Both start at 1 so that the zeros expected below must have been written by the calls.
    DWORD ambient = 1, material = 1;
    EXPECT_EQ(device->GetLightState(D3DLIGHTSTATE_AMBIENT, &ambient), D3D_OK);
    EXPECT_EQ(device->GetLightState(D3DLIGHTSTATE_MATERIAL, &material), D3D_OK);
    EXPECT_EQ(ambient, 0u);
    EXPECT_EQ(material, 0u);
    for (auto t : {D3DTRANSFORMSTATE_WORLD, D3DTRANSFORMSTATE_VIEW, D3DTRANSFORMSTATE_PROJECTION}) {
        D3DMATRIX m{};
        ASSERT_EQ(device->GetTransform(t, &m), D3D_OK);
        // The comparison is bytewise, so the matrix must hold exact ones and positive zeros; a
        // -0.0 would fail although it compares equal as a float.
        const D3DMATRIX identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0) << "transform " << t;
    }
}

// Walks through the scene state in order: drawing or ending outside a scene is refused, a second
// BeginScene is refused without closing the first, and bad arguments inside the scene leave it
// usable for the valid draw that follows.
TEST_F(DeviceTest, SceneAndCallRules) {
    makedevice(false);
    auto v = quad(0, 0, 8, 8, 0x00FFFFFF);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v.data(), 4, 0),
              D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    // The scene is open and the vertices are good, so just the vertex format can be the cause of
    // this refusal; the next call does the same for the primitive type.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0x144, v.data(), 4, 0),
              D3DERR_INVALIDVERTEXTYPE);
    EXPECT_EQ(device->DrawPrimitive(D3DPRIMITIVETYPE(9), D3DFVF_TLVERTEX, v.data(), 4, 0),
              D3DERR_INVALIDPRIMITIVETYPE);
    // The refused draws, before and inside the scene, must not have touched the target.
    EXPECT_EQ(countpixels(0xFFFFFF), 0);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v.data(), 4, 0), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // The quad covers [0, 8) in both directions, so 8 x 8 = 64 pixels: right and bottom edges are
    // excluded and the shared diagonal leaves no gap.
    EXPECT_EQ(countpixels(0xFFFFFF), 64);
    // Stage 1 is refused even for a null texture, so the stage number is checked in its own right.
    EXPECT_EQ(device->SetTexture(1, nullptr), DDERR_INVALIDPARAMS);
}

// The indices must be checked as a whole before anything is drawn. The first triangle of the bad
// list, 0-1-2, is valid, so checking triangle by triangle would leave half a quad on the target
// and the zero count would fail.
TEST_F(DeviceTest, IndexBeyondVertexCountDrawsNothing) {
    makedevice(false);
    auto v = quad(0, 0, 16, 16, 0x00FFFFFF);
    WORD bad[] = {0, 1, 2, 1, 4, 2}; // 4 is beyond the four vertices
    WORD good[] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 4, bad, 6, 0),
        DDERR_INVALIDPARAMS);
    EXPECT_EQ(countpixels(0xFFFFFF), 0);
    EXPECT_EQ(
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 4, good, 6, 0),
        D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // The good list splits the quad along edge 1-2 with both triangles clockwise, giving 16 x 16 =
    // 256 pixels.
    EXPECT_EQ(countpixels(0xFFFFFF), 256);
}

// Follows a viewport that belongs to no device, then one that is taken off its device. Parameters
// can be stored and read without a device, but clearing needs one because the device supplies the
// target.
TEST_F(DeviceTest, ViewportParametersAndDevices) {
    ComPtr<IDirect3DViewport3> loose;
    ASSERT_EQ(d3d->CreateViewport(loose.put(), nullptr), D3D_OK);
    D3DVIEWPORT2 vp{};
    vp.dwSize = sizeof vp;
    EXPECT_EQ(loose->GetViewport2(&vp), D3DERR_VIEWPORTDATANOTSET);
    // The contents are valid apart from dwSize, so the refusal must come from the size check.
    D3DVIEWPORT2 wrong = fullviewport();
    wrong.dwSize = 40;
    EXPECT_EQ(loose->SetViewport2(&wrong), DDERR_INVALIDPARAMS);
    D3DVIEWPORT2 full = fullviewport();
    ASSERT_EQ(loose->SetViewport2(&full), D3D_OK);
    ASSERT_EQ(loose->GetViewport2(&vp), D3D_OK);
    EXPECT_EQ(std::memcmp(&vp, &full, sizeof vp), 0);
    D3DRECT all{0, 0, kWidth, kHeight};
    // The viewport has its parameters by now, so the missing device is the sole reason for
    // failure.
    EXPECT_EQ(loose->Clear2(1, &all, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_VIEWPORTHASNODEVICE);

    makedevice(false);
    // A viewport must have been added to the device before it can be made current.
    EXPECT_EQ(device->SetCurrentViewport(loose.get()), DDERR_INVALIDPARAMS);
    ComPtr<IDirect3DViewport3> current;
    ASSERT_EQ(device->GetCurrentViewport(current.put()), D3D_OK);
    EXPECT_EQ(current.get(), viewport.get());
    // Deleting takes the viewport off the device and also ends its role as the current one. The
    // object itself lives on through the fixture's reference, so it can still be called and
    // answers like the loose viewport above.
    ASSERT_EQ(device->DeleteViewport(viewport.get()), D3D_OK);
    EXPECT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_VIEWPORTHASNODEVICE);
    EXPECT_EQ(device->GetCurrentViewport(current.put()), D3DERR_NOCURRENTVIEWPORT);
}

// Clear2's rectangles are clipped to the viewport and the target, colour and depth alike.
TEST_F(DeviceTest, ClearIsClippedToViewportAndTarget) {
    makedevice(true);
    // The viewport spans x 8 to 40 and y 4 to 28. Both rectangles below stick out of it, the first
    // at the top left and the second at the bottom right.
    D3DVIEWPORT2 inner = {sizeof(D3DVIEWPORT2), 8, 4, 32, 24, -1, 1, 2, 2, 0, 1};
    ASSERT_EQ(viewport->SetViewport2(&inner), D3D_OK);
    D3DRECT rects[] = {{-10, -10, 12, 10}, {30, 20, 500, 500}};
    ASSERT_EQ(viewport->Clear2(2, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FF8000, 0.25f, 0),
              D3D_OK);
    // (8..12) x (4..10) and (30..40) x (20..28).
    EXPECT_EQ(countpixels(0xFF8000), 4 * 6 + 10 * 8);
    // The probes sit on either side of the clipped edges: left and top are inclusive, right and
    // bottom exclusive, so (39, 27) is the last cleared pixel and (40, 27) and (39, 28) stay
    // black.
    EXPECT_EQ(pixel(8, 4), 0xFF8000u);
    EXPECT_EQ(pixel(11, 9), 0xFF8000u);
    EXPECT_EQ(pixel(7, 4), 0u);
    EXPECT_EQ(pixel(12, 4), 0u);
    EXPECT_EQ(pixel(39, 27), 0xFF8000u);
    EXPECT_EQ(pixel(40, 27), 0u);
    EXPECT_EQ(pixel(39, 28), 0u);
    // 0.25 x 65535 is 16383.75, so the tolerance of 1 accepts rounding either way to a 16-bit
    // depth. The neighbour outside the viewport keeps its initial 0.
    EXPECT_NEAR(depth(8, 4), 0.25 * 65535, 1);
    EXPECT_EQ(depth(7, 4), 0u);
    // A rectangle count of 1 with no array is an error, not a request to clear the whole viewport.
    EXPECT_EQ(viewport->Clear2(1, nullptr, D3DCLEAR_TARGET, 0, 1, 0), DDERR_INVALIDPARAMS);
}

// The attached z-buffer is used when ZENABLE is on: near over far in either order.
TEST_F(DeviceTest, ZBufferOfTheTargetOrdersDraws) {
    makedevice(true);
    D3DRECT all{0, 0, kWidth, kHeight};
    for (bool nearFirst : {true, false}) {
        // Depth has to go back to 1 before drawing. A z-buffer still holding 0 would reject both
        // quads under the default LESSEQUAL test, and depths left from the first pass would blur
        // which order is being tested.
        ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0), D3D_OK);
        auto nearQuad = quad(0, 0, 32, 32, 0x00FF0000, 0.2f);
        auto farQuad = quad(16, 16, 48, 48, 0x000000FF, 0.6f);
        auto* first = nearFirst ? &nearQuad : &farQuad;
        auto* second = nearFirst ? &farQuad : &nearQuad;
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, first->data(), 4, 0);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, second->data(), 4, 0);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        // The quads overlap over [16, 32) both ways. (20, 20) lies in the overlap, where red at
        // 0.2 must beat blue at 0.6, while (40, 40) is covered by the far quad alone and shows
        // that it was drawn.
        EXPECT_EQ(pixel(20, 20), 0xFF0000u) << "near first " << nearFirst;
        EXPECT_EQ(pixel(40, 40), 0x0000FFu);
    }
}

// A material's handle resolves on its device; its values are read when drawing.
TEST_F(DeviceTest, MaterialHandleAndLitColour) {
    makedevice(false);
    ComPtr<IDirect3DMaterial3> material;
    ASSERT_EQ(d3d->CreateMaterial(material.put(), nullptr), D3D_OK);
    D3DMATERIAL yellow{};
    yellow.dwSize = sizeof yellow;
    yellow.diffuse = yellow.ambient = {1, 1, 0, 1};
    yellow.dwRampSize = 16;
    ASSERT_EQ(material->SetMaterial(&yellow), D3D_OK);
    D3DMATERIAL back{};
    // A size that doesn't match the structure must be refused on reading as well as on writing.
    back.dwSize = 79;
    EXPECT_EQ(material->GetMaterial(&back), DDERR_INVALIDPARAMS);
    // Asking twice for the same device must give the same nonzero handle; 0 is kept free to mean
    // no material, as the end of the test uses it.
    D3DMATERIALHANDLE handle = 0, again = 0;
    ASSERT_EQ(material->GetHandle(device.get(), &handle), D3D_OK);
    ASSERT_EQ(material->GetHandle(device.get(), &again), D3D_OK);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(handle, again);
    // A number that was not handed out as a handle is refused when set, rather than being found
    // out at draw time.
    EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle + 7), DDERR_INVALIDPARAMS);
    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle), D3D_OK);
    // The test adds no lights, so the lit colour comes from this white ambient light multiplied by
    // the material's ambient colour: yellow gives 0xFFFF00.
    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_AMBIENT, 0xFFFFFFFF), D3D_OK);

    // A screen-filling triangle at z = 0.5 in front of the identity transforms.
    D3DVERTEX big[] = {{-3, 3, 0.5f, 0, 0, -1, 0, 0},
                       {3, 3, 0.5f, 0, 0, -1, 0, 0},
                       {-3, -3, 0.5f, 0, 0, -1, 0, 0}};
    // The ASSERT macros return from this lambda and not from the test, so after a failure the body
    // carries on to its pixel check. There is no clear between calls: with no z-buffer, each draw
    // simply overwrites the one before.
    auto drawbig = [&] {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, big, 3, 0), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    };
    drawbig();
    // In clip space the triangle covers the side where y is at least x, which holds this pixel
    // near the top left corner.
    EXPECT_EQ(pixel(10, 10), 0xFFFF00u);
    // Only ambient changes and diffuse stays yellow, so a cyan pixel proves which of the two is
    // used. The handle is not set again, so the draw has to pick up the new values through the old
    // one.
    D3DMATERIAL cyan = yellow;
    cyan.ambient = {0, 1, 1, 1};
    ASSERT_EQ(material->SetMaterial(&cyan), D3D_OK);
    drawbig();
    EXPECT_EQ(pixel(10, 10), 0x00FFFFu);
    // Handle 0 removes the material, and the white ambient light then shows unchanged.
    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, 0), D3D_OK);
    drawbig();
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFu);
}

// A texture surface set on the device is sampled; GetTexture gives it back.
TEST_F(DeviceTest, TextureIsSampled) {
    makedevice(false);
    ComPtr<IDirectDrawSurface4> surface4 = surface(DDSCAPS_TEXTURE, 2, 2, xrgb8888());
    ddraw::SurfaceView view;
    ASSERT_TRUE(ddraw::viewsurface(surface4.get(), view));
    const uint32_t texels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    // Rows are placed by the surface's pitch, which may exceed the 8 bytes that two texels take.
    for (int y = 0; y < 2; ++y)
        std::memcpy(view.pixels.pixels + y * view.pixels.pitch, texels + 2 * y, 8);
    ComPtr<IDirect3DTexture2> texture;
    ASSERT_EQ(surface4->QueryInterface(IID_IDirect3DTexture2, texture.putvoid()), DD_OK);
    ASSERT_EQ(device->SetTexture(0, texture.get()), D3D_OK);
    ComPtr<IDirect3DTexture2> seen;
    ASSERT_EQ(device->GetTexture(0, seen.put()), D3D_OK);
    EXPECT_EQ(seen.get(), texture.get());

    // White vertices leave the texels unchanged under the default MODULATE blend.
    auto v = quad(0, 0, 32, 32, 0xFFFFFFFF);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v.data(), 4, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // The 2 x 2 texture is stretched over 32 pixels, so a texel fills a 16 x 16 block. Pixel 4
    // falls at about u = 0.14, in the first texel, and pixel 28 at about 0.89, in the second; the
    // default nearest filter keeps the colours unmixed.
    EXPECT_EQ(pixel(4, 4), 0x102030u);
    EXPECT_EQ(pixel(28, 4), 0x405060u);
    EXPECT_EQ(pixel(4, 28), 0x708090u);
    EXPECT_EQ(pixel(28, 28), 0xA0B0C0u);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
}

// A floor quad's two triangles share a diagonal that runs from behind the eye out through a
// side of the picture, at many angles and places. Drawn with additive blending, every pixel of
// the floor near the eye is covered once: a shared edge cut by the near plane at two slightly
// different points leaves a crack (0) or an overlap (2) along it.
TEST_F(DeviceTest, ClippedSharedEdgeCoversEachPixelOnce) {
    constexpr int kW = 320, kH = 240;
    constexpr uint32_t kOnce = 0x404040;
    makedevice(false, 0, kW, kH);
    // World and view stay at identity, so the eye is at the origin looking along +z, with the near
    // plane at z = 1 and the floor one unit below.
    D3DMATRIX projection = viewportprojection(kW, kH, 1, 10000, float(M_PI / 3));
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    // With culling off, the floor's winding as seen from above doesn't matter.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE), D3D_OK);
    // One plus one adds source to target: a pixel hit once holds 0x404040, one hit twice 0x808080,
    // and one missed 0, and no channel overflows.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE), D3D_OK);
    WORD indices[] = {0, 1, 2, 0, 2, 3}; // 0-2 is the shared diagonal
    // Rows from here down show floor within 70 units of the eye, well inside the quad.
    constexpr int kFirstFloorRow = kH / 2 + 4;
    int faults = 0;
    for (float offset : {-7.3f, 0.0f, 3.1f}) {
        for (int degree = 0; degree < 360; ++degree) {
            // The offset also turns the angle slightly, by -0.073, 0 and 0.031 radians, so the
            // three rounds try different directions as well as different places.
            const float angle = float(degree) * float(M_PI / 180) + offset * 0.01f;
            const float dx = std::sin(angle), dz = std::cos(angle); // along the diagonal
            const float cx = offset, cz = 0.5f * offset, half = 200;
            // Places a corner by its distance along the diagonal and at right angles to it. The
            // square's sides are about 141 units from its centre, and the centre stays within
            // about 8 units of the eye, so the checked floor is well inside.
            auto corner = [&](float along, float across) {
                return D3DLVERTEX{cx + along * dx + across * dz,
                                  -1,
                                  cz + along * dz - across * dx,
                                  0,
                                  kOnce,
                                  0,
                                  0,
                                  0};
            };
            D3DLVERTEX floor[] = {corner(-half, 0), corner(0, half), corner(half, 0),
                                  corner(0, -half)};
            D3DRECT all{0, 0, kW, kH};
            // Additive drawing needs a black start, or the previous angle's floor would be counted
            // too.
            ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET, 0, 1, 0), D3D_OK);
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, floor, 4,
                                                   indices, 6, 0),
                      D3D_OK);
            ASSERT_EQ(device->EndScene(), D3D_OK);
            ddraw::SurfaceView v;
            ASSERT_TRUE(ddraw::viewsurface(target.get(), v));
            for (int y = 0; y < kH; ++y) {
                const uint8_t* row = v.pixels.pixels + y * v.pixels.pitch;
                for (int x = 0; x < kW; ++x) {
                    uint32_t p;
                    std::memcpy(&p, row + x * 4, 4);
                    p &= 0xFFFFFF;
                    // Rows 120 to 123 are compared with themselves and so can't fail: the floor's
                    // far edge lands there at a height that varies with the angle. Above row 120
                    // is the horizon, where nothing may be drawn.
                    const uint32_t expected = y >= kFirstFloorRow ? kOnce : y < kH / 2 ? 0 : p;
                    // The counter moves only on a mismatch, and the first ten are printed in full;
                    // later ones still count towards the total checked at the end.
                    if (p != expected && faults++ < 10)
                        ADD_FAILURE() << "angle " << degree << " offset " << offset << ": pixel ("
                                      << x << ", " << y << ") is " << std::hex << p;
                }
            }
        }
    }
    EXPECT_EQ(faults, 0);
}
