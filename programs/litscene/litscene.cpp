#include "programs/litscene/litscene.h"

#include "common/math/matrices.h"
#include "common/math/transforms.h"
#include "common/math/vectors.h"
#include "common/setup/display.h"
#include "common/setup/dxobjects.h"
#include "common/setup/frameclock.h"
#include "common/setup/keyboard.h"
#include "common/textures/bitmaploader.h"
#include "platform/directinput/dinput.h"
#include "platform/forms/forms.h"
#include "platform/user32/user32.h"
#include "platform/win32/errors.h"

#include <string>

namespace litscene {

namespace {

// Everything the program keeps for its run.
struct Program {
    setup::DxObjects dx{setupvariant};
    setup::Keyboard keyboard{setupvariant};
    ComPtr<IDirect3DMaterial3> material;
    ComPtr<IDirectDrawSurface4> background; // lake.bmp; null when it could not be loaded
    forms::Form Form1 = setup::fullscreenwindow();
};

Program p;

} // namespace

void makematerial(D3DMATERIAL& description, int32_t r, int32_t g, int32_t b) {
    description.dwSize = sizeof(D3DMATERIAL);
    description.diffuse = {float(r), float(g), float(b), 1.0f};
    description.ambient = {float(r), float(g), float(b), 1.0f};
    description.dwRampSize = 16;
}

void Main() {
    // A fresh record, so that Main can run more than once in one process.
    p = Program{};
    forms::show(p.Form1);

    // Driver, device and mode by enumeration, then the full-screen flip chain with its z-buffer,
    // the device and the keyboard. The set-up codes are not looked at: a missing object makes the
    // first call that needs it fail.
    setup::selectdriver(p.dx, true);
    setup::selectdevice(p.dx, false);
    setup::selectmode(p.dx, 3);
    setup::enterfullscreen(p.dx, p.Form1, true);
    setup::createflipchain(p.dx, true);
    setup::createzbuffer(p.dx);
    setup::createdevice(p.dx, true);
    setup::initkeyboard(p.keyboard, p.Form1);

    // Vertex 2 is (-3, 3, 10): the triangle runs clockwise on the screen, so it faces the viewer.
    D3DVERTEX triangle[3] = {
        makevertex(0, 3, 10, 0, 0, 1, 1, 0),
        makevertex(3, -3, 10, 0, 0, 1, 0, 1),
        makevertex(-3, 3, 10, 0, 0, 1, 1, 1),
    };

    D3DMATRIX world = zeromatrix();
    D3DMATRIX view = zeromatrix();
    D3DMATRIX projection = zeromatrix();
    setviewmatrix(view, makevector(0, 0, 0), makevector(0, 0, 1), makevector(0, 1, 0));
    world = identmatrix();

    IDirect3DDevice3& device = setup::need(p.dx.device);
    D3DVIEWPORT2 viewportDesc{};
    viewportDesc.dwSize = sizeof(D3DVIEWPORT2);
    check(setup::need(p.dx.viewport).GetViewport2(&viewportDesc));
    const float aspect = float(viewportDesc.dwHeight) / float(viewportDesc.dwWidth);
    const float fieldOfView = float(188.4955592154 / 180);
    setprojectionmatrix(projection, fieldOfView, aspect, 1.0f, 10000.0f);

    check(device.SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection));
    check(device.SetTransform(D3DTRANSFORMSTATE_WORLD, &world));
    check(device.SetTransform(D3DTRANSFORMSTATE_VIEW, &view));

    // A yellow material under a white ambient level, and no lights: every vertex comes out yellow.
    check(setup::need(p.dx.d3d).CreateMaterial(p.material.put(), nullptr));
    D3DMATERIAL description{};
    makematerial(description, 1, 1, 0);
    check(p.material->SetMaterial(&description));
    D3DMATERIALHANDLE materialHandle = 0;
    check(p.material->GetHandle(&device, &materialHandle));
    check(device.SetLightState(D3DLIGHTSTATE_MATERIAL, materialHandle));
    check(device.SetLightState(D3DLIGHTSTATE_AMBIENT, 0xFFFFFFFF));

    p.background = loadbitmapsurface(p.dx.dd4.get(), forms::apppath() + "/lake.bmp", true);

    D3DRECT clearRect{0, 0, p.dx.mode.width, p.dx.mode.height};
    setup::FrameClock clock;

    while (true) {
        // The first frame counts no time, so the time spent starting does not turn the triangle.
        const float elapsed = float(setup::frameelapsed(clock, timeGetTime()));

        check(setup::readkeyboard(p.keyboard));
        if (setup::keydown(p.keyboard, DIK_ESCAPE)) break;

        // The new turn goes on the model first, then the turns so far.
        world = matrixmultiply(world, rotationz(float(elapsed * 0.001)));
        check(device.SetTransform(D3DTRANSFORMSTATE_WORLD, &world));

        // The clear matters for the z-buffer; the background covers its colour.
        check(setup::need(p.dx.viewport)
                  .Clear2(1, &clearRect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
        // Without lake.bmp there is no source surface and this blit fails.
        check(setup::need(p.dx.backBuffer).Blt(nullptr, p.background.get(), nullptr, 0, nullptr));

        check(device.BeginScene());
        check(device.DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, triangle, 3, 0));
        check(device.EndScene());

        check(setup::need(p.dx.primary).Flip(nullptr, DDFLIP_WAIT));
    }

    shutdown();
}

void shutdown() {
    // The material goes first; releasing a variable cannot fail, so only the keyboard's Unacquire
    // can stop the release order that follows.
    p.material = nullptr;
    const setup::SetupCode code = setup::releasedisplay(p.dx, p.keyboard);
    if (code != 0) forms::MsgBox(std::to_string(code));
}

} // namespace litscene
