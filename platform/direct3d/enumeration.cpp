/*
 * Translates the profile's device and pixel format records into the structures Direct3D programs
 * read. A device gets two descriptions, both cleared and sized first, and only the one matching
 * its kind is then filled, with line and triangle caps built by one shared helper. Some caps come
 * from the profile and others are fixed here. The functions keep no state, and finddevice returns
 * a pointer into the profile it was given.
 */
#include "platform/direct3d/enumeration.h"

namespace d3d {

namespace {

// The flags tell the program which fields of a description are valid, so they must be kept in step
// with what filldescription writes.
constexpr DWORD kAllDescriptionFields =
    D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRANSFORMCAPS | D3DDD_LIGHTINGCAPS | D3DDD_BCLIPPING |
    D3DDD_LINECAPS | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH |
    D3DDD_MAXBUFFERSIZE | D3DDD_MAXVERTEXCOUNT;

constexpr DWORD kCullNone = 0x10, kCullCW = 0x20, kCullCCW = 0x40; // D3DPMISCCAPS_*
constexpr DWORD kTransformClip = 0x1;                              // D3DTRANSFORMCAPS_CLIP
constexpr DWORD kLightingModelRGB = 0x1;                           // D3DLIGHTINGMODEL_RGB
constexpr DWORD kOneTextureCoordinateSet = 0x1;                    // D3DFVFCAPS_TEXCOORDCOUNTMASK

D3DPRIMCAPS primitivecaps(const host::DeviceInfo& d, bool triangles) {
    D3DPRIMCAPS c{};
    c.dwSize = sizeof(D3DPRIMCAPS);
    // Lines have no facing, so the culling modes are reported for triangles alone.
    c.dwMiscCaps = triangles ? (kCullNone | kCullCW | kCullCCW) : 0;
    c.dwRasterCaps = d.rasterCaps;
    c.dwZCmpCaps = d.zCmpCaps;
    c.dwSrcBlendCaps = d.srcBlendCaps;
    c.dwDestBlendCaps = d.destBlendCaps;
    c.dwShadeCaps = d.shadeCaps;
    c.dwTextureCaps = d.textureCaps;
    c.dwTextureFilterCaps = d.textureFilterCaps;
    // Blending and addressing caps are fixed here and do not vary with the profile's device.
    c.dwTextureBlendCaps =
        D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_MODULATEALPHA;
    c.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
    return c;
}

void filldescription(const host::DeviceInfo& d, D3DDEVICEDESC& desc) {
    desc.dwFlags = kAllDescriptionFields;
    desc.dcmColorModel = D3DCOLOR_RGB;
    desc.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                     D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                     D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                     D3DDEVCAPS_DRAWPRIMITIVES2;
    if (d.hardware) desc.dwDevCaps |= D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_TEXTUREVIDEOMEMORY;
    desc.dtcTransformCaps = {sizeof(D3DTRANSFORMCAPS), kTransformClip};
    desc.bClipping = TRUE;
    // In order: size, no caps flags, the RGB lighting model and a light count of zero.
    desc.dlcLightingCaps = {sizeof(D3DLIGHTINGCAPS), 0, kLightingModelRGB, 0};
    desc.dpcLineCaps = primitivecaps(d, false);
    desc.dpcTriCaps = primitivecaps(d, true);
    // CreateDevice tests a render target's depth against this same mask, so what is reported here
    // is what it accepts.
    desc.dwDeviceRenderBitDepth = d.renderDepths;
    desc.dwDeviceZBufferBitDepth = d.zDepths;
    desc.dwMaxVertexCount = 65535;
    desc.dwMinTextureWidth = desc.dwMinTextureHeight = d.minTextureSize;
    desc.dwMaxTextureWidth = desc.dwMaxTextureHeight = d.maxTextureSize;
    desc.dwFVFCaps = kOneTextureCoordinateSet;
    desc.wMaxTextureBlendStages = 1;
    desc.wMaxSimultaneousTextures = 1;
}

} // namespace

void devicedescriptions(const host::DeviceInfo& d, D3DDEVICEDESC& hardware,
                        D3DDEVICEDESC& software) {
    // Both are cleared because EnumDevices passes uninitialised structures.
    hardware = D3DDEVICEDESC{};
    software = D3DDEVICEDESC{};
    hardware.dwSize = software.dwSize = sizeof(D3DDEVICEDESC);
    // The other description keeps zero flags and a zero colour model, which shows a program that
    // the device is not of that kind.
    filldescription(d, d.hardware ? hardware : software);
}

DDPIXELFORMAT zbufferformat(const host::PixelFormatInfo& f) {
    DDPIXELFORMAT p{};
    p.dwSize = sizeof(DDPIXELFORMAT);
    p.dwFlags = f.flags;
    p.dwZBufferBitDepth = f.bits;
    // A depth record reuses the colour fields: r holds the stencil depth, g the depth mask and b
    // the stencil mask. DDPIXELFORMAT overlays the same pairs in its unions.
    p.dwStencilBitDepth = f.r;
    p.dwZBitMask = f.g;
    p.dwStencilBitMask = f.b;
    return p;
}

DDPIXELFORMAT textureformat(const host::PixelFormatInfo& f) {
    DDPIXELFORMAT p{};
    p.dwSize = sizeof(DDPIXELFORMAT);
    p.dwFlags = f.flags;
    p.dwFourCC = f.fourcc;
    p.dwRGBBitCount = f.bits;
    p.dwRBitMask = f.r;
    p.dwGBitMask = f.g;
    p.dwBBitMask = f.b;
    p.dwRGBAlphaBitMask = f.a;
    return p;
}

// The result points into profile.devices, so it is valid only while that list is unchanged.
const host::DeviceInfo* finddevice(const host::Profile& profile, const GUID& guid) {
    for (const host::DeviceInfo& d : profile.devices)
        if (d.guid == guid) return &d;
    return nullptr;
}

} // namespace d3d
