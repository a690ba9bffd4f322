#include "programs/spintri/spintri.h"

#include "common/math/matrices.h"
#include "common/math/transforms.h"
#include "common/math/vectors.h"
#include "common/setup/display.h"
#include "common/setup/dxobjects.h"
#include "common/setup/frameclock.h"
#include "common/setup/windowed.h"
#include "common/setup/windowedlife.h"
#include "common/textures/bitmaploader.h"
#include "platform/direct3d/d3d.h"
#include "platform/directdraw/ddraw.h"
#include "platform/forms/forms.h"
#include "platform/host/user32.h"
#include "platform/win32/errors.h"

namespace spintri {

// The program's state, kept with its window for the whole run.
forms::Form Form1;
setup::DxObjects dx{setup::Deliverable::spintri};
ComPtr<IDirectDrawSurface4> background; // lake.bmp, stretched over the render target
bool displayReady = false; // a complete set of objects exists for the current client size
D3DLVERTEX triangle[3];
D3DMATRIX world, view, projection;
setup::FrameClock frameClock;

namespace {

constexpr DWORD bltFxSize = 100;
constexpr DWORD white = 0x00FFFFFF;

// The end of the run, on any key or the close box: everything released, the background too.
[[noreturn]] void endrun() {
    setup::endwindowed(displayReady, [] {
        shutdown();
        background = nullptr;
    });
}

// The window at 272, 232 pixels, 427 x 230 outside, sizable, measuring its client in pixels.
// The close box ends the program as a key does.
forms::Form makeform() {
    return forms::Form{.Caption = "triangle, press escape to exit",
                       .BorderStyle = 2,
                       .Left = 4080,
                       .Top = 3480,
                       .Width = 6405,
                       .Height = 3450,
                       .StartUpPosition = 0,
                       .ScaleMode = 3,
                       .Resize = Form_Resize,
                       .KeyDown = Form_KeyDown,
                       .Close = endrun};
}

// Forgets any earlier run's objects, so that Main can run more than once in one process.
void resetstate() {
    dx = setup::DxObjects{setup::Deliverable::spintri};
    background = nullptr;
    displayReady = false;
    frameClock = setup::FrameClock{};
    Form1 = makeform();
}

} // namespace

void Main() {
    resetstate();
    forms::show(Form1);
    forms::messageloop();
}

void Form_Resize() {
    setup::resizewindowed(Form1, displayReady, shutdown, initall);
}

void initall() {
    // The set-up codes are not looked at: a missing object makes the first call that needs it
    // fail, and that error ends the program.
    forms::show(Form1);
    setup::selectdriver(dx, false);
    setup::selectdevice(dx, true);
    setup::setwindowedlevel(dx);
    setup::createwindowsurfaces(dx, Form1);
    setup::attachclipper(dx, Form1.hWnd);
    setup::createdevice(dx, false);
    // Without lake.bmp the background stays empty and the first frame's blit fails.
    background = loadbitmapsurface(dx.dd4.get(), forms::apppath() + "/lake.bmp", false);
    buildscene();
    renderloop();
}

void buildscene() {
    // Colours as RGB() stores them: Direct3D reads 0x000000FF as blue and 0x00FF0000 as red.
    // The corners run clockwise on the screen, so the default culling keeps the triangle.
    triangle[0] = makelvertex(0, 3, 10, float(0x000000FF), 0, 0, 0);
    triangle[1] = makelvertex(3, -3, 10, float(0x0000FF00), 0, 0, 0);
    triangle[2] = makelvertex(-3, -3, 10, float(0x00FF0000), 0, 0, 0);

    // The eye at the origin looking along +z: the identity.
    view = identmatrix();
    setviewmatrix(view, makevector(0, 0, 0), makevector(0, 0, 1), makevector(0, 1, 0));
    world = identmatrix();
    projection = zeromatrix();
    setprojectionmatrix(projection, float(188.4955592154 / 180),
                        Form1.ScaleHeight / Form1.ScaleWidth, 0.01f, 10000.0f);

    IDirect3DDevice3& device = setup::need(dx.device);
    check(device.SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection));
    check(device.SetTransform(D3DTRANSFORMSTATE_WORLD, &world));
    check(device.SetTransform(D3DTRANSFORMSTATE_VIEW, &view));
}

void renderloop() {
    // No keyboard to wait for: every turn with the objects in place is a frame, the world
    // turned by the seconds since the last one.
    setup::windowedloop(displayReady, nullptr, &frameClock, [] {
        const DWORD elapsedMs = setup::frameelapsed(frameClock, timeGetTime());
        moved(float(elapsedMs * 0.001));
        render();
    });
}

void moved(float time) {
    world = matrixmultiply(rotationz(time), world);
    check(setup::need(dx.device).SetTransform(D3DTRANSFORMSTATE_WORLD, &world));
}

void render() {
    setup::ClientRects rects = setup::clientrects(Form1);
    D3DRECT clearRect = setup::clearrect(rects);
    check(setup::need(dx.viewport).Clear2(1, &clearRect, D3DCLEAR_TARGET, white, 0, 0));

    // The picture stretched over the whole render target, covering the white.
    DDBLTFX fx{};
    fx.dwSize = bltFxSize;
    check(setup::need(dx.backBuffer).Blt(nullptr, background.get(), nullptr, DDBLT_WAIT, &fx));

    IDirect3DDevice3& device = setup::need(dx.device);
    check(device.BeginScene());
    check(device.DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, triangle, 3, 0));
    check(device.EndScene());

    setup::presentwindow(dx, Form1);
}

void Form_KeyDown(int /*keyCode*/, int /*shift*/) {
    // Every key, Escape among them.
    endrun();
}

void shutdown() {
    setup::releasewindowed(dx, nullptr);
}

} // namespace spintri
