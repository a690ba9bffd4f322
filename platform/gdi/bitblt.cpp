// BitBlt and StretchBlt: a memory DC's bitmap copied into a surface DC, converted to the
// surface's format by the layer's one converting blit.
#include "platform/convert/convertblit.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"

namespace {

// The copy both calls make: source rectangle of the bitmap in source onto the rectangle of the
// surface behind dest. Only SRCCOPY; negative sizes (mirroring) are refused.
BOOL copybitmap(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop) {
    const gdi::DeviceContext* target = gdi::finddc(dest);
    gdi::Bitmap* bitmap = gdi::selectedbitmap(source);
    if (!target || !target->onSurface || !bitmap || rop != SRCCOPY) return FALSE;
    constexpr int kLimit = 1 << 24; // keeps the rectangle arithmetic far from overflow
    for (int v : {x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight})
        if (v < -kLimit || v > kLimit) return FALSE;
    if (width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0) return FALSE;
    const RECT destRect{x, y, x + width, y + height};
    const RECT sourceRect{sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight};
    return convert::convertblit(target->surface, destRect, gdi::bitmapbuffer(*bitmap), sourceRect)
               ? TRUE
               : FALSE;
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    return copybitmap(dest, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop) {
    return copybitmap(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                      sourceHeight, rop);
}
