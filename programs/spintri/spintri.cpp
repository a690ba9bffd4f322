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
#include "platform/user32/user32.h"
#include "platform/win32/errors.h"

namespace spintri {

namespace {

constexpr DWORD bltFxSize = 100;
constexpr DWORD white = 0x00FFFFFF;

[[noreturn]] void endrun();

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

// Everything the program keeps, with its window, for the whole run.
struct Program {
    forms::Form Form1 = makeform();
    setup::DxObjects dx{setupvariant};
    ComPtr<IDirectDrawSurface4> background; // lake.bmp, stretched over the render target
    bool displayReady = false; // a complete set of objects exists for the current client size
    D3DLVERTEX triangle[3]{};
    D3DMATRIX world{}, view{}, projection{};
    setup::FrameClock frameClock;
};

Program p;

// The end of the run, on any key or the close box: everything released, the background too.
void endrun() {
    setup::endwindowed(p.displayReady, [] {
        shutdown();
        p.background = nullptr;
    });
}

} // namespace

void Main() {
    // A fresh record, so that Main can run more than once in one process.
    p = Program{};
    forms::show(p.Form1);
    forms::messageloop();
}

void Form_Resize() {
    setup::resizewindowed(p.Form1, p.displayReady, shutdown, initall);
}

void initall() {
    // The set-up codes are not looked at: a missing object makes the first call that needs it
    // fail, and that error ends the program.
    forms::show(p.Form1);
    setup::selectdriver(p.dx, false);
    setup::selectdevice(p.dx, true);
    setup::setwindowedlevel(p.dx);
    setup::createwindowsurfaces(p.dx, p.Form1);
    setup::attachclipper(p.dx, p.Form1.hWnd);
    setup::createdevice(p.dx, false);
    // Without lake.bmp the background stays empty and the first frame's blit fails.
    p.background = loadbitmapsurface(p.dx.dd4.get(), forms::apppath() + "/lake.bmp", false);
    buildscene();
    renderloop();
}

void buildscene() {
    // Colours as RGB() stores them: Direct3D reads 0x000000FF as blue and 0x00FF0000 as red.
    // The corners run clockwise on the screen, so the default culling keeps the triangle.
    p.triangle[0] = makelvertex(0, 3, 10, float(0x000000FF), 0, 0, 0);
    p.triangle[1] = makelvertex(3, -3, 10, float(0x0000FF00), 0, 0, 0);
    p.triangle[2] = makelvertex(-3, -3, 10, float(0x00FF0000), 0, 0, 0);

    // The eye at the origin looking along +z: the identity.
    p.view = identmatrix();
    setviewmatrix(p.view, makevector(0, 0, 0), makevector(0, 0, 1), makevector(0, 1, 0));
    p.world = identmatrix();
    p.projection = zeromatrix();
    setprojectionmatrix(p.projection, float(188.4955592154 / 180),
                        p.Form1.ScaleHeight / p.Form1.ScaleWidth, 0.01f, 10000.0f);

    IDirect3DDevice3& device = setup::need(p.dx.device);
    check(device.SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p.projection));
    check(device.SetTransform(D3DTRANSFORMSTATE_WORLD, &p.world));
    check(device.SetTransform(D3DTRANSFORMSTATE_VIEW, &p.view));
}

void renderloop() {
    // No keyboard to wait for: every turn with the objects in place is a frame, the world
    // turned by the seconds since the last one.
    setup::windowedloop(p.displayReady, nullptr, &p.frameClock, [] {
        const DWORD elapsedMs = setup::frameelapsed(p.frameClock, timeGetTime());
        moved(float(elapsedMs * 0.001));
        render();
    });
}

void moved(float time) {
    p.world = matrixmultiply(rotationz(time), p.world);
    check(setup::need(p.dx.device).SetTransform(D3DTRANSFORMSTATE_WORLD, &p.world));
}

void render() {
    setup::ClientRects rects = setup::clientrects(p.Form1);
    D3DRECT clearRect = setup::clearrect(rects);
    check(setup::need(p.dx.viewport).Clear2(1, &clearRect, D3DCLEAR_TARGET, white, 0, 0));

    // The picture stretched over the whole render target, covering the white.
    DDBLTFX fx{};
    fx.dwSize = bltFxSize;
    check(setup::need(p.dx.backBuffer).Blt(nullptr, p.background.get(), nullptr, DDBLT_WAIT, &fx));

    IDirect3DDevice3& device = setup::need(p.dx.device);
    check(device.BeginScene());
    check(device.DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, p.triangle, 3, 0));
    check(device.EndScene());

    setup::presentwindow(p.dx, p.Form1);
}

void Form_KeyDown(int /*keyCode*/, int /*shift*/) {
    // Every key, Escape among them.
    endrun();
}

void shutdown() {
    setup::releasewindowed(p.dx, nullptr);
}

} // namespace spintri
