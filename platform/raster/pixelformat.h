// Pixel formats of surfaces and textures: conversion between raw pixel values and 0xAARRGGBB,
// as small templated load/store steps shared by the rasterizer and the blitter.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace raster {

// The formats we draw into or sample from. RGB888 is three bytes per pixel in memory order
// B, G, R; the 16- and 32-bit formats are little-endian words with red in the high bits.
enum class Format : uint8_t {
    Unknown,
    P8,
    RGB565,
    XRGB1555,
    ARGB1555,
    ARGB4444,
    RGB888,
    XRGB8888,
    ARGB8888
};

// Bytes per pixel of a format; 0 for Unknown.
int bytesperpixel(Format);

// Flags of a DDPIXELFORMAT-style description.
constexpr uint32_t kPixelFlagAlphaPixels = 0x1;
constexpr uint32_t kPixelFlagPaletteIndexed8 = 0x20;
constexpr uint32_t kPixelFlagRGB = 0x40;

// The format described by flags, bit count and channel masks; Unknown when it is not one of ours.
// The alpha mask counts only when kPixelFlagAlphaPixels is set.
Format formatfrommasks(uint32_t flags, uint32_t bitCount, uint32_t r, uint32_t g, uint32_t b,
                       uint32_t a);

// The raw pixel value of 0xAARRGGBB in the format, each channel rounded to its width. For P8 the
// value is the index of the palette entry nearest in RGB (0 without a palette).
uint32_t packargb(Format, uint32_t argb, const uint32_t* palette = nullptr);

// The 0xAARRGGBB colour of a raw pixel value; channels widened by bit replication, alpha 0xFF
// when the format has none. P8 looks the index up in palette (256 entries; black without one).
uint32_t unpackargb(Format, uint32_t raw, const uint32_t* palette);

// The index of the palette entry (of 256) nearest to argb by squared RGB distance; the first wins.
uint8_t nearestpaletteindex(const uint32_t* palette, uint32_t argb);

