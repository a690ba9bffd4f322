// tigerroom, top to bottom in the order it runs: start-up, the frame loop, shutdown.
#include "programs/tigerroom/tigerroom.h"

#include "common/math/matrices.h"
#include "common/math/transforms.h"
#include "common/math/vectors.h"
#include "common/scene/loadmesh.h"
#include "common/scene/meshlibrary.h"
#include "common/scene/motion.h"
#include "common/setup/display.h"
#include "common/setup/keyboard.h"
#include "common/textures/texturetable.h"
#include "platform/forms/forms.h"
#include "platform/win32/errors.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tigerroom {
namespace {

// One room wall: four corners forming a strip whose first triangle runs clockwise seen from
// inside, so the default culling keeps every wall visible from within the room.
struct Wall {
    const char* textureName;
    int corner[4];
};

// The six walls in drawing order: z = 15, z = -15, x = 15, x = -15, ceiling, floor.
constexpr Wall wallPlan[6] = {
    {"Texture1", {0, 1, 2, 3}}, {"Texture2", {4, 5, 7, 6}}, {"Texture3", {1, 4, 3, 7}},
    {"Texture4", {5, 0, 6, 2}}, {"Texture5", {5, 4, 0, 1}}, {"Texture6", {2, 3, 6, 7}},
};

// The corners of the room, 30 wide and deep, 8 high.
constexpr float cornerPlan[8][3] = {
    {-15, 4, 15}, {15, 4, 15},   {-15, -4, 15},  {15, -4, 15},
    {15, 4, -15}, {-15, 4, -15}, {-15, -4, -15}, {15, -4, -15},
};

// The textures in the order they are added; "Texture4" comes twice, and gettexture finds the
// first of the two.
struct TextureFile {
    const char* name;
    const char* file;
};
constexpr TextureFile textureFiles[9] = {
    {"Texture1", "blue.bmp"},   {"Texture2", "lake.bmp"},     {"Texture4", "mauer3.bmp"},
    {"Texture3", "mauer2.bmp"}, {"Texture4", "mauer3.bmp"},   {"Texture5", "mauer5.bmp"},
    {"Texture6", "mauer6.bmp"}, {"Texture7", "Whitrock.bmp"}, {"Texture8", "tiger.bmp"},
};

struct Mesh {
    std::vector<D3DVERTEX> vertices;
    int32_t vertexCount = 0;
    std::vector<uint16_t> indices;
    int32_t indexCount = 0;
};

// Everything the program keeps for its run.
struct Program {
    setup::DxObjects dx{setupvariant};
    setup::Keyboard keyboard{setupvariant};
    forms::Form Form1 = setup::fullscreenwindow();

    D3DVECTOR corners[8]{};
    D3DVERTEX walls[6][4]{};
    D3DMATRIX roomWorld{};
    BoxBounds roomBounds{};
    D3DVERTEX triangleVertices[6]{};
    D3DMATRIX trianglePlace{}; // the move to (3, 0, 4), rebuilt every frame
    D3DMATRIX triangleSpin{};  // the accumulated turn, never reset
    Mesh tiger;
    D3DMATRIX tigerWorld{};  // scale 4, turn 5 radians about y, move to (-6, -1, 10)
    D3DMATRIX cameraWorld{}; // the room's world transform: the viewer's, recomputed every frame
    D3DMATRIX projection{};

    // The view transform of the device stays the identity: the viewer is multiplied into every
    // world transform instead.
    ViewMatrices viewer{};
    D3DVECTOR position{};

    float moveStep = 0;
    float turnStep = 0;
    D3DRECT clearRect{};
};

Program p;

IDirect3DDevice3& device() {
    return setup::need(p.dx.device);
}

// ---- start-up ----

// The projection of the viewport's size: 60 degrees, near 1, far 10000.
void setprojection() {
    D3DVIEWPORT2 viewport{};
    viewport.dwSize = sizeof viewport;
    check(setup::need(p.dx.viewport).GetViewport2(&viewport));
    const float fieldOfView = static_cast<float>(188.4955592154 / 180);
    p.projection =
        viewportprojection(static_cast<int32_t>(viewport.dwWidth),
                           static_cast<int32_t>(viewport.dwHeight), 1.0f, 10000.0f, fieldOfView);
    check(device().SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p.projection));
}

