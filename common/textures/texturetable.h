// The program's textures kept by name, each with the bitmap file it came from. One table per
// program, kept in this module. While in use, the table's last element is a spare, empty entry:
// after n additions it holds n + 1 elements, the first n in the order they were added.
#pragma once

#include "common/textures/bitmaploader.h"
#include "platform/direct3d/d3d.h"
#include "platform/directdraw/ddraw.h"
#include "platform/win32/unknown.h"

#include <cstdint>
#include <span>
#include <string>

// One texture. An entry owns one reference to each interface; a copy holds its own.
struct TextureEntry {
    ComPtr<IDirectDrawSurface4> surface; // the texture surface; null until loaded or on failure
    ComPtr<IDirect3DTexture2> texture;   // the same surface as a texture, for SetTexture
    std::string filename;                // full path of the bitmap
    std::string name;                    // the program's name for it; need not be unique
    int32_t stage = 0;                   // texture stage written into the surface's description
};

// Empties the table, releasing whatever it held, and leaves exactly one spare entry. Textures
// added from now on load with `version`'s loader.
void inittextures(LoaderVersion version);

// Fills the spare entry with filename, name and stage, loads it (loadtextureentry; a failed load
// leaves the entry without a texture and is not reported), and appends a new spare entry.
// Does nothing on a table that inittextures has not set up.
void addtexture(const std::string& filename, const std::string& name, int32_t stage,
                IDirect3DDevice3* device, IDirectDraw4* ddraw);

// Loads entry.filename into entry.surface with `version`'s loader and takes its texture
// interface into entry.texture. Returns -1 (nothing loaded) when ddraw or device is null or the
// file name is empty; the HRESULT of a DirectX call that failed during the load (texture stays
// null, surface keeps what had been made); else 0, also when the file could not be loaded.
int32_t loadtextureentry(TextureEntry& entry, IDirectDraw4* ddraw, IDirect3DDevice3* device,
                         LoaderVersion version);

// A copy of the most recently added entry; an empty entry when nothing has been added.
TextureEntry lasttexture();

// A copy of the first entry whose name equals `name` (case-sensitive), or an empty entry (null
// references, empty strings, stage 0) when there is none.
TextureEntry gettexture(const std::string& name);

// Releases every entry's interfaces (texture before surface) and empties the table, leaving no
// element. On an empty table it does nothing.
void releasetextures();

// The table's elements as they stand, the spare entry included (for inspection).
std::span<const TextureEntry> texturetable();
