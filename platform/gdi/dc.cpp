// Device contexts: memory DCs that hold a bitmap, and DCs over a surface's memory.
#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/surfacedc.h"

HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_unique<gdi::DeviceContext>();
    // Starting with a bitmap gives the first SelectObject a previous handle to return.
    dc->selected = gdi::stockbitmap();
    return gdi::adddc(std::move(dc));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    gdi::DeviceContext* context = gdi::finddc(dc);
    gdi::Bitmap* bitmap = gdi::findbitmap(object);
    if (!context || context->onSurface || !bitmap) return nullptr;
    const HGDIOBJ previous = context->selected;
    // Lowering the old count before raising the new one leaves it unchanged when the same bitmap
    // is selected again.
    if (gdi::Bitmap* old = gdi::findbitmap(previous)) --old->selections;
    ++bitmap->selections;
    context->selected = object;
    return previous;
}

BOOL DeleteDC(HDC dc) {
    gdi::DeviceContext* context = gdi::finddc(dc);
    // Surface DCs are refused here and end through deletesurfacedc, which in turn refuses memory
    // DCs.
    if (!context || context->onSurface) return FALSE;
    // Without this the bitmap would still count as selected, and DeleteObject would keep refusing
    // it.
    if (gdi::Bitmap* held = gdi::findbitmap(context->selected)) --held->selections;
    gdi::removedc(dc);
    return TRUE;
}

namespace gdi {

HDC createsurfacedc(const raster::PixelBuffer& buffer) {
    auto dc = std::make_unique<DeviceContext>();
    dc->onSurface = true;
    // Copies the record only; its pixel pointer still refers to the caller's memory.
    dc->surface = buffer;
    return adddc(std::move(dc));
}

bool deletesurfacedc(HDC dc) {
    const DeviceContext* context = finddc(dc);
    if (!context || !context->onSurface) return false;
    removedc(dc);
    return true;
}

} // namespace gdi
