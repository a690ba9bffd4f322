/*
 * Translates the layer's surfaces into the raster buffers a draw works on, by looking up each
 * surface's view and copying its description, so a binding refers to surface memory without taking
 * a reference to the surface.
 */
#include "platform/direct3d/binding.h"

#include "platform/directdraw/surfaceview.h"

namespace d3d {

bool bindtarget(IDirectDrawSurface4* surface, TargetBinding& binding) {
    ddraw::SurfaceView view;
    if (!ddraw::viewsurface(surface, view) || view.isZBuffer) return false;
    binding.color = view.pixels;
    binding.hasDepth = false;
    ddraw::SurfaceView z;
    // A z-buffer that cannot be viewed or has no memory does not fail the binding; the target is
    // then bound without depth.
    if (view.attachedZBuffer && ddraw::viewsurface(view.attachedZBuffer, z) && z.isZBuffer &&
        z.depth.data) {
        binding.depth = z.depth;
        binding.hasDepth = true;
    }
    return true;
}

bool bindtexture(IDirect3DTexture2* texture, raster::Texture& binding) {
    IDirectDrawSurface4* surface = ddraw::surfaceoftexture(texture);
    ddraw::SurfaceView view;
    if (!surface || !ddraw::viewsurface(surface, view) || view.isZBuffer) return false;
    binding.texels = view.pixels.pixels;
    binding.width = view.pixels.width;
    binding.height = view.pixels.height;
    binding.pitch = view.pixels.pitch;
    binding.format = view.pixels.format;
    binding.palette = view.pixels.palette;
    return true;
}

} // namespace d3d
