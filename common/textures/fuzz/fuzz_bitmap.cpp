// libFuzzer target for the bitmap path: the input, as a .bmp file, through LoadImageA into a
// texture surface by both loader versions, and into a plain surface, on the built-in machine.
#include "common/textures/bitmaploader.h"
#include "platform/host/host.h"
#include "platform/win32/errors.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct Layer {
    ComPtr<IDirectDraw4> ddraw;
    ComPtr<IDirectDrawSurface4> target;
    ComPtr<IDirect3DDevice3> device;
    std::string file;
};

// The headless host, DirectDraw at the normal level and a software device on a small target.
Layer& layer() {
    static Layer* made = [] {
        auto* l = new Layer;
        host::Settings settings;
        settings.headless = true;
        host::startwith("fuzz_bitmap", settings, host::builtinprofile(), {});
        ComPtr<IDirectDraw> dd;
        if (DirectDrawCreate(nullptr, dd.put(), nullptr) != DD_OK ||
            dd->QueryInterface(IID_IDirectDraw4, l->ddraw.putvoid()) != DD_OK ||
            l->ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK)
            std::abort();
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY;
        desc.dwWidth = desc.dwHeight = 16;
        ComPtr<IDirect3D3> d3d;
        if (l->ddraw->CreateSurface(&desc, l->target.put(), nullptr) != DD_OK ||
            l->ddraw->QueryInterface(IID_IDirect3D3, d3d.putvoid()) != DD_OK ||
            d3d->CreateDevice(host::builtinprofile().devices[0].guid, l->target.get(),
                              l->device.put(), nullptr) != D3D_OK)
            std::abort();
        const char* folder = std::getenv("TMPDIR");
        l->file = std::string(folder ? folder : "/tmp") + "/fuzz_bitmap_" +
                  std::to_string(getpid()) + ".bmp";
        return l;
    }();
    return *made;
}

bool writeinput(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool whole = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Layer& l = layer();
    if (!writeinput(l.file, data, size)) std::abort();
    for (LoaderVersion version : {LoaderVersion::A, LoaderVersion::B}) {
        ComPtr<IDirectDrawSurface4> texture;
        try {
            loadtexture(version, l.file, l.ddraw.get(), l.device.get(), texture, 0);
        } catch (const RuntimeError&) {
            // A failing DirectX call is the loader's documented way out.
        }
    }
    ComPtr<IDirectDrawSurface4> plain = loadbitmapsurface(l.ddraw.get(), l.file, false);
    return 0;
}
