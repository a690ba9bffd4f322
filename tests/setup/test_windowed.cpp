// Windowed presentation: client rectangles, the windowed surfaces, the present blit, walkwin's
// grouped set-up and the windowed release order.
#include "common/setup/display.h"
#include "common/setup/windowed.h"
#include "tests/setup/harness.h"

using namespace setup;
using namespace setuptest;

namespace {

// GoogleTest builds a new fixture object for each test, so window starts as a fresh Form every
// time. A test body's own DxObjects and Keyboard are destroyed before TearDown calls host::finish,
// while window is destroyed after it.
class WindowedTest : public ::testing::Test {
  protected:
    void SetUp() override { startbuiltin(); }
    void TearDown() override { host::finish(); }

    // An EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. A failed call is recorded and the caller still gets a descriptor
    // to compare.
    static DDSURFACEDESC2 descof(const ComPtr<IDirectDrawSurface4>& surface) {
        DDSURFACEDESC2 desc = makesurfacedesc(0, 0);
        EXPECT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
        return desc;
    }
    static D3DVIEWPORT2 viewportof(const ComPtr<IDirect3DViewport3>& viewport) {
        D3DVIEWPORT2 v{};
        // Direct3D tells versions of its structures apart by dwSize, so it must be filled in
        // before GetViewport2 is called.
        v.dwSize = sizeof v;
        EXPECT_EQ(viewport->GetViewport2(&v), D3D_OK);
        return v;
    }

