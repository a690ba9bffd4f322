// Direct3D 3 Immediate Mode as the programs use it: device enumeration, z-buffer and texture
// formats, the device with its transform, clip and light pipeline, viewports, materials, textures.
#pragma once

#include "platform/direct3d/d3dtypes.h"
#include "platform/directdraw/ddraw.h"

// Declared ahead because the interfaces below take pointers to one another.
class IDirect3D3;
class IDirect3DDevice3;
class IDirect3DViewport3;
class IDirect3DMaterial3;
class IDirect3DTexture2;

using D3DMATERIALHANDLE = DWORD;
using D3DTEXTUREHANDLE = DWORD;

// ---- records ----

struct D3DTRANSFORMCAPS {
    DWORD dwSize, dwCaps;
};
struct D3DLIGHTINGCAPS {
    DWORD dwSize, dwCaps, dwLightingModel, dwNumLights;
};
// What the device can do for one kind of primitive; the device description holds one of these for
// lines and one for triangles. Its 14 DWORDs make the 56 bytes checked below.
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

// The caller sets dwSize before passing this to GetCaps, which refuses a record of another size.
// dwFlags tells which of the members are filled in, using the D3DDD_ bits.
struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dcmColorModel; // 0 in the hardware description of a software device
    DWORD dwDevCaps;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
    DWORD dwMinTextureWidth, dwMinTextureHeight;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
    DWORD dwMinStippleWidth, dwMaxStippleWidth;
    DWORD dwMinStippleHeight, dwMaxStippleHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    D3DVALUE dvGuardBandLeft, dvGuardBandTop, dvGuardBandRight, dvGuardBandBottom;
    D3DVALUE dvExtentsAdjust;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    // The two WORDs share the last four bytes, which brings the record to 252 with no padding.
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
};

// dwX to dwHeight give the rectangle in target pixels; the dvClip members give the window of
// projected x and y that is mapped onto it, and dvMinZ to dvMaxZ the depth range. A window from -1
// with width 2 covers -1 to 1.
struct D3DVIEWPORT2 {
    DWORD dwSize;
    DWORD dwX, dwY;
    DWORD dwWidth, dwHeight;
    D3DVALUE dvClipX, dvClipY;
    D3DVALUE dvClipWidth, dvClipHeight;
    D3DVALUE dvMinZ, dvMaxZ;
};

// Four colours of 16 bytes each plus four 4-byte members make the 80 bytes checked below.
struct D3DMATERIAL {
    DWORD dwSize;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    D3DVALUE power;
    D3DTEXTUREHANDLE hTexture;
    DWORD dwRampSize;
};

// These checks pin the record layouts: a member added, removed or resized stops the build instead
// of shifting what callers read. dpcTriCaps at 100 follows 44 bytes of leading members and 56 of
// dpcLineCaps.
static_assert(sizeof(D3DPRIMCAPS) == 56);
static_assert(sizeof(D3DDEVICEDESC) == 252 && offsetof(D3DDEVICEDESC, dpcTriCaps) == 100 &&
              offsetof(D3DDEVICEDESC, dwDeviceRenderBitDepth) == 156);
static_assert(sizeof(D3DVIEWPORT2) == 44);
static_assert(sizeof(D3DMATERIAL) == 80);

// ---- enumerations and flags ----

enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Points are row vectors, so the matrices apply from left to right: world, then view, then
// projection.
enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTRANSFORMSTATE_WORLD = 1,
    D3DTRANSFORMSTATE_VIEW = 2,
    D3DTRANSFORMSTATE_PROJECTION = 3,
};

// D3DLIGHTSTATE_MATERIAL takes a handle from IDirect3DMaterial3::GetHandle, with 0 for no
// material; D3DLIGHTSTATE_AMBIENT takes a packed colour.
enum D3DLIGHTSTATETYPE : DWORD {
    D3DLIGHTSTATE_MATERIAL = 1,
    D3DLIGHTSTATE_AMBIENT = 2,
    D3DLIGHTSTATE_COLORMODEL = 3,
    D3DLIGHTSTATE_FOGMODE = 4,
    D3DLIGHTSTATE_FOGSTART = 5,
    D3DLIGHTSTATE_FOGEND = 6,
    D3DLIGHTSTATE_FOGDENSITY = 7,
    D3DLIGHTSTATE_COLORVERTEX = 8,
};

// The numbers have gaps and serve as indices into the state table, so a new state has to stay
// below D3DRENDERSTATE_COUNT. Values travel as DWORDs whatever their meaning.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_TEXTUREHANDLE = 1,
    D3DRENDERSTATE_TEXTUREADDRESS = 3,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_WRAPU = 5,
    D3DRENDERSTATE_WRAPV = 6,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_LASTPIXEL = 16,
    D3DRENDERSTATE_TEXTUREMAG = 17,
    D3DRENDERSTATE_TEXTUREMIN = 18,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_TEXTUREMAPBLEND = 21,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_TEXTUREADDRESSU = 44,
    D3DRENDERSTATE_TEXTUREADDRESSV = 45,
    D3DRENDERSTATE_LIGHTING = 137,
};
constexpr DWORD D3DRENDERSTATE_COUNT = 256; // states are kept in a table of this size

