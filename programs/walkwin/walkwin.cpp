#include "programs/walkwin/walkwin.h"

#include "common/math/matrices.h"
#include "common/math/transforms.h"
#include "common/math/vectors.h"
#include "common/setup/dxobjects.h"
#include "common/setup/frameclock.h"
#include "common/setup/keyboard.h"
#include "common/setup/windowed.h"
#include "common/setup/windowedlife.h"
#include "common/textures/texturetable.h"
#include "platform/direct3d/d3d.h"
#include "platform/directinput/dinput.h"
#include "platform/forms/forms.h"
#include "platform/user32/user32.h"
#include "platform/win32/errors.h"

namespace walkwin {

namespace {

[[noreturn]] void endrun();

// The window, 351 x 246 pixels outside, placed by the system, sizable, measuring its client
// in pixels. The close box ends the program as Escape does.
forms::Form makeform() {
    return forms::Form{.Caption = "Move forward and exit with the Keyboard",
                       .BorderStyle = 2,
                       .Width = 5265,
                       .Height = 3690,
                       .StartUpPosition = 3,
                       .ScaleMode = 3,
                       .Resize = Form_Resize,
                       .KeyDown = Form_KeyDown,
                       .Close = endrun};
}

// Everything the program keeps, with its window, for the whole run.
struct Program {
    forms::Form Form5 = makeform();
    setup::DxObjects dx{setupvariant};
    setup::Keyboard keyboard{setupvariant};
    bool displayReady = false; // a complete set of objects exists for the current client size
    D3DLVERTEX nearRect[4]{}, farRect[4]{};
    D3DMATRIX world{}, view{}, projection{}; // view is also the viewer's position and heading
    setup::FrameClock frameClock;
};

Program p;

// The end of the run, on Escape or the close box: everything released.
void endrun() {
    setup::endwindowed(p.displayReady, shutdown);
}

// A white 128 x 64 rectangle at depth z in strip order, carrying the whole texture.
void buildrectangle(D3DLVERTEX (&rectangle)[4], float z) {
    const float white = float(0x00FFFFFF);
    rectangle[0] = makelvertex(-64, 32, z, white, 0, 0, 0);
    rectangle[1] = makelvertex(64, 32, z, white, 0, 1, 0);
    rectangle[2] = makelvertex(-64, -32, z, white, 0, 0, 1);
    rectangle[3] = makelvertex(64, -32, z, white, 0, 1, 1);
}

// Moves the viewer by the first arrow key held, in its own frame: Up and Down 0.3 units a
// millisecond along the heading, Left and Right 0.001 radians a millisecond about its own
// vertical axis.
void walk(float elapsed) {
    if (setup::keydown(p.keyboard, DIK_UP))
        p.view = matrixmultiply(translationmatrix(0, 0, float(-0.3 * elapsed)), p.view);
    else if (setup::keydown(p.keyboard, DIK_DOWN))
        p.view = matrixmultiply(translationmatrix(0, 0, float(0.3 * elapsed)), p.view);
    else if (setup::keydown(p.keyboard, DIK_LEFT))
        p.view = matrixmultiply(rotationy(-0.001f * elapsed), p.view);
    else if (setup::keydown(p.keyboard, DIK_RIGHT))
        p.view = matrixmultiply(rotationy(0.001f * elapsed), p.view);
}

} // namespace

void Main() {
    // A fresh record, so that Main can run more than once in one process.
    p = Program{};
    forms::show(p.Form5);
    forms::messageloop();
}

void Form_Resize() {
    // Every rebuild runs buildscene again: the viewer back at the start.
    setup::resizewindowed(p.Form5, p.displayReady, shutdown, initall);
}

void initall() {
    // The window is already shown. The set-up codes are not looked at: a missing object makes
    // the first call that needs it fail, and that error ends the program.
    setup::walkwinselect(p.dx);
    setup::walkwinsurfaces(p.dx, p.Form5);
    setup::walkwindevice(p.dx, p.Form5, true);
    setup::initkeyboard(p.keyboard, p.Form5);
    buildscene();

    // One texture for both rectangles, set once; without blue.bmp the entry has none and the
    // rectangles show their white vertex colour.
    inittextures(LoaderVersion::A);
    addtexture(forms::apppath() + "/blue.bmp", "Texture1", 0, p.dx.device.get(), p.dx.dd4.get());
    check(setup::need(p.dx.device).SetTexture(0, lasttexture().texture.get()));
    renderloop();
}

void buildscene() {
    // Each strip's first triangle runs clockwise on the screen, so both face the viewer. From
    // the start the far one lies exactly behind the near one.
    buildrectangle(p.nearRect, 500);
    buildrectangle(p.farRect, 1000);

    p.world = identmatrix();
    // The viewer at the origin looking along +z: the identity.
    p.view = identmatrix();
    setviewmatrix(p.view, makevector(0, 0, 0), makevector(0, 0, 1), makevector(0, 1, 0));
    p.projection = viewportprojection(setup::clientwidth(p.Form5), setup::clientheight(p.Form5),
                                      1.0f, 100000.0f, float(60 * 3.14159265359 / 180));

    IDirect3DDevice3& device = setup::need(p.dx.device);
    check(device.SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p.projection));
    check(device.SetTransform(D3DTRANSFORMSTATE_WORLD, &p.world));
    check(device.SetTransform(D3DTRANSFORMSTATE_VIEW, &p.view));
}

void renderloop() {
    // Paused while the keyboard belongs to another window. A frame: the time since the last
    // one, the keyboard, the viewer's step, the world's turn, the picture.
    setup::windowedloop(p.displayReady, &p.keyboard, &p.frameClock, [] {
        const float elapsed = float(setup::frameelapsed(p.frameClock, timeGetTime()));
        check(setup::readkeyboard(p.keyboard));
        if (setup::keydown(p.keyboard, DIK_ESCAPE)) endrun();
        walk(elapsed);
        check(setup::need(p.dx.device).SetTransform(D3DTRANSFORMSTATE_VIEW, &p.view));
        // Seconds for the turn: the product in double precision, handed over as a float.
        moved(float(elapsed * 0.001));
        render();
    });
}

void moved(float time) {
    p.world = matrixmultiply(rotationz(time), p.world);
    check(setup::need(p.dx.device).SetTransform(D3DTRANSFORMSTATE_WORLD, &p.world));
}

void render() {
    setup::ClientRects rects = setup::clientrects(p.Form5);
    D3DRECT clearRect = setup::clearrect(rects);
    check(setup::need(p.dx.viewport)
              .Clear2(1, &clearRect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0));

    IDirect3DDevice3& device = setup::need(p.dx.device);
    check(device.BeginScene());
    check(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, p.nearRect, 4, 0));
    check(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, p.farRect, 4, 0));
    check(device.EndScene());

    setup::presentwindow(p.dx, p.Form5);
}

void Form_KeyDown(int /*keyCode*/, int /*shift*/) {}

void shutdown() {
    releasetextures();
    setup::releasewindowed(p.dx, &p.keyboard);
}

} // namespace walkwin
