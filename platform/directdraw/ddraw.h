// DirectDraw 4 as the programs use it: drivers and display modes, surfaces and pixel formats,
// palettes, clippers, blits and flips. Record layouts follow the 32-bit DirectX 6 records.
#pragma once

#include "platform/win32/hresults.h"
#include "platform/win32/types.h"
#include "platform/win32/unknown.h"

#include <cstddef>

// Declares the records, flag values, identifiers and abstract interfaces a program uses to reach
// the display. A program calls DirectDrawCreate, then asks the IDirectDraw it gets for
// IDirectDraw4 through QueryInterface, because IDirectDraw adds no methods of its own. Surfaces
// and palettes are made from IDirectDraw4, while clippers come from a free function and are
// attached to a surface afterwards. The larger records begin with their own size, which the caller
// fills in before passing them as input, and flag words in them tell which fields or union members
// count.
class IDirectDraw;
class IDirectDraw4;
class IDirectDrawSurface4;
class IDirectDrawPalette;
class IDirectDrawClipper;

// ---- records ----

struct DDSCAPS2 {
    // The DDSCAPS_* bits belong in dwCaps and the DDSCAPS2_* bits in dwCaps2; the two sets reuse
    // the same values, so a bit means nothing without its word.
    DWORD dwCaps, dwCaps2, dwCaps3, dwCaps4;
};

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue, dwColorSpaceHighValue;
};

// Eight 32-bit words whose meaning depends on dwFlags: with DDPF_RGB the unions hold the bit count
// and the colour masks, with DDPF_ZBUFFER the depth and stencil figures. Read a union member only
// after testing the flag that selects it.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union {
        DWORD dwRGBBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwAlphaBitDepth;
        DWORD dwLuminanceBitCount;
        DWORD dwBumpBitCount;
    };
    union {
        DWORD dwRBitMask;
        DWORD dwStencilBitDepth;
        DWORD dwLuminanceBitMask;
        DWORD dwBumpDuBitMask;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwZBitMask;
        DWORD dwBumpDvBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwStencilBitMask;
        DWORD dwBumpLuminanceBitMask;
    };
    union {
        DWORD dwRGBAlphaBitMask;
        DWORD dwLuminanceAlphaBitMask;
        DWORD dwRGBZBitMask;
    };
};

// The DDSD_* bits in dwFlags name the fields that hold something. As a filter for
// EnumDisplayModes, the width is compared only when DDSD_WIDTH is set, so a field filled in
// without its bit is ignored.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // A signed byte distance between rows for uncompressed surfaces, or a total byte size for
    // formats not stored as plain rows.
    union {
        LONG lPitch;
        DWORD dwLinearSize;
    };
    union {
        DWORD dwBackBufferCount;
        DWORD dwDepth;
    };
    // DDSD_MIPMAPCOUNT and DDSD_REFRESHRATE tell these two apart: textures use the first, display
    // modes the second.
    union {
        DWORD dwMipMapCount;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // Kept as a DWORD instead of a pointer because a pointer takes eight bytes in a 64-bit build
    // and would push ddpfPixelFormat off offset 72.
    DWORD lpSurface; // surface address slot (32 bits); never locked here, so always 0
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

// Driver capabilities: only the fields up to the video memory figures are filled.
struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwSVCaps;
    DWORD dwAlphaBltConstBitDepths;
    DWORD dwAlphaBltPixelBitDepths;
    DWORD dwAlphaBltSurfaceBitDepths;
    DWORD dwAlphaOverlayConstBitDepths;
    DWORD dwAlphaOverlayPixelBitDepths;
    DWORD dwAlphaOverlaySurfaceBitDepths;
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    // Pads the record to its full size: the 17 words before it take 68 bytes, and 78 more take
    // 312, which makes 380.
    DWORD dwRest[78];
};

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    DWORD dwZDestConst;
    DWORD dwZSrcConstBitDepth;
    DWORD dwZSrcConst;
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    DWORD dwAlphaDestConst;
    DWORD dwAlphaSrcConstBitDepth;
    DWORD dwAlphaSrcConst;
    DWORD dwFillColor; // raw pixel value in the destination's format
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};

