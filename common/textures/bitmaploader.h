// Bitmap files into DirectDraw surfaces: textures that the 3D device can draw with, and plain
// off-screen pictures in the display's format. GDI decodes the file and copies it onto a
// surface's device context; the DirectDraw blitter converts and scales. No surface is locked.
#pragma once

#include "platform/direct3d/d3d.h"
#include "platform/directdraw/ddraw.h"
#include "platform/win32/unknown.h"

#include <cstdint>
#include <string>

// The two texture loaders the programs use. They differ in the format search and the size rule:
// A takes a 32-bit format, else a 16-bit one, and keeps the bitmap's size (even sides on a device
// that wants powers of two); B takes a 16-bit format and sizes each side with texturesize.
// Both take an 8-bit palettised format for a bitmap of 8 bits or fewer.
enum class LoaderVersion { A, B };

// What findtextureformat looks for, and what it found.
struct TextureFormatQuery {
    int32_t bitcount = 0;   // wanted dwRGBBitCount; 0 means any
    bool alpha = false;     // wants a format with an alpha mask
    bool palette = false;   // wants an 8-bit palettised format (no other test then applies)
    bool fourcc = false;    // wants a FourCC format
    bool found = false;     // set when a format was accepted; the caller clears it before searching
    DDPIXELFORMAT format{}; // the accepted format, copied whole
};

// The EnumTextureFormats callback; query points to a TextureFormatQuery. Passes over luminance
// and bump formats; accepts the first format that meets the query, copies it into query.format,
// sets query.found and returns DDENUMRET_CANCEL; otherwise returns DDENUMRET_OK.
HRESULT findtextureformat(DDPIXELFORMAT* format, void* query);

// Version B's size rule: the nearest power of two between 8 and 256, ties going up
// (11 gives 8, 12 gives 16, 300 gives 256, 0 gives 8).
void texturesize(int32_t side, int32_t& result);

// Loads a .bmp file (full path) into a managed texture surface, put into `surface`, in a texture
// format the device offers, with texture stage `stage`. Returns 0 on success, -1 when the file
// cannot be loaded as a bitmap (surface left as it was) or, in version B, when the device offers
// no suitable format (surface left as it was). A DirectX call that fails ends the load at once
// with RuntimeError carrying its HRESULT; `surface` then holds whatever was created so far.
// Version A without any 32- or 16-bit format asks for the staging surface in an empty pixel
// format, which CreateSurface refuses. The staging surface, palette, device context and bitmap
// are released before returning, on every path.
int32_t loadtexture(LoaderVersion version, const std::string& filename, IDirectDraw4* ddraw,
                    IDirect3DDevice3* device, ComPtr<IDirectDrawSurface4>& surface, int32_t stage);

// Loads a .bmp file (full path) into a plain off-screen surface of the bitmap's size in the
// display's pixel format: in video memory first when `video` is true, else (or when that fails)
// in system memory. A bitmap of 8 bits or fewer gives the surface a palette from its colour
// table when the surface takes one. Failures of single steps are passed over; null when the
// file cannot be loaded or no surface can be made. The caller owns the returned reference.
ComPtr<IDirectDrawSurface4> loadbitmapsurface(IDirectDraw4* ddraw, const std::string& filename,
                                              bool video);