constexpr DWORD D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2;
constexpr DWORD D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3;
constexpr DWORD D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3;
// Each name gives the winding that is discarded, not the one that is kept.
constexpr DWORD D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
// A comparison puts the new value on the left and the stored or reference value on the right: as a
// depth test, D3DCMP_LESS passes a pixel nearer than the one in the z-buffer.
constexpr DWORD D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4,
                D3DCMP_GREATER = 5, D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8;
// These are factors that scale the source or destination colour before the two are added. SRCALPHA
// for the source with INVSRCALPHA for the destination gives ordinary transparency: at alpha 0.25,
// a quarter of the new colour and three quarters of the old.
constexpr DWORD D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3,
                D3DBLEND_INVSRCCOLOR = 4, D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6,
                D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8, D3DBLEND_DESTCOLOR = 9,
                D3DBLEND_INVDESTCOLOR = 10, D3DBLEND_SRCALPHASAT = 11, D3DBLEND_BOTHSRCALPHA = 12,
                D3DBLEND_BOTHINVSRCALPHA = 13;
constexpr DWORD D3DFILTER_NEAREST = 1, D3DFILTER_LINEAR = 2, D3DFILTER_MIPNEAREST = 3,
                D3DFILTER_MIPLINEAR = 4, D3DFILTER_LINEARMIPNEAREST = 5,
                D3DFILTER_LINEARMIPLINEAR = 6;
constexpr DWORD D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3;
constexpr DWORD D3DTBLEND_DECAL = 1, D3DTBLEND_MODULATE = 2, D3DTBLEND_DECALALPHA = 3,
                D3DTBLEND_MODULATEALPHA = 4, D3DTBLEND_COPY = 7, D3DTBLEND_ADD = 8;

// Bits that may be combined, so one Clear2 call can clear colour and depth together.
constexpr DWORD D3DCLEAR_TARGET = 0x1, D3DCLEAR_ZBUFFER = 0x2, D3DCLEAR_STENCIL = 0x4;

// Usable both as a single model and as bits of a mask, since the two values do not overlap.
constexpr DWORD D3DCOLOR_MONO = 1, D3DCOLOR_RGB = 2;

// Bits for D3DDEVICEDESC::dwFlags, each vouching for one member or group of members of the
// description.
constexpr DWORD D3DDD_COLORMODEL = 0x1, D3DDD_DEVCAPS = 0x2, D3DDD_TRANSFORMCAPS = 0x4,
                D3DDD_LIGHTINGCAPS = 0x8, D3DDD_BCLIPPING = 0x10, D3DDD_LINECAPS = 0x20,
                D3DDD_TRICAPS = 0x40, D3DDD_DEVICERENDERBITDEPTH = 0x80,
                D3DDD_DEVICEZBUFFERBITDEPTH = 0x100, D3DDD_MAXBUFFERSIZE = 0x200,
                D3DDD_MAXVERTEXCOUNT = 0x400;

constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x1, D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x10,
                D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40, D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100,
                D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200, D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400,
                D3DDEVCAPS_CANRENDERAFTERFLIP = 0x800, D3DDEVCAPS_DRAWPRIMITIVES2 = 0x2000,
                D3DDEVCAPS_HWRASTERIZATION = 0x80000;

constexpr DWORD D3DPRASTERCAPS_DITHER = 0x1, D3DPRASTERCAPS_ZTEST = 0x10,
                D3DPRASTERCAPS_SUBPIXEL = 0x20, D3DPRASTERCAPS_WBUFFER = 0x40000;
// POW2 and SQUAREONLY are restrictions: setting them tells programs what texture sizes to avoid,
// whereas the other two announce abilities.
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1, D3DPTEXTURECAPS_POW2 = 0x2,
                D3DPTEXTURECAPS_ALPHA = 0x4, D3DPTEXTURECAPS_SQUAREONLY = 0x20;
// The bit for a filter is 1 << (value - 1), so D3DFILTER_LINEAR = 2 is reported as 0x2.
constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x1, D3DPTFILTERCAPS_LINEAR = 0x2;
constexpr DWORD D3DPSHADECAPS_COLORFLATRGB = 0x4, D3DPSHADECAPS_COLORGOURAUDRGB = 0x8;
constexpr DWORD D3DPTBLENDCAPS_DECAL = 0x1, D3DPTBLENDCAPS_MODULATE = 0x2,
                D3DPTBLENDCAPS_MODULATEALPHA = 0x8;
