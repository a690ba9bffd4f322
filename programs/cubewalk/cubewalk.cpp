#include "programs/cubewalk/cubewalk.h"

#include "common/math/matrices.h"
#include "common/math/transforms.h"
#include "common/math/vectors.h"
#include "common/setup/display.h"
#include "common/setup/dxobjects.h"
#include "common/setup/frameclock.h"
#include "common/setup/keyboard.h"
#include "common/textures/texturetable.h"
#include "platform/direct3d/d3d.h"
#include "platform/directinput/dinput.h"
#include "platform/forms/forms.h"
#include "platform/user32/user32.h"
#include "platform/win32/errors.h"

namespace cubewalk {

namespace {

// Everything the program keeps for its run: its objects and scene.
struct Program {
    setup::DxObjects dx{setupvariant};
    setup::Keyboard keyboard{setupvariant};
    D3DLVERTEX boxFaces[6][4]{};
    D3DLVERTEX spinner[2][3]{};
    D3DMATRIX boxWorld{};
    D3DMATRIX spinnerWorld{};
    forms::Form Form1 = setup::fullscreenwindow();
};

Program p;

struct Corner {
    float x, y, z;
};

// One face: four corners in strip order, texture corners (0,0), (1,0), (0,1), (1,1).
void buildface(D3DLVERTEX (&face)[4], uint32_t color, const Corner (&corners)[4]) {
    static constexpr float tu[4] = {0, 1, 0, 1};
    static constexpr float tv[4] = {0, 0, 1, 1};
    const uint32_t specular = forms::RGB(255, 255, 255);
    for (int i = 0; i < 4; ++i)
        face[i] = makelvertex(corners[i].x, corners[i].y, corners[i].z, float(color),
                              float(specular), tu[i], tv[i]);
}

// One of the spinner's triangles at z = 0: apex blue, then the corners b and c.
void buildtriangle(D3DLVERTEX (&triangle)[3], float bx, float cx) {
    const float specular = float(forms::RGB(255, 255, 255));
    triangle[0] = makelvertex(0, 3, 0, float(forms::RGB(255, 0, 0)), specular, 0, 0);
    triangle[1] = makelvertex(bx, -3, 0, float(forms::RGB(0, 255, 0)), specular, 1, 0);
    triangle[2] = makelvertex(cx, -3, 0, float(forms::RGB(0, 0, 255)), specular, 0, 1);
}

} // namespace

void buildscene() {
    // Each face's first triangle runs clockwise seen from outside the box, so the default
    // culling shows the outside and hides the inside.
    const uint32_t white = forms::RGB(255, 255, 255);
    const uint32_t side = forms::RGB(120, 120, 120);
    const uint32_t cap = forms::RGB(40, 40, 40);
    buildface(p.boxFaces[0], white, {{-3, 3, 10}, {3, 3, 10}, {-3, -3, 10}, {3, -3, 10}});
    buildface(p.boxFaces[1], side, {{3, 3, 10}, {3, 3, 16}, {3, -3, 10}, {3, -3, 16}});
    buildface(p.boxFaces[2], white, {{3, 3, 16}, {-3, 3, 16}, {3, -3, 16}, {-3, -3, 16}});
    buildface(p.boxFaces[3], side, {{-3, 3, 16}, {-3, 3, 10}, {-3, -3, 16}, {-3, -3, 10}});
    buildface(p.boxFaces[4], cap, {{-3, 3, 16}, {3, 3, 16}, {-3, 3, 10}, {3, 3, 10}});
    buildface(p.boxFaces[5], cap, {{-3, -3, 10}, {3, -3, 10}, {-3, -3, 16}, {3, -3, 16}});

    // The same shape wound both ways, so one of the two faces the viewer at every angle.
    buildtriangle(p.spinner[0], 3, -3);
    buildtriangle(p.spinner[1], -3, 3);

    p.boxWorld = identmatrix();
    p.spinnerWorld = identmatrix();
}

void Main() {
    // A fresh record, so that Main can run more than once in one process.
    p = Program{};
    forms::show(p.Form1);

    // Driver, device and mode by enumeration, the full-screen flip chain with its z-buffer, the
    // keyboard and the device. The set-up codes are not looked at: a missing object makes the
    // first call that needs it fail.
    setup::selectdisplay(p.dx, true, true);
    setup::enterfullscreen(p.dx, p.Form1, false);
    setup::initkeyboard(p.keyboard, p.Form1);
    // The memory comes from the device here; the chain goes on to make the z-buffer.
    setup::createflipchain(p.dx, false, true);
    setup::createdevice(p.dx, true);

    // The up vector's part along the line of sight is dropped, so (0, 1, 1) acts as (0, 1, 0).
    D3DMATRIX view = zeromatrix();
    setviewmatrix(view, makevector(0, 0, 0), makevector(0, 0, 1), makevector(0, 1, 1));

    IDirect3DDevice3& device = setup::need(p.dx.device);
    D3DVIEWPORT2 viewportDesc{};
    viewportDesc.dwSize = sizeof(D3DVIEWPORT2);
    check(setup::need(p.dx.viewport).GetViewport2(&viewportDesc));
    const float fieldOfView = float(188.4955592154 / 180);
    D3DMATRIX projection = viewportprojection(
        int32_t(viewportDesc.dwWidth), int32_t(viewportDesc.dwHeight), 1.0f, 10000.0f, fieldOfView);
    check(device.SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection));
    check(device.SetTransform(D3DTRANSFORMSTATE_VIEW, &view));

