/*
 * Keeps a Direct3D viewport's parameters and clears rectangles of the render target and its depth
 * buffer. Drawing limits come from the stored record, so SetViewport2 has to succeed before
 * GetViewport2 or Clear2 can. Clear2 flushes pending draws, binds the device's target, cuts each
 * rectangle to the viewport and hands it as a job to the row bands that fill colour and depth.
 */
#include "platform/direct3d/objects.h"
#include "platform/direct3d/observer.h"

#include <algorithm>

namespace d3d {

namespace {

// The part of a rectangle (screen pixels) inside the viewport's rectangle.
D3DRECT withinviewport(const D3DRECT& r, const D3DVIEWPORT2& vp) {
    // The edges are added in 64 bits, since dwX plus dwWidth could wrap in a DWORD. With dwX 100
    // and dwWidth 200, a rectangle from 50 to 400 becomes 100 to 300, while one from 0 to 50 comes
    // back inverted, as 100 to 50.
    const int64_t right = int64_t(vp.dwX) + vp.dwWidth, bottom = int64_t(vp.dwY) + vp.dwHeight;
    return {LONG(std::max<int64_t>(r.x1, vp.dwX)), LONG(std::max<int64_t>(r.y1, vp.dwY)),
            LONG(std::min<int64_t>(r.x2, right)), LONG(std::min<int64_t>(r.y2, bottom))};
}

struct ClearJob {
    const TargetBinding* target;
    D3DRECT rect;
    DWORD flags;
    uint32_t raw;
    float z;
};

// Rows [top, bottom) of the job's rectangle.
void clearrows(const void* context, int top, int bottom) {
    const ClearJob& job = *static_cast<const ClearJob*>(context);
    const D3DRECT& r = job.rect;
    if (job.flags & D3DCLEAR_TARGET)
        raster::fillrect(job.target->color, r.x1, top, r.x2, bottom, job.raw);
    // A depth clear on a target without a z-buffer is skipped, and Clear2 still returns D3D_OK.
    if ((job.flags & D3DCLEAR_ZBUFFER) && job.target->hasDepth)
        raster::filldepth(job.target->depth, r.x1, top, r.x2, bottom, job.z);
}

// Clears the job's rectangle, in bands over the pool's threads when it is large enough.
void clearrect(BandPool* pool, const ClearJob& job) {
    const D3DRECT& r = job.rect;
    raster::runrows(rowbands(pool), {clearrows, &job, int(r.y1), int(r.y2), int64_t(r.x2) - r.x1});
}

} // namespace

HRESULT Viewport::SetViewport2(D3DVIEWPORT2* viewport) {
    if (!viewport || viewport->dwSize != sizeof(D3DVIEWPORT2)) return DDERR_INVALIDPARAMS;
    // The checks come before the copy, so a refused call leaves the former parameters in force.
    if (viewport->dvClipWidth == 0 || viewport->dvClipHeight == 0 ||
        viewport->dvMaxZ == viewport->dvMinZ)
        return DDERR_INVALIDPARAMS;
    parameters_ = *viewport;
    isSet_ = true;
    return D3D_OK;
}

HRESULT Viewport::GetViewport2(D3DVIEWPORT2* viewport) {
    if (!viewport || viewport->dwSize != sizeof(D3DVIEWPORT2)) return DDERR_INVALIDPARAMS;
    if (!isSet_) return D3DERR_VIEWPORTDATANOTSET;
    *viewport = parameters_;
    return D3D_OK;
}

HRESULT Viewport::Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                         DWORD) {
    if (!device_) return D3DERR_VIEWPORTHASNODEVICE;
    if (!isSet_) return D3DERR_VIEWPORTDATANOTSET;
    if (count && !rects) return DDERR_INVALIDPARAMS;
    device_->flushdraws(); // the draws before the clear come first
    TargetBinding target;
    if (!device_->bindrendertarget(target)) return DDERR_SURFACELOST;
    // The colour is packed once, in the target's own format, and serves all rectangles.
    const uint32_t raw = raster::packargb(target.color.format, color, target.color.palette);
    for (DWORD k = 0; k < count; ++k) {
        const D3DRECT r = withinviewport(rects[k], parameters_);
        // The observer is told the clipped rectangle, before its pixels change.
        if (const DeviceObserver& observer = deviceobserver(); observer.clear)
            observer.clear({r, flags, color, z});
        clearrect(device_->bandpool(), {&target, r, flags, raw, z});
    }
    return D3D_OK;
}

} // namespace d3d