// These checks stop the build when a field is added, widened or moved. The sizes matter at run
// time too, since calls compare the caller's dwSize with sizeof and refuse a mismatch.
static_assert(sizeof(DDPIXELFORMAT) == 32);
static_assert(sizeof(DDSCAPS2) == 16);
static_assert(sizeof(DDSURFACEDESC2) == 124 && offsetof(DDSURFACEDESC2, ddpfPixelFormat) == 72 &&
              offsetof(DDSURFACEDESC2, ddsCaps) == 104 &&
              offsetof(DDSURFACEDESC2, dwTextureStage) == 120);
static_assert(sizeof(DDCAPS) == 380 && offsetof(DDCAPS, dwVidMemTotal) == 60);
static_assert(sizeof(DDBLTFX) == 100 && offsetof(DDBLTFX, dwFillColor) == 80);

// ---- flag values ----

constexpr DWORD DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                DDSD_BACKBUFFERCOUNT = 0x20, DDSD_ZBUFFERBITDEPTH = 0x40, DDSD_PIXELFORMAT = 0x1000,
                DDSD_CKSRCBLT = 0x10000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_REFRESHRATE = 0x40000,
                DDSD_TEXTURESTAGE = 0x100000;

constexpr DWORD DDSCAPS_ALPHA = 0x2, DDSCAPS_BACKBUFFER = 0x4, DDSCAPS_COMPLEX = 0x8,
                DDSCAPS_FLIP = 0x10, DDSCAPS_FRONTBUFFER = 0x20, DDSCAPS_OFFSCREENPLAIN = 0x40,
                DDSCAPS_PALETTE = 0x100, DDSCAPS_PRIMARYSURFACE = 0x200,
                DDSCAPS_SYSTEMMEMORY = 0x800, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_3DDEVICE = 0x2000,
                DDSCAPS_VIDEOMEMORY = 0x4000, DDSCAPS_VISIBLE = 0x8000, DDSCAPS_ZBUFFER = 0x20000,
                DDSCAPS_MIPMAP = 0x400000, DDSCAPS_LOCALVIDMEM = 0x10000000;
// Goes in dwCaps2. In dwCaps the same value 0x10 is DDSCAPS_FLIP.
constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x10;

constexpr DWORD DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4,
                DDPF_PALETTEINDEXED4 = 0x8, DDPF_PALETTEINDEXED8 = 0x20, DDPF_RGB = 0x40,
                DDPF_ZBUFFER = 0x400, DDPF_STENCILBUFFER = 0x4000, DDPF_LUMINANCE = 0x20000,
                DDPF_BUMPLUMINANCE = 0x40000, DDPF_BUMPDUDV = 0x80000;

// SetCooperativeLevel takes either DDSCL_NORMAL without the fullscreen and exclusive bits, or both
// of those together (0x11) with a window.
constexpr DWORD DDSCL_FULLSCREEN = 0x1, DDSCL_ALLOWREBOOT = 0x2, DDSCL_NOWINDOWCHANGES = 0x4,
                DDSCL_NORMAL = 0x8, DDSCL_EXCLUSIVE = 0x10;

constexpr DWORD DDBLT_COLORFILL = 0x400, DDBLT_DDFX = 0x800, DDBLT_KEYSRC = 0x8000,
                DDBLT_ROP = 0x20000, DDBLT_WAIT = 0x1000000;
constexpr DWORD DDFLIP_WAIT = 0x1;

constexpr DWORD DDPCAPS_4BIT = 0x1, DDPCAPS_8BIT = 0x4, DDPCAPS_ALLOW256 = 0x40;

