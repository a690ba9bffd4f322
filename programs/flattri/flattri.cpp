#include "programs/flattri/flattri.h"

#include "common/setup/display.h"
#include "common/setup/keyboard.h"
#include "platform/forms/forms.h"
#include "platform/win32/errors.h"

#include <string>

using namespace setup;

namespace flattri {
namespace {

// Everything the program keeps for its run.
struct Program {
    forms::Form window = fullscreenwindow();
    DxObjects dx{setupvariant};
    Keyboard keyboard{setupvariant};
    D3DTLVERTEX triangle[3]{};
    D3DTLVERTEX line[2]{};
};

Program p;

// A screen-space vertex at depth 0 with rhw 1 and no texture coordinates. Colours are stored as
// RGB() builds them, so Direct3D shows 0x000000FF as blue.
D3DTLVERTEX tlvertex(float sx, float sy, D3DCOLOR color, D3DCOLOR specular) {
    D3DTLVERTEX v{};
    v.sx = sx;
    v.sy = sy;
    v.sz = 0.0f;
    v.rhw = 1.0f;
    v.color = color;
    v.specular = specular;
    v.tu = 0.0f;
    v.tv = 0.0f;
    return v;
}

// The triangle runs clockwise on the screen: top, bottom right, bottom left.
void buildscene() {
    p.triangle[0] = tlvertex(400.0f, 125.0f, 0x000000FF, 0x00000000);
    p.triangle[1] = tlvertex(600.0f, 500.0f, 0x0000FF00, 0x00000000);
    p.triangle[2] = tlvertex(200.0f, 500.0f, 0x00FF0000, 0x000000FF);
    p.line[0] = tlvertex(640.0f, 480.0f, 0x000000FF, 0x00000000);
    p.line[1] = tlvertex(0.0f, 0.0f, 0x0000FF00, 0x00000000);
}

// The one frame, into the back buffer that still holds the flip chain's black fill; then shown.
void drawframe() {
    IDirect3DDevice3& device = need(p.dx.device);
    check(device.BeginScene());
    check(device.DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, p.triangle, 3, 0));
    check(device.DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, p.line, 2, 0));
    check(device.EndScene());
    check(need(p.dx.primary).Flip(nullptr, DDFLIP_WAIT));
}

// Reads the keyboard until Escape is down, without letting window messages run.
void waitforescape() {
    do {
        check(readkeyboard(p.keyboard));
    } while (!keydown(p.keyboard, DIK_ESCAPE));
}

// Releases in order; the first failing step shows its code and ends the shutdown.
void shutdown() {
    if (SetupCode code = releasedisplay(p.dx, p.keyboard)) forms::MsgBox(std::to_string(code));
}

} // namespace

void Main() {
    // A fresh record, so that Main can run more than once in one process.
    p = Program{};

    // Start-up: the window, the display by enumeration, the keyboard, the surfaces and device.
    // The codes are not looked at: a missing object makes the first call that needs it fail.
    forms::show(p.window);
    selectdisplay(p.dx, false);
    enterfullscreen(p.dx, p.window);
    initkeyboard(p.keyboard, p.window);
    createflipchain(p.dx, false);
    createdevice(p.dx, false);

    // The one frame.
    buildscene();
    drawframe();

    // The wait.
    waitforescape();

    // Shutdown.
    shutdown();
}

} // namespace flattri