    forms::Form window;
};

TEST_F(WindowedTest, ClientRectsAreTheClientAreaOnTheScreenAndAtTheOrigin) {
    window.BorderStyle = 0;
    window.StartUpPosition = 0;
    // Positions and sizes on the form are in twips, the expected rectangles in pixels. Border
    // style 0 leaves the client area as large as the window, so right is 100 + 300 = 400 and
    // bottom 150 + 200 = 350, while the source rectangle keeps the size but starts at 0, 0.
    window.Left = 100 * forms::twipsPerPixel;
    window.Top = 150 * forms::twipsPerPixel;
    window.Width = 300 * forms::twipsPerPixel;
    window.Height = 200 * forms::twipsPerPixel;
    forms::show(window);
    forms::setscalemode(window, 3);
    const ClientRects rects = clientrects(window);
    EXPECT_EQ(rects.destRect.left, 100);
    EXPECT_EQ(rects.destRect.top, 150);
    EXPECT_EQ(rects.destRect.right, 400);
    EXPECT_EQ(rects.destRect.bottom, 350);
    EXPECT_EQ(rects.srcRect.left, 0);
    EXPECT_EQ(rects.srcRect.top, 0);
    EXPECT_EQ(rects.srcRect.right, 300);
    EXPECT_EQ(rects.srcRect.bottom, 200);
}

TEST_F(WindowedTest, TheWindowedSetUpRendersAtTheClientSizeAndPresentsOnePicture) {
    showwindow(window, 320, 240);
    DxObjects dx(Deliverable::spintri);
    // Each step uses what the one before left in dx: driver, device choice, cooperative level,
    // surfaces, clipper, then the device. ASSERT ends the test at the first failure, so later
    // lines do not reach through null pointers.
    ASSERT_EQ(selectdriver(dx, false), 0);
    ASSERT_EQ(selectdevice(dx, true), 0);
    ASSERT_EQ(setwindowedlevel(dx), 0);
    ASSERT_EQ(createwindowsurfaces(dx, window), 0);
    EXPECT_EQ(window.ScaleMode, 3);
    attachclipper(dx, window.hWnd);
    ASSERT_EQ(createdevice(dx, false), 0);

    const DDSURFACEDESC2 back = descof(dx.backBuffer);
    EXPECT_EQ(back.dwWidth, 320u);
    EXPECT_EQ(back.dwHeight, 240u);
    // Comparing the masked value with the mask itself demands every bit of it; a bare truth test
    // would pass with just one of them set. Other capability bits may be on as well.
    EXPECT_EQ(back.ddsCaps.dwCaps & 0x2840u, 0x2840u);
    EXPECT_TRUE(descof(dx.primary).ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
    ComPtr<IDirectDrawClipper> clipper;
    ASSERT_EQ(dx.primary->GetClipper(clipper.put()), DD_OK);
    HWND clipped = nullptr;
    EXPECT_EQ(clipper->GetHWnd(&clipped), DD_OK);
    EXPECT_EQ(clipped, window.hWnd);
    const D3DVIEWPORT2 viewport = viewportof(dx.viewport);
    EXPECT_EQ(viewport.dwWidth, 320u);
    EXPECT_EQ(viewport.dwHeight, 240u);
    EXPECT_EQ(viewport.dvMaxZ, 1.0f);

    // Only the difference is checked, so pictures counted before this point do not matter: one
    // present must add exactly one.
    const int before = host::picturecount();
    presentwindow(dx, window);
    EXPECT_EQ(host::picturecount(), before + 1);

    releasewindowed(dx, nullptr);
    EXPECT_FALSE(dx.dd || dx.dd4 || dx.d3d || dx.device || dx.viewport || dx.primary ||
                 dx.backBuffer);
}

TEST_F(WindowedTest, WalkwinsRoutinesBuildTheSameObjectsWithZWrites) {
    showwindow(window, 351, 246);
    DxObjects dx(Deliverable::walkwin);
    // Unlike the other steps, which are compared with 0, this one is tested as a truth value, and
    // false is success.
    ASSERT_FALSE(walkwinselect(dx));
    EXPECT_FALSE(dx.deviceInfo.isHardware);
    ASSERT_EQ(walkwinsurfaces(dx, window), 0);
    ASSERT_EQ(walkwindevice(dx, window, true), 0);
    ASSERT_TRUE(dx.zBuffer);
    const DDSURFACEDESC2 z = descof(dx.zBuffer);
    EXPECT_EQ(z.dwWidth, 351u);
    EXPECT_EQ(z.dwHeight, 246u);
    EXPECT_EQ(z.ddsCaps.dwCaps & 0x20800u, 0x20800u);
    DWORD zEnable = 0, zWrite = 0;
    EXPECT_EQ(dx.device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable), D3D_OK);
    EXPECT_EQ(dx.device->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &zWrite), D3D_OK);
    EXPECT_EQ(zEnable, D3DZB_TRUE);
    EXPECT_EQ(zWrite, 1u);
    EXPECT_EQ(viewportof(dx.viewport).dwWidth, 351u);

    // A rebuild for the same window replaces every object.
    const ComPtr<IDirect3DDevice3> deviceBefore = dx.device;
    // These copies hold references, so the old device and z-buffer stay alive through the rebuild.
    // Without them the memory could be freed and reused, and a new object might get the old
    // address and fail the comparison below.
    const ComPtr<IDirectDrawSurface4> zBefore = dx.zBuffer;
    ASSERT_EQ(walkwinsurfaces(dx, window), 0);
    ASSERT_EQ(walkwindevice(dx, window, true), 0);
    EXPECT_NE(dx.device.get(), deviceBefore.get());
    EXPECT_NE(dx.zBuffer.get(), zBefore.get());
}