// Bit depths as flags (device render depths, z-buffer depths).
constexpr DWORD DDBD_1 = 0x4000, DDBD_2 = 0x2000, DDBD_4 = 0x1000, DDBD_8 = 0x800, DDBD_16 = 0x400,
                DDBD_24 = 0x200, DDBD_32 = 0x100;

// The DDBD_* flag of a bit depth of 8, 16, 24 or 32; 0 for any other depth, which no device
// reports.
constexpr DWORD depthflag(DWORD bitCount) {
    // The flag values fall as the depth rises, from 0x800 for 8 bits to 0x100 for 32, so test them
    // as bits and never compare them by size.
    switch (bitCount) {
    case 8:
        return DDBD_8;
    case 16:
        return DDBD_16;
    case 24:
        return DDBD_24;
    case 32:
        return DDBD_32;
    // Zero shares no bit with any mask, so testing a device's depths against it reads as not
    // supported.
    default:
        return 0;
    }
}

// Zero is also the value of DD_OK, so a callback that returns DD_OK out of habit ends the
// enumeration after its first mode.
constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;

// ---- interface identifiers ----

constexpr GUID IID_IDirectDraw = {
    0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
constexpr GUID IID_IDirectDraw4 = {
    0x9C59509A, 0x39BD, 0x11D1, {0x8C, 0x4A, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
constexpr GUID IID_IDirectDrawSurface4 = {
    0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// ---- callbacks ----

// guid is null for the primary display driver. Return TRUE to go on.
using LPDDENUMCALLBACKA = BOOL (*)(GUID* guid, char* description, char* name, void* context);
// Return DDENUMRET_OK to go on, DDENUMRET_CANCEL to stop.
using LPDDENUMMODESCALLBACK2 = HRESULT (*)(DDSURFACEDESC2* mode, void* context);

// ---- interfaces ----

class IDirectDraw : public IUnknown {};

// SetCooperativeLevel has to grant exclusive fullscreen use before SetDisplayMode can succeed; the
// queries work at any level.
class IDirectDraw4 : public IUnknown {
  public:
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context,
                                     LPDDENUMMODESCALLBACK2 callback) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC2* desc) = 0;
    // Either record may be null, but not both, and each one given must have its dwSize set.
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    // The outer object must be null here and in CreatePalette, as aggregation is refused.
    virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** surface,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                  IUnknown* outer) = 0;
};

class IDirectDrawSurface4 : public IUnknown {
  public:
    // On a windowed primary, destRect is in screen coordinates, and a null rectangle stands for
    // the whole surface.
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags,
                        DDBLTFX* fx) = 0;
    // A null target means the attached back buffer. The interfaces keep their identity and only
    // the pixel memory changes places, so a program goes on drawing to the same back buffer
    // pointer.
    virtual HRESULT Flip(IDirectDrawSurface4* target, DWORD flags) = 0;
    virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** surface) = 0;
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface4* surface) = 0;
    virtual HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* surface) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
    virtual HRESULT GetPalette(IDirectDrawPalette** palette) = 0;
    // A windowed primary needs a clipper with a window before it can show anything, since the
    // window gives the client area to draw into.
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
    virtual HRESULT GetClipper(IDirectDrawClipper** clipper) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    // Surfaces are not lost in this implementation: Restore and IsLost simply return DD_OK.
    virtual HRESULT Restore() = 0;
    virtual HRESULT IsLost() = 0;
};

class IDirectDrawPalette : public IUnknown {
  public:
    virtual HRESULT GetCaps(DWORD* caps) = 0;
    virtual HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) = 0;
    virtual HRESULT SetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) = 0;
};

class IDirectDrawClipper : public IUnknown {
  public:
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
    virtual HRESULT GetHWnd(HWND* window) = 0;
};

// ---- entry points ----

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context);
// A null or all-zero guid creates the primary display driver.
HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown* outer);
// Takes no DirectDraw object, so a clipper can be made before or apart from any driver.
HRESULT DirectDrawCreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer);
