#include "common/textures/bitmaploader.h"

#include "platform/gdi/gdi.h"
#include "platform/win32/errors.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>

namespace {

struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};

// A bitmap file opened for copying: the bitmap, its BITMAP record and a memory device context
// with the bitmap selected. Members go in reverse order: the device context before the bitmap.
struct OpenBitmap {
    std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, GdiObjectDeleter> bitmap;
    std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter> dc;
    BITMAP info{};
};

// The file as a DIB section in a memory device context, or nothing when it cannot be loaded.
std::optional<OpenBitmap> openbitmap(const std::string& filename) {
    OpenBitmap opened;
    opened.bitmap.reset(static_cast<HBITMAP>(LoadImageA(nullptr, filename.c_str(), IMAGE_BITMAP, 0,
                                                        0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
    if (!opened.bitmap) return std::nullopt;
    GetObjectA(opened.bitmap.get(), sizeof opened.info, &opened.info);
    opened.dc.reset(CreateCompatibleDC(nullptr));
    SelectObject(opened.dc.get(), opened.bitmap.get());
    return opened;
}

bool ispalettised(const BITMAP& info) {
    return info.bmBitsPixel <= 8;
}

// The bitmap's colour table as 256 palette entries; entries past the table's count are black.
std::array<PALETTEENTRY, 256> palettefromcolourtable(HDC bitmapDC) {
    std::array<RGBQUAD, 256> table{};
    UINT count = GetDIBColorTable(bitmapDC, 0, 256, table.data());
    std::array<PALETTEENTRY, 256> entries{};
    for (UINT i = 0; i < count && i < entries.size(); ++i)
        entries[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    return entries;
}

// Makes an 8-bit palette from the bitmap's colour table and attaches it to each surface. The
// palette object is dropped here; the surfaces keep their own references. Returns the first
// failure, or DD_OK.
HRESULT attachpalette(IDirectDraw4* ddraw, HDC bitmapDC,
                      std::initializer_list<IDirectDrawSurface4*> surfaces) {
    std::array<PALETTEENTRY, 256> entries = palettefromcolourtable(bitmapDC);
    ComPtr<IDirectDrawPalette> palette;
    HRESULT hr = ddraw->CreatePalette(DDPCAPS_8BIT, entries.data(), palette.put(), nullptr);
    for (IDirectDrawSurface4* surface : surfaces)
        if (SUCCEEDED(hr)) hr = surface->SetPalette(palette.get());
    return hr;
}

// Runs draw(dc) on the surface's device context between GetDC and ReleaseDC. Returns the first
// failure, or DD_OK.
template <class Draw> HRESULT drawonsurface(IDirectDrawSurface4* surface, Draw draw) {
    HDC dc = nullptr;
    HRESULT hr = surface->GetDC(&dc);
    if (FAILED(hr)) return hr;
    draw(dc);
    return surface->ReleaseDC(dc);
}

DDSURFACEDESC2 surfacedesc(DWORD flags, DWORD caps, LONG width, LONG height) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    return desc;
}

struct Size {
    LONG width, height;
};

// ---- loadtexture's steps ----

DDSURFACEDESC2 stagingdesc(const BITMAP& info, const DDPIXELFORMAT& format) {
    DDSURFACEDESC2 desc =
        surfacedesc(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT,
                    DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, info.bmWidth, info.bmHeight);
    desc.ddpfPixelFormat = format;
    return desc;
}

DDSURFACEDESC2 texturedesc(Size size, const DDPIXELFORMAT& format, int32_t stage) {
    DDSURFACEDESC2 desc =
        surfacedesc(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE,
                    DDSCAPS_TEXTURE, size.width, size.height);
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    desc.ddpfPixelFormat = format;
    desc.dwTextureStage = static_cast<DWORD>(stage);
    return desc;
}

void enumerateformats(IDirect3DDevice3* device, TextureFormatQuery& query) {
    check(device->EnumTextureFormats(findtextureformat, &query),
          "IDirect3DDevice3::EnumTextureFormats");
}

// The texture format for a bitmap of bitsPerPixel, or nothing when version B finds none.
// Version A hands back its last search's outcome even when it found nothing: an empty format.
std::optional<DDPIXELFORMAT> choosetextureformat(LoaderVersion version, IDirect3DDevice3* device,
                                                 const BITMAP& info) {
    TextureFormatQuery query;
    query.palette = ispalettised(info);
    if (version == LoaderVersion::A) {
        query.bitcount = 32;
        enumerateformats(device, query);
        if (!query.found) {
            query.bitcount = 16;
            enumerateformats(device, query);
        }
        return query.format;
    }
    query.bitcount = info.bmBitsPixel > 8 ? 16 : 0;
    enumerateformats(device, query);
    if (!query.found) return std::nullopt;
    return query.format;
}

// The texture capabilities of the device's hardware description when it has one, else of its
// software description.
DWORD texturecaps(IDirect3DDevice3* device) {
    D3DDEVICEDESC hardware{}, software{};
    hardware.dwSize = software.dwSize = sizeof(D3DDEVICEDESC);
    check(device->GetCaps(&hardware, &software), "IDirect3DDevice3::GetCaps");
    return hardware.dwFlags != 0 ? hardware.dpcTriCaps.dwTextureCaps
                                 : software.dpcTriCaps.dwTextureCaps;
}

Size texturedimensions(LoaderVersion version, IDirect3DDevice3* device, const BITMAP& info) {
    if (version == LoaderVersion::B) {
        Size size{};
        texturesize(info.bmWidth, size.width);
        texturesize(info.bmHeight, size.height);
        return size;
    }
    if (texturecaps(device) & D3DPTEXTURECAPS_POW2)
        return {2 * (info.bmWidth / 2), 2 * (info.bmHeight / 2)};
    return {info.bmWidth, info.bmHeight};
}

// ---- loadbitmapsurface's steps ----

// A plain surface of the bitmap's size in the display's format: video memory first when asked,
// then system memory. Null when neither can be made.
ComPtr<IDirectDrawSurface4> createplainsurface(IDirectDraw4* ddraw, const BITMAP& info,
                                               bool video) {
    const DWORD flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ComPtr<IDirectDrawSurface4> surface;
    DDSURFACEDESC2 desc = surfacedesc(
        flags, DDSCAPS_OFFSCREENPLAIN | (video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY),
        info.bmWidth, info.bmHeight);
    ddraw->CreateSurface(&desc, surface.put(), nullptr);
    if (!surface) {
        desc = surfacedesc(flags, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, info.bmWidth,
                           info.bmHeight);
        ddraw->CreateSurface(&desc, surface.put(), nullptr);
    }
    return surface;
}

} // namespace

HRESULT findtextureformat(DDPIXELFORMAT* format, void* context) {
    auto& query = *static_cast<TextureFormatQuery*>(context);
    const DWORD luminanceOrBump = DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV;
    if (format->dwFlags & luminanceOrBump) return DDENUMRET_OK;
    if (query.palette) {
        if (!(format->dwFlags & DDPF_PALETTEINDEXED8)) return DDENUMRET_OK;
    } else {
        if (format->dwRGBBitCount < 16) return DDENUMRET_OK;
        if (query.bitcount != 0 && format->dwRGBBitCount != static_cast<DWORD>(query.bitcount))
            return DDENUMRET_OK;
        if (query.fourcc && format->dwFourCC == 0) return DDENUMRET_OK;
        if (query.alpha && format->dwRGBAlphaBitMask == 0) return DDENUMRET_OK;
    }
    query.found = true;
    query.format = *format;
    return DDENUMRET_CANCEL;
}

void texturesize(int32_t side, int32_t& result) {
    if (side < 8) {
        result = 8;
        return;
    }
    if (side > 256) {
        result = 256;
        return;
    }
    for (int32_t c = 4; c <= 128; c *= 2) {
        if (side == c || side == 2 * c) {
            result = side;
            return;
        }
        if (c < side && side < 2 * c) {
            // Ties at the midpoint 1.5 c go up; compared in integers as 2 side >= 3 c.
            result = 2 * side >= 3 * c ? 2 * c : c;
            return;
        }
    }
}

int32_t loadtexture(LoaderVersion version, const std::string& filename, IDirectDraw4* ddraw,
                    IDirect3DDevice3* device, ComPtr<IDirectDrawSurface4>& surface, int32_t stage) {
    if (!ddraw || !device) throw RuntimeError(DDERR_INVALIDPARAMS, "loadtexture");
    std::optional<OpenBitmap> bitmap = openbitmap(filename);
    if (!bitmap) return -1;
    const BITMAP& info = bitmap->info;
    std::optional<DDPIXELFORMAT> format = choosetextureformat(version, device, info);
    if (!format) return -1;
    const Size size = texturedimensions(version, device, info);

    ComPtr<IDirectDrawSurface4> staging;
    DDSURFACEDESC2 desc = stagingdesc(info, *format);
    check(ddraw->CreateSurface(&desc, staging.put(), nullptr),
          "IDirectDraw4::CreateSurface (staging)");
    desc = texturedesc(size, *format, stage);
    check(ddraw->CreateSurface(&desc, surface.put(), nullptr),
          "IDirectDraw4::CreateSurface (texture)");
    if (format->dwRGBBitCount == 8)
        check(attachpalette(ddraw, bitmap->dc.get(), {staging.get(), surface.get()}),
              "texture palette");

    HDC bitmapDC = bitmap->dc.get();
    check(drawonsurface(staging.get(),
                        [&](HDC dc) {
                            BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, bitmapDC, 0, 0, SRCCOPY);
                        }),
          "IDirectDrawSurface4::GetDC/ReleaseDC (staging)");
    check(staging->Restore(), "IDirectDrawSurface4::Restore (staging)");
    // Converts to the texture format and stretches to the texture size.
    check(surface->Blt(nullptr, staging.get(), nullptr, DDBLT_WAIT, nullptr),
          "IDirectDrawSurface4::Blt (texture)");
    return 0;
}

ComPtr<IDirectDrawSurface4> loadbitmapsurface(IDirectDraw4* ddraw, const std::string& filename,
                                              bool video) {
    if (!ddraw) return nullptr;
    std::optional<OpenBitmap> bitmap = openbitmap(filename);
    if (!bitmap) return nullptr;
    const BITMAP& info = bitmap->info;
    ComPtr<IDirectDrawSurface4> surface = createplainsurface(ddraw, info, video);
    if (!surface) return nullptr;
    HDC bitmapDC = bitmap->dc.get();
    // A display mode without a palette refuses the attachment; the picture is copied anyway.
    if (ispalettised(info)) attachpalette(ddraw, bitmapDC, {surface.get()});
    drawonsurface(surface.get(), [&](HDC dc) {
        StretchBlt(dc, 0, 0, info.bmWidth, info.bmHeight, bitmapDC, 0, 0, info.bmWidth,
                   info.bmHeight, SRCCOPY);
    });
    return surface;
}