namespace detail {

// An n-bit channel widened to 8 bits by replicating its top bits into the low ones.
constexpr uint32_t widenchannel(uint32_t c, int bits) {
    if (bits == 1) return c * 255u;
    return (c << (8 - bits)) | (c >> (2 * bits - 8));
}

// An 8-bit channel narrowed to n bits, rounded to nearest.
constexpr uint32_t narrowchannel(uint32_t c8, int bits) {
    if (bits == 8) return c8;
    const uint32_t top = (1u << bits) - 1;
    return (c8 * top + 127u) / 255u;
}

inline uint32_t loadbytes(const uint8_t* p, int bytes) {
    switch (bytes) {
    case 1:
        return p[0];
    case 2: {
        uint16_t w;
        std::memcpy(&w, p, 2);
        return w;
    }
    case 3:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    default: {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
    }
}

inline void storebytes(uint8_t* p, int bytes, uint32_t raw) {
    switch (bytes) {
    case 1:
        p[0] = uint8_t(raw);
        break;
    case 2: {
        const uint16_t w = uint16_t(raw);
        std::memcpy(p, &w, 2);
        break;
    }
    case 3:
        p[0] = uint8_t(raw);
        p[1] = uint8_t(raw >> 8);
        p[2] = uint8_t(raw >> 16);
        break;
    default:
        std::memcpy(p, &raw, 4);
        break;
    }
}

// A direct-colour layout: channel widths and shifts (width 0: channel absent).
template <int Bytes, int RBits, int RShift, int GBits, int GShift, int BBits, int BShift, int ABits,
          int AShift>
struct PackedLayout {
    static constexpr int bytes = Bytes;

    static uint32_t load(const uint8_t* p) { return loadbytes(p, Bytes); }
    static void store(uint8_t* p, uint32_t raw) { storebytes(p, Bytes, raw); }

    static uint32_t toargb(uint32_t raw, const uint32_t* /*palette*/) {
        const uint32_t r = widenchannel((raw >> RShift) & ((1u << RBits) - 1), RBits);
        const uint32_t g = widenchannel((raw >> GShift) & ((1u << GBits) - 1), GBits);
        const uint32_t b = widenchannel((raw >> BShift) & ((1u << BBits) - 1), BBits);
        uint32_t a = 0xFF;
        if constexpr (ABits > 0) a = widenchannel((raw >> AShift) & ((1u << ABits) - 1), ABits);
        return a << 24 | r << 16 | g << 8 | b;
    }

    static uint32_t fromargb(uint32_t argb) {
        uint32_t raw = narrowchannel((argb >> 16) & 0xFF, RBits) << RShift |
                       narrowchannel((argb >> 8) & 0xFF, GBits) << GShift |
                       narrowchannel(argb & 0xFF, BBits) << BShift;
        if constexpr (ABits > 0) raw |= narrowchannel(argb >> 24, ABits) << AShift;
        return raw;
    }
};

} // namespace detail

// Per-format steps: bytes, load/store of the raw value at a pixel address, and conversion
// between raw values and 0xAARRGGBB. P8 has no fromargb (it needs a palette search: packargb).
template <Format F> struct PixelTraits;

template <> struct PixelTraits<Format::P8> {
    static constexpr int bytes = 1;
    static uint32_t load(const uint8_t* p) { return p[0]; }
    static void store(uint8_t* p, uint32_t raw) { p[0] = uint8_t(raw); }
    static uint32_t toargb(uint32_t raw, const uint32_t* palette) {
        return palette ? palette[raw & 0xFF] : 0xFF000000u;
    }
};
template <>
struct PixelTraits<Format::RGB565> : detail::PackedLayout<2, 5, 11, 6, 5, 5, 0, 0, 0> {};
template <>
struct PixelTraits<Format::XRGB1555> : detail::PackedLayout<2, 5, 10, 5, 5, 5, 0, 0, 0> {};
template <>
struct PixelTraits<Format::ARGB1555> : detail::PackedLayout<2, 5, 10, 5, 5, 5, 0, 1, 15> {};
template <>
struct PixelTraits<Format::ARGB4444> : detail::PackedLayout<2, 4, 8, 4, 4, 4, 0, 4, 12> {};
template <>
struct PixelTraits<Format::RGB888> : detail::PackedLayout<3, 8, 16, 8, 8, 8, 0, 0, 0> {};
template <>
struct PixelTraits<Format::XRGB8888> : detail::PackedLayout<4, 8, 16, 8, 8, 8, 0, 0, 0> {};
template <>
struct PixelTraits<Format::ARGB8888> : detail::PackedLayout<4, 8, 16, 8, 8, 8, 0, 8, 24> {};

template <Format F> using FormatTag = std::integral_constant<Format, F>;

// Calls fn(FormatTag<F>{}) for a direct-colour format (everything but P8 and Unknown), so that a
// caller picks its templated routine once per primitive or blit. Returns false, calling nothing,
// for P8 and Unknown.
template <class Fn> bool withdirectformat(Format f, Fn&& fn) {
    switch (f) {
    case Format::RGB565:
        fn(FormatTag<Format::RGB565>{});
        return true;
    case Format::XRGB1555:
        fn(FormatTag<Format::XRGB1555>{});
        return true;
    case Format::ARGB1555:
        fn(FormatTag<Format::ARGB1555>{});
        return true;
    case Format::ARGB4444:
        fn(FormatTag<Format::ARGB4444>{});
        return true;
    case Format::RGB888:
        fn(FormatTag<Format::RGB888>{});
        return true;
    case Format::XRGB8888:
        fn(FormatTag<Format::XRGB8888>{});
        return true;
    case Format::ARGB8888:
        fn(FormatTag<Format::ARGB8888>{});
        return true;
    default:
        return false;
    }
}

// As withdirectformat, and P8 as well (formats that can be read as colours).
template <class Fn> bool withformat(Format f, Fn&& fn) {
    if (f == Format::P8) {
        fn(FormatTag<Format::P8>{});
        return true;
    }
    return withdirectformat(f, fn);
}

// Reads n pixels from row as 0xAARRGGBB.
template <Format F>
inline void loadargbspan(const uint8_t* row, int n, uint32_t* out, const uint32_t* palette) {
    using T = PixelTraits<F>;
    for (int i = 0; i < n; ++i)
        out[i] = T::toargb(T::load(row + i * T::bytes), palette);
}

// Writes n 0xAARRGGBB colours to row.
template <Format F> inline void storeargbspan(uint8_t* row, int n, const uint32_t* argb) {
    using T = PixelTraits<F>;
    for (int i = 0; i < n; ++i)
        T::store(row + i * T::bytes, T::fromargb(argb[i]));
}

} // namespace raster
