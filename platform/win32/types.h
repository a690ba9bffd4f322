// The Win32 base types, handles and HRESULT values that the DirectX stand-ins speak.
// Sizes follow the 32-bit Windows ABI where a record's size is observable (dwSize fields).
#pragma once

#include <cstdint>
#include <cstring>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using HRESULT = int32_t;
using D3DVALUE = float;
using D3DCOLOR = uint32_t; // read as 0xAARRGGBB

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

inline bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool isnullguid(const GUID& g) {
    return g == GUID{};
}
using REFIID = const GUID&;
using REFGUID = const GUID&;

struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};

// Opaque handles: values only, never dereferenced by callers.
using HWND = struct WindowHandle*;
using HINSTANCE = struct InstanceHandle*;
using HDC = struct DeviceContextHandle*;
using HGDIOBJ = struct GdiObjectHandle*;
using HBITMAP = HGDIOBJ;
using HANDLE = void*;

constexpr HRESULT hresult(uint32_t v) {
    return static_cast<HRESULT>(v);
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = hresult(0x80004002);
constexpr HRESULT E_POINTER = hresult(0x80004003);
constexpr HRESULT E_FAIL = hresult(0x80004005);
constexpr HRESULT E_ACCESSDENIED = hresult(0x80070005);
constexpr HRESULT E_HANDLE = hresult(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = hresult(0x80070057);
