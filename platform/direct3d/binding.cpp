/*
 * Looks up DirectDraw surfaces through ddraw::viewsurface and copies what a draw needs into raster
 * bindings, for the render target with its z-buffer and for a texture. The lookups come before the
 * writes, so a refused surface leaves the binding as it was.
 */
#include "platform/direct3d/binding.h"

#include "platform/directdraw/surfaceview.h"

namespace d3d {

bool bindtarget(IDirectDrawSurface4* surface, TargetBinding& binding) {
    ddraw::SurfaceView view;
    if (!ddraw::viewsurface(surface, view) || view.isZBuffer) return false;
    binding.color = view.pixels;
    binding.hasDepth = false;
    // With no z-buffer bound the depth driver equals the colour driver, so Device::draw's
    // comparison of the two does not force a flush.
    binding.driver = binding.depthDriver = view.driver;
    ddraw::SurfaceView z;
    if (view.attachedZBuffer && ddraw::viewsurface(view.attachedZBuffer, z) && z.isZBuffer &&
        z.depth.data) {
        binding.depth = z.depth;
        binding.hasDepth = true;
        binding.depthDriver = z.driver;
    }
    return true;
}

bool bindtexture(IDirect3DTexture2* texture, TextureBinding& binding) {
    IDirectDrawSurface4* surface = ddraw::surfaceoftexture(texture);
    ddraw::SurfaceView view;
    if (!surface || !ddraw::viewsurface(surface, view) || view.isZBuffer) return false;
    raster::Texture& t = binding.texels;
    t.texels = view.pixels.pixels;
    t.width = view.pixels.width;
    t.height = view.pixels.height;
    t.pitch = view.pixels.pitch;
    t.format = view.pixels.format;
    t.palette = view.pixels.palette;
    binding.widened = view.widened;
    binding.stamp = view.stamp;
    binding.driver = view.driver;
    return true;
}

} // namespace d3d
