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
#include "platform/host/user32.h"
#include "platform/win32/errors.h"

namespace walkwin {

// The program's state, kept with its window for the whole run.
forms::Form Form5;
setup::DxObjects dx{setup::Deliverable::walkwin};
setup::Keyboard keyboard{setup::Deliverable::walkwin};
bool displayReady = false; // a complete set of objects exists for the current client size
D3DLVERTEX nearRect[4], farRect[4];
D3DMATRIX world, view, projection; // view is also the viewer's position and heading
setup::FrameClock frameClock;

namespace {

// The end of the run, on Escape or the close box: everything released.
[[noreturn]] void endrun() {
    setup::endwindowed(displayReady, shutdown);
}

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

// Forgets any earlier run's objects, so that Main can run more than once in one process.
void resetstate() {
    dx = setup::DxObjects{setup::Deliverable::walkwin};
    keyboard = setup::Keyboard{setup::Deliverable::walkwin};
    displayReady = false;
    frameClock = setup::FrameClock{};
    Form5 = makeform();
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
    if (setup::keydown(keyboard, DIK_UP))
        view = matrixmultiply(translationmatrix(0, 0, float(-0.3 * elapsed)), view);
    else if (setup::keydown(keyboard, DIK_DOWN))
        view = matrixmultiply(translationmatrix(0, 0, float(0.3 * elapsed)), view);
    else if (setup::keydown(keyboard, DIK_LEFT))
        view = matrixmultiply(rotationy(-0.001f * elapsed), view);
    else if (setup::keydown(keyboard, DIK_RIGHT))
        view = matrixmultiply(rotationy(0.001f * elapsed), view);
}

} // namespace

void Main() {
    resetstate();
    forms::show(Form5);
    forms::messageloop();
}

void Form_Resize() {
    // Every rebuild runs buildscene again: the viewer back at the start.
    setup::resizewindowed(Form5, displayReady, shutdown, initall);
}

void initall() {
    // The window is already shown. The set-up codes are not looked at: a missing object makes
    // the first call that needs it fail, and that error ends the program.
    setup::walkwinselect(dx);
    setup::walkwinsurfaces(dx, Form5);
    setup::walkwindevice(dx, Form5, true);
    setup::initkeyboard(keyboard, Form5);
    buildscene();

    // One texture for both rectangles, set once; without blue.bmp the entry has none and the
    // rectangles show their white vertex colour.
    inittextures(LoaderVersion::A);
    addtexture(forms::apppath() + "/blue.bmp", "Texture1", 0, dx.device.get(), dx.dd4.get());
    check(setup::need(dx.device).SetTexture(0, lasttexture().texture.get()));
    renderloop();
}

void buildscene() {
    // Each strip's first triangle runs clockwise on the screen, so both face the viewer. From
    // the start the far one lies exactly behind the near one.
    buildrectangle(nearRect, 500);
    buildrectangle(farRect, 1000);

    world = identmatrix();
    // The viewer at the origin looking along +z: the identity.
    view = identmatrix();
    setviewmatrix(view, makevector(0, 0, 0), makevector(0, 0, 1), makevector(0, 1, 0));
    projection = viewportprojection(setup::clientwidth(Form5), setup::clientheight(Form5), 1.0f,
                                    100000.0f, float(60 * 3.14159265359 / 180));

    IDirect3DDevice3& device = setup::need(dx.device);
    check(device.SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection));
    check(device.SetTransform(D3DTRANSFORMSTATE_WORLD, &world));
    check(device.SetTransform(D3DTRANSFORMSTATE_VIEW, &view));
}

void renderloop() {
    // Paused while the keyboard belongs to another window. A frame: the time since the last
    // one, the keyboard, the viewer's step, the world's turn, the picture.
    setup::windowedloop(displayReady, &keyboard, &frameClock, [] {
        const float elapsed = float(setup::frameelapsed(frameClock, timeGetTime()));
        check(setup::readkeyboard(keyboard));
        if (setup::keydown(keyboard, DIK_ESCAPE)) endrun();
        walk(elapsed);
        check(setup::need(dx.device).SetTransform(D3DTRANSFORMSTATE_VIEW, &view));
        // Seconds for the turn: the product in double precision, handed over as a float.
        moved(float(elapsed * 0.001));
        render();
    });
}

void moved(float time) {
    world = matrixmultiply(rotationz(time), world);
    check(setup::need(dx.device).SetTransform(D3DTRANSFORMSTATE_WORLD, &world));
}

void render() {
    setup::ClientRects rects = setup::clientrects(Form5);
    D3DRECT clearRect = setup::clearrect(rects);
    check(setup::need(dx.viewport)
              .Clear2(1, &clearRect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0));

    IDirect3DDevice3& device = setup::need(dx.device);
    check(device.BeginScene());
    check(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, nearRect, 4, 0));
    check(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, farRect, 4, 0));
    check(device.EndScene());

    setup::presentwindow(dx, Form5);
}

void Form_KeyDown(int /*keyCode*/, int /*shift*/) {}

void shutdown() {
    releasetextures();
    setup::releasewindowed(dx, &keyboard);
}

} // namespace walkwin
