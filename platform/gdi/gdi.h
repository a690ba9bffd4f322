// GDI for bitmaps: a .bmp file as a DIB section, memory device contexts and the copies between
// them.
#pragma once

#include "platform/win32/types.h"

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    DWORD bmBits; // 32-bit slot of the bits' address; the bits are not handed out, so always 0
};
static_assert(sizeof(BITMAP) == 24);

struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_LOADFROMFILE = 0x10;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr DWORD SRCCOPY = 0x00CC0020;

// A .bmp file (LR_LOADFROMFILE) as a bitmap handle, or null when it cannot be read or decoded.
HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);
// Fills a BITMAP (size 24) for a bitmap handle; returns the bytes written, 0 on failure.
int GetObjectA(HGDIOBJ object, int size, void* out);
HDC CreateCompatibleDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Colour table entries of the bitmap selected into dc; returns how many were copied.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* entries);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop);
BOOL DeleteDC(HDC dc);
BOOL DeleteObject(HGDIOBJ object);
