// The surfaces a draw reads and writes, seen as raster buffers.
#pragma once

#include "platform/direct3d/d3d.h"
#include "platform/raster/raster.h"
#include "platform/raster/texture.h"

namespace d3d {

// A render target's colour memory and, when a z-buffer is attached to it, the z-buffer's.
struct TargetBinding {
    raster::PixelBuffer color;
    raster::DepthBuffer depth;
    bool hasDepth = false;
    // The DirectDraw objects the colour and depth surfaces belong to (SurfaceView::driver).
    const void* driver = nullptr;
    const void* depthDriver = nullptr;
};

// Binds one of the layer's colour surfaces; false for a null or foreign surface or a z-buffer.
bool bindtarget(IDirectDrawSurface4* surface, TargetBinding& binding);

// A texture's texels (and palette), with the widened copy its surface keeps and the stamp that
// copy must carry to be up to date.
struct TextureBinding {
    raster::Texture texels;
    raster::WidenedCopy* widened = nullptr;
    uint64_t stamp = 0;
    const void* driver = nullptr; // the DirectDraw object of its surface
};

// Binds a texture; false when it is not one of the layer's texture surfaces.
bool bindtexture(IDirect3DTexture2* texture, TextureBinding& binding);

} // namespace d3d
