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

void clearrowsof(const void* clear, int top, int bottom) {
    clearrows(*static_cast<const QueuedClear*>(clear), top, bottom);
}

// Clears the rectangle now, in bands over the pool's threads when it is large enough.
void clearrect(BandPool* pool, const QueuedClear& c) {
    raster::runrows(rowbands(pool), {clearrowsof, &c, c.top, c.bottom, int64_t(c.right) - c.left});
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
    QueuedClear c;
    if (!device_->bindrendertarget(c.target)) return DDERR_SURFACELOST;
    c.color = flags & D3DCLEAR_TARGET;
    c.depth = flags & D3DCLEAR_ZBUFFER;
    c.raw = raster::packargb(c.target.color.format, color, c.target.color.palette);
    c.z = z;
    for (DWORD k = 0; k < count; ++k) {
        const D3DRECT r = withinviewport(rects[k], parameters_);
        if (const DeviceObserver& observer = deviceobserver(); observer.clear)
            observer.clear({r, flags, color, z});
        c.left = int(r.x1), c.top = int(r.y1), c.right = int(r.x2), c.bottom = int(r.y2);
        // A device that queues its draws queues the clear after them, to be written with the
        // rest of the frame in one banded job; one that does not has written them already.
        if (!device_->queueclear(c)) clearrect(device_->bandpool(), c);
    }
    return D3D_OK;
}

} // namespace d3d