    buildscene();

    // One texture for every draw; without blue.bmp the entry has none and the vertex colours
    // show alone.
    inittextures(LoaderVersion::A);
    addtexture(forms::apppath() + "/blue.bmp", "Texture1", 0, p.dx.device.get(), p.dx.dd4.get());
    check(device.SetTexture(0, lasttexture().texture.get()));

    D3DRECT clearRect{0, 0, p.dx.mode.width, p.dx.mode.height};
    setup::FrameClock clock;
    float spinAngle = 0; // degrees

    while (true) {
        // The first frame counts no time, so the time spent starting moves nothing.
        const float elapsed = float(setup::frameelapsed(clock, timeGetTime()));

        check(setup::readkeyboard(p.keyboard));
        if (setup::keydown(p.keyboard, DIK_ESCAPE)) break;

        // Only the first arrow key held acts; each step is taken in the viewer's own frame.
        if (setup::keydown(p.keyboard, DIK_UP))
            view = matrixmultiply(translationmatrix(0, 0, float(-0.003 * elapsed)), view);
        else if (setup::keydown(p.keyboard, DIK_DOWN))
            view = matrixmultiply(translationmatrix(0, 0, float(0.003 * elapsed)), view);
        else if (setup::keydown(p.keyboard, DIK_LEFT))
            view = matrixmultiply(rotationy(float(-0.001 * elapsed)), view);
        else if (setup::keydown(p.keyboard, DIK_RIGHT))
            view = matrixmultiply(rotationy(float(0.001 * elapsed)), view);
        check(device.SetTransform(D3DTRANSFORMSTATE_VIEW, &view));

        check(setup::need(p.dx.viewport)
                  .Clear2(1, &clearRect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
        check(device.BeginScene());

        check(device.SetTransform(D3DTRANSFORMSTATE_WORLD, &p.boxWorld));
        for (auto& face : p.boxFaces)
            check(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, face, 4, 0));

        // 100 degrees a second about the spinner's own vertical axis, 5 units in front.
        spinAngle += float(0.1 * elapsed);
        if (spinAngle >= 360) spinAngle = 0;
        p.spinnerWorld =
            matrixmultiply(translationmatrix(0, 0, 5), rotationy(3.1415927f / 180.0f * spinAngle));
        check(device.SetTransform(D3DTRANSFORMSTATE_WORLD, &p.spinnerWorld));
        for (auto& triangle : p.spinner)
            check(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, triangle, 3, 0));

        check(device.EndScene());
        check(setup::need(p.dx.primary).Flip(nullptr, DDFLIP_WAIT));
    }

    shutdown();
}

void shutdown() {
    // The texture goes before the DirectX objects; releasedisplay shows the cursor first.
    releasetextures();
    check(setup::releasedisplay(p.dx, p.keyboard));
}

} // namespace cubewalk