TEST_F(WindowedTest, ARenderTargetZBufferFollowsTheTargetsSize) {
    showwindow(window, 200, 100);
    DxObjects dx(Deliverable::tigerview);
    ASSERT_EQ(selectdriver(dx, false), 0);
    ASSERT_EQ(selectdevice(dx, true), 0);
    ASSERT_EQ(setwindowedlevel(dx), 0);
    ASSERT_EQ(createwindowsurfaces(dx, window), 0);
    attachclipper(dx, window.hWnd);
    // No size is passed: the 200 x 100 expected below can only come from what dx already holds, so
    // the surfaces must exist first. The buffer is made before the device, which takes up its
    // target's depth buffer when it is created.
    ASSERT_EQ(createzbuffer(dx), 0);
    ASSERT_EQ(createdevice(dx, true), 0);
    const DDSURFACEDESC2 z = descof(dx.zBuffer);
    EXPECT_EQ(z.dwWidth, 200u);
    EXPECT_EQ(z.dwHeight, 100u);
    EXPECT_TRUE(z.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    DWORD zEnable = 0;
    EXPECT_EQ(dx.device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable), D3D_OK);
    EXPECT_EQ(zEnable, D3DZB_TRUE); // the software device cannot W-buffer
    Keyboard keyboard(Deliverable::tigerview);
    ASSERT_EQ(initkeyboard(keyboard, window), 0);
    releasewindowed(dx, &keyboard);
    EXPECT_FALSE(keyboard.dinput || keyboard.dinputDevice || dx.zBuffer || dx.dd);
}

// Each windowed program's release order, as its shutdown gives it. The clipper slot holds a
// reference of its own here, as a program that keeps its clipper would.
TEST_F(WindowedTest, ReleaseWindowedLetsTheObjectsGoInEachProgramsOrder) {
    using Order = std::vector<std::string>;
    // The two closing directdraw entries match the two DirectDraw interfaces dx holds, dd and dd4.
    // Here the back buffer goes before the primary; in spintri's list the primary goes first.
    const Order withKeyboard = {"dinput", "dinputDevice", "clipper",    "viewport",
                                "device", "zBuffer",      "backBuffer", "primary",
                                "d3d",    "directdraw",   "directdraw"};
    const struct {
        Deliverable program;
        bool keyboardAndZBuffer;
        Order order;
    } cases[] = {
        {Deliverable::spintri,
         false,
         {"clipper", "viewport", "device", "primary", "backBuffer", "d3d", "directdraw",
          "directdraw"}},
        {Deliverable::walkwin, true, withKeyboard},
        {Deliverable::tigerview, true, withKeyboard},
    };
    showwindow(window, 200, 100);
    for (const auto& c : cases) {
        // Names the program in any failure message. An ASSERT that fails inside the loop ends the
        // whole test, so the programs after it are not tried.
        SCOPED_TRACE(c.program.name);
        DxObjects dx(c.program);
        Keyboard keyboard(c.program);
        ASSERT_EQ(selectdriver(dx, false), 0);
        ASSERT_EQ(selectdevice(dx, true), 0);
        ASSERT_EQ(setwindowedlevel(dx), 0);
        ASSERT_EQ(createwindowsurfaces(dx, window), 0);
        attachclipper(dx, window.hWnd);
        ASSERT_EQ(dx.primary->GetClipper(dx.clipper.put()), DD_OK);
        if (c.keyboardAndZBuffer) {
            ASSERT_EQ(createzbuffer(dx), 0);
            ASSERT_EQ(initkeyboard(keyboard, window), 0);
        }
        ASSERT_EQ(createdevice(dx, c.keyboardAndZBuffer), 0);
        // The watch is set once all objects exist and just before the release. It is given the
        // keyboard in every case, but spintri's was never initialised, so its list has no dinput
        // entries.
        ReleaseOrder watch(dx, &keyboard);
        releasewindowed(dx, c.keyboardAndZBuffer ? &keyboard : nullptr);
        EXPECT_EQ(ReleaseOrder::order(), c.order);
    }
}

TEST_F(WindowedTest, UntrappedStepsRaiseOnAMissingObject) {
    // No driver has been selected, so dx is still empty. The first two steps raise a run-time
    // error, while createwindowsurfaces hands the failure back as its result, which callers must
    // check.
    DxObjects dx(Deliverable::spintri);
    EXPECT_THROW(setwindowedlevel(dx), RuntimeError);
    EXPECT_THROW(attachclipper(dx, nullptr), RuntimeError);
    EXPECT_EQ(createwindowsurfaces(dx, window), E_POINTER);
}

} // namespace
