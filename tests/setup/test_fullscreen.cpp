// The full-screen set-up of each program, the z-buffer format rule and the release order.
#include "common/setup/display.h"
#include "platform/user32/user32.h"
#include "tests/setup/harness.h"

#include <functional>

using namespace setup;
using namespace setuptest;

namespace {

// ShowCursor has no way to read its counter without moving it: the call returns the new count.
// Hiding once and adding one gives the count as it stood, and showing once puts it back. With a
// count of 0, ShowCursor(FALSE) returns -1, the result is 0, and the counter ends at 0 again.
int cursorcount() {
    const int count = ShowCursor(FALSE) + 1;
    ShowCursor(TRUE);
    return count;
}

// GetSurfaceDesc needs dwSize filled in, so the description starts from makesurfacedesc and not
// from a bare struct. The check is an EXPECT because gtest's ASSERT macros return without a value
// and so cannot stand in a function that returns one.
DDSURFACEDESC2 descof(const ComPtr<IDirectDrawSurface4>& surface) {
    DDSURFACEDESC2 desc = makesurfacedesc(0, 0);
    EXPECT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    return desc;
}

// The set-up order of the full-screen programs, with their arguments.
void fullscreensetup(Deliverable program, DxObjects& dx, forms::Form& window) {
    // The path without a z-buffer: selectdisplay picks driver, device and mode in one call, and
    // the flags for a z-buffer stay false from there on.
    if (program == Deliverable::flattri) {
        EXPECT_EQ(selectdisplay(dx, false), 0);
        EXPECT_EQ(enterfullscreen(dx, window), 0);
        EXPECT_EQ(createflipchain(dx, false), 0);
        EXPECT_EQ(createdevice(dx, false), 0);
    } else if (program == Deliverable::litscene) {
        // Here the choice is made in three calls, in an order that must hold: the driver gives the
        // DirectDraw object, then the device, then the mode for 3 surfaces. The z-buffer has its
        // own call, which has to come before createdevice, since Direct3D wants it attached to the
        // render target by then.
        EXPECT_EQ(selectdriver(dx, true), 0);
        EXPECT_EQ(selectdevice(dx, false), 0);
        EXPECT_EQ(selectmode(dx, 3), 0);
        EXPECT_EQ(enterfullscreen(dx, window, true), 0);
        EXPECT_EQ(createflipchain(dx, true), 0);
        EXPECT_EQ(createzbuffer(dx), 0);
        EXPECT_EQ(createdevice(dx, true), 0);
    } else { // cubewalk, tigerroom
        // createflipchain makes the z-buffer itself when its last argument is true, so no
        // createzbuffer call follows. The last argument of enterfullscreen is true for the
        // programs that keep the cursor, here tigerroom. A windowed program passed in would also
        // end up in this branch, so callers pass full-screen ones only.
        EXPECT_EQ(selectdisplay(dx, true, true), 0);
        EXPECT_EQ(enterfullscreen(dx, window, program == Deliverable::tigerroom), 0);
        EXPECT_EQ(createflipchain(dx, false, true), 0);
        EXPECT_EQ(createdevice(dx, true), 0);
    }
}

// The first two fields are the input of a case, the others what the set-up must give.
// zBufferInVideo and zEnable are looked at only when hasZBuffer is true, so the flattri rows fill
// them with false and 0.
struct FullScreenCase {
    Deliverable program;
    bool hardwareMachine;  // the built-in machine, else one with a software device only
    bool flipChainInVideo; // expected
    bool hasZBuffer, zBufferInVideo;
    DWORD zEnable; // expected render state
    float maxZ;
    int cursorChange; // of the display counter
};

class FullScreenTest : public ::testing::TestWithParam<FullScreenCase> {
  protected:
    // gtest runs TearDown after a failed ASSERT too, so the host is finished before the next case
    // starts its own machine.
    void TearDown() override { host::finish(); }
};

// The machine comes first, then the window, then the set-up that needs both. The cursor is judged
// by the difference between two readings, so a case does not depend on the count it starts with.
TEST_P(FullScreenTest, BuildsTheProgramsChainDeviceAndViewport) {
    const FullScreenCase& c = GetParam();
    // The second machine lists three modes that fit its memory, and the mode rule takes the second
    // to last accepted one: 800x600 out of 640x480, 800x600 and 1024x768. That is why the sizes
    // below are the same for both machines.
    if (c.hardwareMachine)
        startbuiltin();
    else
        startmachine(primaryDriver + softwareDevice +
                     "mode 640 480 16\nmode 800 600 32\n"
                     "mode 1024 768 32\ndesktop 1024 768 32\nmemory total=16777216 "
                     "free=16777216\n" +
                     plainZ + systemKeyboard);
    forms::Form window;
    showwindow(window);
    DxObjects dx(c.program);
    const int cursorBefore = cursorcount();
    fullscreensetup(c.program, dx, window);
    // This has to be an ASSERT: the lines below call through these pointers.
    ASSERT_TRUE(dx.primary && dx.backBuffer && dx.device && dx.viewport);
    EXPECT_EQ(cursorcount() - cursorBefore, c.cursorChange);

    const DDSURFACEDESC2 back = descof(dx.backBuffer);
    EXPECT_EQ(back.dwWidth, 800u);
    EXPECT_EQ(back.dwHeight, 600u);
    EXPECT_EQ((descof(dx.primary).ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0, c.flipChainInVideo);
    ASSERT_EQ(bool(dx.zBuffer), c.hasZBuffer);
    if (c.hasZBuffer) {
        const DDSURFACEDESC2 z = descof(dx.zBuffer);
        EXPECT_EQ(z.dwWidth, 800u);
        EXPECT_EQ(z.dwHeight, 600u);
        EXPECT_EQ((z.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0, c.zBufferInVideo);
        // 99 is none of the expected values, so a GetRenderState that left the variable alone
        // would fail the next check.
        DWORD zEnable = 99;
        EXPECT_EQ(dx.device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable), D3D_OK);
        EXPECT_EQ(zEnable, c.zEnable);
    }
    D3DVIEWPORT2 viewport{};
    // GetViewport2 checks dwSize, so it is set before the call.
    viewport.dwSize = sizeof viewport;
    ASSERT_EQ(dx.viewport->GetViewport2(&viewport), D3D_OK);
    EXPECT_EQ(viewport.dwWidth, 800u);
    EXPECT_EQ(viewport.dwHeight, 600u);
    // Starting at -1 with an extent of 2, a clip range runs from -1 to 1.
    EXPECT_EQ(viewport.dvClipX, -1.0f);
    EXPECT_EQ(viewport.dvClipHeight, 2.0f);
    EXPECT_EQ(viewport.dvMaxZ, c.maxZ);
    // A program that hid the cursor left the counter one lower; this gives that step back.
    if (c.cursorChange < 0) ShowCursor(TRUE);
}

// The rows without hardware show how placement depends on the request. cubewalk passes false to
// createflipchain and gets its surfaces outside video memory, while litscene passes true and gets
// them in video memory on the same machine.
INSTANTIATE_TEST_SUITE_P(
    Programs, FullScreenTest,
    ::testing::Values(
        FullScreenCase{Deliverable::flattri, true, true, false, false, 0, 1e17f, -1},
        FullScreenCase{Deliverable::flattri, false, false, false, false, 0, 1e17f, -1},
        FullScreenCase{Deliverable::cubewalk, true, true, true, true, D3DZB_TRUE, 1.0f, -1},
        FullScreenCase{Deliverable::cubewalk, false, false, true, false, D3DZB_TRUE, 1.0f, -1},
        FullScreenCase{Deliverable::tigerroom, true, true, true, true, D3DZB_TRUE, 1.0f, 0},
        // litscene: asked for video memory; the hardware-class device can W-buffer.
        FullScreenCase{Deliverable::litscene, true, true, true, true, D3DZB_USEW, 1.0f, 0},
        FullScreenCase{Deliverable::litscene, false, true, true, true, D3DZB_TRUE, 1.0f, 0}));

class ZBufferFormatTest : public ::testing::Test {
  protected:
    void TearDown() override { host::finish(); }
    // The machine is started here and not in a SetUp method because each test brings its own
    // z-buffer formats. It stops just before createflipchain, the call under test. withZBuffer has
    // to match what the test later asks of createflipchain.
    void setup(const std::string& zFormats, DxObjects& dx, bool withZBuffer = true) {
        startmachine(primaryDriver + softwareDevice + someModes +
                     "memory total=16777216 "
                     "free=16777216\n" +
                     zFormats + systemKeyboard);
        showwindow(window);
        ASSERT_EQ(selectdisplay(dx, withZBuffer), 0);
        ASSERT_EQ(enterfullscreen(dx, window), 0);
    }
    forms::Form window;
    DxObjects dx{Deliverable::cubewalk};
};

TEST_F(ZBufferFormatTest, FormatsWithAStencilArePassedOver) {
    // Flags 0x4400 are the z-buffer bit 0x400 together with the stencil bit 0x4000. The stencil
    // format is listed first, so a search that took the first z format would end with 16 bits and
    // fail the depth check, which wants the 24 of the second.
    setup("zformat flags=0x4400 bits=16 zmask=0xff00 stencil=8 stencilmask=0xff\n"
          "zformat flags=0x400 bits=24 zmask=0xffffff\n",
          dx);
    ASSERT_EQ(createflipchain(dx, false, true), 0);
    ASSERT_TRUE(dx.zBuffer);
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    ASSERT_EQ(dx.zBuffer->GetPixelFormat(&format), DD_OK);
    // Compared as a whole and not by mask, so a stray stencil bit would fail.
    EXPECT_EQ(format.dwFlags, DDPF_ZBUFFER);
    EXPECT_EQ(format.dwZBufferBitDepth, 24u);
}

TEST_F(ZBufferFormatTest, WithoutAPlainFormatTheZBufferIsRefused) {
    setup("zformat flags=0x4400 bits=32 zmask=0xffffff00 stencil=8 stencilmask=0xff\n", dx);
    const SetupCode code = createflipchain(dx, false, true);
    // Just the failure bit is tested; which code comes back is left open and printed if the check
    // fails.
    EXPECT_TRUE(FAILED(code)) << code;
    EXPECT_TRUE(dx.backBuffer); // the flip chain before it stays
    EXPECT_FALSE(dx.zBuffer);
}

TEST_F(ZBufferFormatTest, FlattriAsksForNoZBuffer) {
    // The test uses its own DxObjects because the fixture's is made for cubewalk. The machine does
    // offer a plain z format, so the empty slot comes from the request and not from a lack of
    // formats.
    DxObjects flat(Deliverable::flattri);
    setup(plainZ, flat, false);
    EXPECT_EQ(createflipchain(flat, false, false), 0);
    EXPECT_TRUE(flat.backBuffer);
    EXPECT_FALSE(flat.zBuffer);
}

class ReleaseTest : public ::testing::Test {
  protected:
    void TearDown() override { host::finish(); }
};

TEST_F(ReleaseTest, ReleaseDisplayEmptiesEverySlotAndShowsTheCursorAgain) {
    for (Deliverable program : {Deliverable::flattri, Deliverable::cubewalk, Deliverable::tigerroom,
                                Deliverable::litscene}) {
        // Each turn starts and finishes its own machine. TearDown finishes once more after the
        // last turn, so host::finish has to accept a host that is already finished.
        startbuiltin();
        forms::Form window;
        showwindow(window);
        const int cursorBefore = cursorcount();
        DxObjects dx(program);
        Keyboard keyboard(program);
        fullscreensetup(program, dx, window);
        // The keyboard must be set up before releasedisplay, which gives an error code and stops
        // if it has no device.
        ASSERT_EQ(initkeyboard(keyboard, window), 0);
        EXPECT_EQ(releasedisplay(dx, keyboard), 0);
        EXPECT_FALSE(dx.dd || dx.dd4 || dx.d3d || dx.device || dx.viewport || dx.primary ||
                     dx.backBuffer || dx.zBuffer);
        EXPECT_FALSE(keyboard.dinput || keyboard.dinputDevice);
        // Hidden once and shown once, or (kept cursor) shown once more.
        const bool kept = program == Deliverable::tigerroom || program == Deliverable::litscene;
        EXPECT_EQ(cursorcount() - cursorBefore, kept ? 1 : 0);
        if (kept) ShowCursor(FALSE);
        host::finish();
    }
}

// Each full-screen program's release order, as its shutdown gives it.
TEST_F(ReleaseTest, ReleaseDisplayLetsTheObjectsGoInEachProgramsOrder) {
    using Order = std::vector<std::string>;
    // The two orders differ only in where d3d goes: before the z-buffer here, after the primary
    // surface in the next one. Both end with two DirectDraw entries, and DxObjects has two such
    // slots, dd and dd4.
    const Order d3dBeforeSurfaces = {"dinputDevice", "dinput",    "viewport",   "device",
                                     "d3d",          "zBuffer",   "backBuffer", "primary",
                                     "directdraw",   "directdraw"};
    const Order d3dAfterSurfaces = {"dinputDevice", "dinput",     "viewport", "device",
                                    "zBuffer",      "backBuffer", "primary",  "d3d",
                                    "directdraw",   "directdraw"};
    Order flattriOrder = d3dBeforeSurfaces; // its z-buffer slot stays empty
    // std::erase drops the entries equal to "zBuffer", which takes the list from ten names to
    // nine.
    std::erase(flattriOrder, "zBuffer");
    const struct {
        Deliverable program;
        Order order;
    } cases[] = {
        {Deliverable::flattri, flattriOrder},
        {Deliverable::litscene, d3dBeforeSurfaces},
        {Deliverable::cubewalk, d3dAfterSurfaces},
        {Deliverable::tigerroom, d3dAfterSurfaces},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.name);
        startbuiltin();
        forms::Form window;
        showwindow(window);
        DxObjects dx(c.program);
        Keyboard keyboard(c.program);
        fullscreensetup(c.program, dx, window);
        ASSERT_EQ(initkeyboard(keyboard, window), 0);
        {
            // The watch is made after the set-up, when the slots are filled, and lives in its own
            // block so that it is gone before the host is finished. The order is read while it
            // still exists.
            ReleaseOrder watch(dx, &keyboard);
            EXPECT_EQ(releasedisplay(dx, keyboard), 0);
            EXPECT_EQ(ReleaseOrder::order(), c.order);
        }
        // The kept cursor was shown once more; the count goes back for the next program.
        if (c.program == Deliverable::tigerroom || c.program == Deliverable::litscene)
            ShowCursor(FALSE);
        host::finish();
    }
}

TEST_F(ReleaseTest, AMissingKeyboardStopsTheReleasesWithItsCode) {
    startbuiltin();
    forms::Form window;
    showwindow(window);
    DxObjects dx(Deliverable::flattri);
    Keyboard keyboard(Deliverable::flattri);
    fullscreensetup(Deliverable::flattri, dx, window);
    // The viewport and DirectDraw are still there after the error, which shows that the keyboard
    // is dealt with before them.
    EXPECT_EQ(releasedisplay(dx, keyboard), E_POINTER);
    EXPECT_TRUE(dx.viewport && dx.dd);
    // flattri's set-up took the counter one down, and this raises it again.
    ShowCursor(TRUE);
}

} // namespace