void loadtextures() {
    inittextures(LoaderVersion::B);
    for (const TextureFile& t : textureFiles)
        addtexture(forms::apppath() + "/" + t.file, t.name, 0, p.dx.device.get(), p.dx.dd4.get());
}

// ---- the frame loop ----

// The movement keys in order of precedence: only the first one held acts in a frame.
struct KeyMove {
    int key;
    void (*move)();
};
const KeyMove keyMoves[] = {
    {DIK_UP, [] { movealongview(p.viewer, -p.moveStep, p.position, p.roomBounds); }},
    {DIK_DOWN, [] { movealongview(p.viewer, p.moveStep, p.position, p.roomBounds); }},
    {DIK_LEFT, [] { turnyaw(p.viewer, -p.turnStep, p.position); }},
    {DIK_RIGHT, [] { turnyaw(p.viewer, p.turnStep, p.position); }},
    {DIK_D, [] { turnpitch(p.viewer, -p.turnStep); }},
    {DIK_U, [] { turnpitch(p.viewer, p.turnStep); }},
    {DIK_R, [] { movesideways(p.viewer, -p.moveStep, p.position, p.roomBounds); }},
    {DIK_L, [] { movesideways(p.viewer, p.moveStep, p.position, p.roomBounds); }},
    {DIK_W, [] { movevertical(p.viewer, p.moveStep, p.position, p.roomBounds); }},
    {DIK_Q, [] { movevertical(p.viewer, -p.moveStep, p.position, p.roomBounds); }},
};

void moved() {
    for (const KeyMove& k : keyMoves) {
        if (setup::keydown(p.keyboard, k.key)) {
            k.move();
            return;
        }
    }
}

void settexture(const char* name) {
    check(device().SetTexture(0, gettexture(name).texture.get()));
}

void setworld(D3DMATRIX& world) {
    check(device().SetTransform(D3DTRANSFORMSTATE_WORLD, &world));
}

void drawroom() {
    MatrixMult(p.cameraWorld, p.viewer.combined, p.roomWorld);
    setworld(p.cameraWorld);
    for (int strip = 0; strip < 6; ++strip) {
        settexture(wallPlan[strip].textureName);
        check(device().DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_VERTEX, p.walls[strip], 4, 0));
    }
}

// The triangle turns a further 6 degrees about its own vertical axis every frame, then is
// placed at (3, 0, 4); it adds onto what lies behind it (destination times source alpha).
void drawtriangle() {
    p.trianglePlace = worldmatrix(makevector(3, 0, 4), 0, 0, 0);
    D3DMATRIX spin = worldmatrix(makevector(0, 0, 0), 0, -6 * p.turnStep, 0);
    p.triangleSpin = matrixmultiply(spin, p.triangleSpin);
    D3DMATRIX placed;
    MatrixMult(placed, p.trianglePlace, p.triangleSpin);
    D3DMATRIX world = matrixmultiply(p.cameraWorld, placed);
    setworld(world);
    check(device().SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1));
    check(device().SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA));
    settexture("Texture7");
    check(device().DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_VERTEX, p.triangleVertices, 6, 0));
    check(device().SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0));
}

void drawtiger() {
    settexture("Texture8");
    D3DMATRIX world;
    MatrixMult(world, p.cameraWorld, p.tigerWorld);
    setworld(world);
    check(device().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, p.tiger.vertices.data(),
                                        static_cast<DWORD>(p.tiger.vertexCount),
                                        p.tiger.indices.data(),
                                        static_cast<DWORD>(p.tiger.indexCount), 0));
}