// Follows the same rule as the filter bits: D3DTADDRESS_CLAMP = 3 gives 1 << 2 = 0x4.
constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x1, D3DPTADDRESSCAPS_CLAMP = 0x4;
// The bit for a factor is 1 << (value - 1): D3DBLEND_SRCALPHA = 5 gives 1 << 4 = 0x10, and
// D3DBLEND_INVDESTCOLOR = 10 gives 1 << 9 = 0x200. A renumbered factor would need its bit moved
// too.
constexpr DWORD D3DPBLENDCAPS_ZERO = 0x1, D3DPBLENDCAPS_ONE = 0x2, D3DPBLENDCAPS_SRCCOLOR = 0x4,
                D3DPBLENDCAPS_INVSRCCOLOR = 0x8, D3DPBLENDCAPS_SRCALPHA = 0x10,
                D3DPBLENDCAPS_INVSRCALPHA = 0x20, D3DPBLENDCAPS_DESTALPHA = 0x40,
                D3DPBLENDCAPS_INVDESTALPHA = 0x80, D3DPBLENDCAPS_DESTCOLOR = 0x100,
                D3DPBLENDCAPS_INVDESTCOLOR = 0x200;
// One bit for each of the eight D3DCMP_ functions, hence 0xFF.
constexpr DWORD D3DPCMPCAPS_ALL = 0xFF;

// Zero stops an enumeration, so a callback that returns the usual success code D3D_OK ends it
// after the first item; it has to return D3DENUMRET_OK to go on.
constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

constexpr GUID IID_IDirect3D3 = {
    0xBB223240, 0xE72B, 0x11D0, {0xA9, 0xB4, 0x00, 0xAA, 0x00, 0xC0, 0x99, 0x3E}};
constexpr GUID IID_IDirect3DTexture2 = {
    0x93281502, 0x8CF8, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};

// ---- callbacks ----

// One device: its GUID, description and name, then its hardware and software descriptions.
using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, char* description, char* name,
                                             D3DDEVICEDESC* hardware, D3DDEVICEDESC* software,
                                             void* context);
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, void* context);

// ---- interfaces ----

class IDirect3D3 : public IUnknown {
  public:
    // Calls back once per device until the callback returns D3DENUMRET_CANCEL; context is handed
    // through for the callback's own use.
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) = 0;
    virtual HRESULT EnumZBufferFormats(REFGUID device, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                       void* context) = 0;
    // outer exists for COM aggregation, as in the other Create calls.
    virtual HRESULT CreateDevice(REFGUID device, IDirectDrawSurface4* renderTarget,
                                 IDirect3DDevice3** out, IUnknown* outer) = 0;
    virtual HRESULT CreateViewport(IDirect3DViewport3** out, IUnknown* outer) = 0;
    virtual HRESULT CreateMaterial(IDirect3DMaterial3** out, IUnknown* outer) = 0;
};

class IDirect3DDevice3 : public IUnknown {
  public:
    // Both records are required, and each must have its dwSize set beforehand.
    virtual HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) = 0;
    // A viewport belongs to one device at a time; one that is already attached is refused until
    // DeleteViewport frees it.
    virtual HRESULT AddViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT DeleteViewport(IDirect3DViewport3* viewport) = 0;
    // The viewport has to be added to this device first. Drawing fails while none is current.
    virtual HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT GetCurrentViewport(IDirect3DViewport3** viewport) = 0;
    // Draws are accepted between BeginScene and EndScene, and the pairs do not nest.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetLightState(D3DLIGHTSTATETYPE state, DWORD* value) = 0;
    // The matrix is copied, so later changes to the caller's matrix have no effect until it is set
    // again.
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    // vertexFormat is a combination of D3DFVF_ bits that describes the layout of vertices.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices,
                                  DWORD vertexCount, DWORD flags) = 0;
    // Each index must be below vertexCount, or the whole call is refused before anything is drawn.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices,
                                         DWORD vertexCount, WORD* indices, DWORD indexCount,
                                         DWORD flags) = 0;
    // Stage 0 is the one stage accepted; a null texture turns texturing off.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DTexture2** texture) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;
    virtual HRESULT GetRenderTarget(IDirectDrawSurface4** target) = 0;
};

class IDirect3DViewport3 : public IUnknown {
  public:
    // A viewport has to receive its parameters here before a draw can use it.
    virtual HRESULT SetViewport2(D3DVIEWPORT2* viewport) = 0;
    virtual HRESULT GetViewport2(D3DVIEWPORT2* viewport) = 0;
    // Clears the rectangles (screen pixels) of the viewport's device target and/or z-buffer.
    virtual HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                           DWORD stencil) = 0;
};

class IDirect3DMaterial3 : public IUnknown {
  public:
    virtual HRESULT SetMaterial(D3DMATERIAL* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL* material) = 0;
    // The handle is the value to give D3DLIGHTSTATE_MATERIAL on the same device, since handles are
    // numbered per device.
    virtual HRESULT GetHandle(IDirect3DDevice3* device, D3DMATERIALHANDLE* handle) = 0;
};

// A texture surface seen as a texture; obtained from the surface with QueryInterface.
class IDirect3DTexture2 : public IUnknown {
  public:
    virtual HRESULT PaletteChanged(DWORD start, DWORD count) = 0;
};
