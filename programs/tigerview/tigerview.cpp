// tigerview, in the order it runs: the window's resize, the set-up, the loop and its frame,
// shutdown.
#include "programs/tigerview/tigerview.h"

#include "common/math/matrices.h"
#include "common/math/transforms.h"
#include "common/math/vectors.h"
#include "common/scene/loadmesh.h"
#include "common/setup/display.h"
#include "common/setup/keyboard.h"
#include "common/setup/windowed.h"
#include "common/setup/windowedlife.h"
#include "common/textures/texturetable.h"
#include "platform/forms/forms.h"
#include "platform/win32/errors.h"

#include <cstdint>
#include <vector>

namespace tigerview {
namespace {

[[noreturn]] void finalshutdown();

// Form1: sizable, at (60, 345) twips, 4680 x 3195 twips, placed by the system (so the position
// is not used). Its one event is Resize; the close box ends the program as Escape does.
forms::Form mainform() {
    return forms::Form{.Caption = "Form1",
                       .BorderStyle = 2,
                       .Left = 60,
                       .Top = 345,
                       .Width = 4680,
                       .Height = 3195,
                       .StartUpPosition = 3,
                       .Resize = Form_Resize,
                       .KeyDown = {},
                       .Close = finalshutdown};
}

// Everything the program keeps, as the variables of its form.
struct Program {
    forms::Form Form1 = mainform();
    setup::DxObjects dx{setupvariant};
    setup::Keyboard keyboard{setupvariant};
    std::vector<D3DVERTEX> vertices;
    int32_t vertexCount = 0;
    std::vector<uint16_t> indices;
    int32_t indexCount = 0;
    D3DMATRIX world{}; // the turn so far, from the identity at each set-up
    D3DMATRIX view{};
    D3DMATRIX projection{};
    bool displayReady = false; // a complete set of DirectX objects exists for the client size
};

Program p;

IDirect3DDevice3& device() {
    return setup::need(p.dx.device);
}

// The end of the run, on Escape or the close box: nothing to draw with, everything released.
[[noreturn]] void finalshutdown() {
    setup::endwindowed(p.displayReady, shutdown);
}

} // namespace

void Main() {
    p = Program{};
    forms::show(p.Form1);
    forms::messageloop();
}

void Form_Resize() {
    setup::resizewindowed(p.Form1, p.displayReady, shutdown, initall);
}

void initall() {
    forms::show(p.Form1);
    // The set-up routines report a status that is not looked at: a missing object makes the
    // first call that needs it fail.
    setup::selectdriver(p.dx, false);
    setup::selectdevice(p.dx, true);
    setup::setwindowedlevel(p.dx);
    setup::createwindowsurfaces(p.dx, p.Form1);
    setup::attachclipper(p.dx, p.Form1.hWnd);
    setup::createzbuffer(p.dx);
    setup::createdevice(p.dx, true);
    setup::initkeyboard(p.keyboard, p.Form1);
    buildscene(forms::apppath() + "/tiger.x");
    inittextures(LoaderVersion::B);
    addtexture(forms::apppath() + "/tiger.bmp", "tex1", 0, p.dx.device.get(), p.dx.dd4.get());
    check(device().SetTexture(0, lasttexture().texture.get()));
    check(device().SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR));
    check(device().SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR));
    renderloop();
}

void buildscene(const std::string& fileName) {
    loadmesh(fileName, p.vertices, p.vertexCount, p.indices, p.indexCount);
    // The eye 3 in front of the mesh's origin, looking along +z.
    setviewmatrix(p.view, makevector(0, 0, -3), makevector(0, 0, 1), makevector(0, 1, 0));
    p.world = identmatrix();
    const float fieldOfView = static_cast<float>(60 * 3.14159265359 / 180);
    p.projection = viewportprojection(setup::clientwidth(p.Form1), setup::clientheight(p.Form1),
                                      1.0f, 100000.0f, fieldOfView);
    check(device().SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p.projection));
    check(device().SetTransform(D3DTRANSFORMSTATE_WORLD, &p.world));
    check(device().SetTransform(D3DTRANSFORMSTATE_VIEW, &p.view));
    check(device().SetLightState(D3DLIGHTSTATE_AMBIENT, 0xFFFFFFFF));
}

void renderloop() {
    // Paused while the keyboard belongs to another window; the turn is per frame, not timed.
    setup::windowedloop(p.displayReady, &p.keyboard, nullptr, [] {
        check(setup::readkeyboard(p.keyboard));
        if (setup::keydown(p.keyboard, DIK_ESCAPE)) finalshutdown();
        render();
    });
}

void render() {
    // The client area is both the clear rectangle and the blit's source.
    D3DRECT clear = setup::clearrect(setup::clientrects(p.Form1));
    check(setup::need(p.dx.viewport)
              .Clear2(1, &clear, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, forms::RGB(0, 0, 0), 1.0f, 0));
    // The new turn comes after the turns so far.
    D3DMATRIX turn = rotationy(0.02f);
    p.world = matrixmultiply(turn, p.world);
    check(device().SetTransform(D3DTRANSFORMSTATE_WORLD, &p.world));
    check(device().BeginScene());
    check(device().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, p.vertices.data(),
                                        static_cast<DWORD>(p.vertexCount), p.indices.data(),
                                        static_cast<DWORD>(p.indexCount), 0));
    check(device().EndScene());
    setup::presentwindow(p.dx, p.Form1);
}

void shutdown() {
    releasetextures();
    setup::releasewindowed(p.dx, &p.keyboard);
}

} // namespace tigerview