void render() {
    check(setup::need(p.dx.viewport)
              .Clear2(1, &p.clearRect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, forms::RGB(0, 0, 0),
                      1.0f, 0));
    check(device().BeginScene());
    drawroom();
    drawtriangle();
    drawtiger();
    check(device().EndScene());
    check(setup::need(p.dx.primary).Flip(nullptr, DDFLIP_WAIT));
}

} // namespace

void Main() {
    p = Program{};
    resetmotion(); // the engine's pitch and yaw outlive a run; a process's first run finds them 0
    forms::show(p.Form1);
    // The set-up routines report a status that is not looked at: a missing object makes the
    // first call that needs it fail.
    setup::selectdisplay(p.dx, true, true);
    setup::enterfullscreen(p.dx, p.Form1, true);
    setup::initkeyboard(p.keyboard, p.Form1);
    // The device decides the chain's memory; the z-buffer follows it.
    setup::createflipchain(p.dx, false, true);
    setup::createdevice(p.dx, true);
    setprojection();
    buildscene();
    check(device().SetLightState(D3DLIGHTSTATE_AMBIENT, 0xFFFFFFFF));
    loadtextures();
    check(device().SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR));
    check(device().SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR));
    p.clearRect = {0, 0, p.dx.mode.width, p.dx.mode.height};
    p.triangleSpin = p.trianglePlace = identmatrix();
    p.viewer.rotation = p.viewer.translation = p.viewer.combined = identmatrix();
    // Back 9 from the centre: the viewer stands at (0, 0, -9) looking along +z.
    movealongview(p.viewer, 9.0f, p.position, p.roomBounds);
    p.moveStep = 0.1f;
    p.turnStep = static_cast<float>(6.283185308 / 360);

    // Fixed steps per frame; window messages never run here.
    for (;;) {
        check(setup::readkeyboard(p.keyboard));
        if (setup::keydown(p.keyboard, DIK_ESCAPE)) break;
        moved();
        p.viewer.combined = matrixmultiply(p.viewer.rotation, p.viewer.translation);
        render();
    }
    shutdown();
}

void buildscene() {
    for (int i = 0; i < 8; ++i)
        p.corners[i] = makevector(cornerPlan[i][0], cornerPlan[i][1], cornerPlan[i][2]);
    constexpr float tu[4] = {0, 1, 0, 1}, tv[4] = {0, 0, 1, 1};
    for (int strip = 0; strip < 6; ++strip)
        for (int v = 0; v < 4; ++v)
            p.walls[strip][v] = makevertexfromvectors(p.corners[wallPlan[strip].corner[v]],
                                                      makevector(0, 0, 0), tu[v], tv[v]);
    p.roomWorld = identmatrix();
    boundingbox(p.corners, p.roomBounds.min, p.roomBounds.max);

    // The same triangle four times, twice in each winding, so it shows from both sides.
    for (int copy = 0; copy < 2; ++copy) {
        p.triangleVertices[3 * copy + 0] = makevertex(3, -3, 0, 0, 0, 0, 0, 0);
        p.triangleVertices[3 * copy + 1] = makevertex(0, 3, 0, 0, 0, 0, 1, 0);
        p.triangleVertices[3 * copy + 2] = makevertex(-3, -3, 0, 0, 0, 0, 0, 1);
    }

    loadmesh(forms::apppath() + "/tiger.x", p.tiger.vertices, p.tiger.vertexCount, p.tiger.indices,
             p.tiger.indexCount);
    p.tigerWorld = uniformscale(4.0f);
    D3DMATRIX place = worldmatrix(makevector(-6, -1, 10), 0, 5.0f, 0);
    p.tigerWorld = matrixmultiply(place, p.tigerWorld);
}

ViewerPose viewerpose() {
    return {p.position, p.viewer.rotation};
}

void shutdown() {
    releasetextures();
    // The cursor shown, the keyboard unacquired and released, then the DirectX objects, d3d
    // after the surfaces.
    check(setup::releasedisplay(p.dx, p.keyboard));
}

} // namespace tigerroom
