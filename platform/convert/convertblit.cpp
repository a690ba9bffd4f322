#include "platform/convert/convertblit.h"

#include <cstring>
#include <vector>

namespace convert {

namespace {

using raster::Format;
using raster::PixelTraits;

// Converts n pixels of one row. xmap gives each destination pixel's source column; null means
// the source columns follow one another from src.
using RowConverter = void (*)(const uint8_t* src, const int* xmap, int n, uint8_t* dst,
                              const uint32_t* srcPalette, const uint32_t* dstPalette);

template <Format S> uint32_t loadpixel(const uint8_t* row, const int* xmap, int i) {
    using T = PixelTraits<S>;
    return T::load(row + (xmap ? xmap[i] : i) * T::bytes);
}

template <Format S, Format D>
void convertrow(const uint8_t* src, const int* xmap, int n, uint8_t* dst,
                const uint32_t* srcPalette, const uint32_t* dstPalette) {
    using DT = PixelTraits<D>;
    if constexpr (S == D) {
        if (!xmap) {
            std::memcpy(dst, src, size_t(n) * DT::bytes);
            return;
        }
        for (int i = 0; i < n; ++i)
            DT::store(dst + i * DT::bytes, loadpixel<S>(src, xmap, i));
    } else if constexpr (D == Format::P8) {
        // Neighbouring pixels often share a colour: remember the last search.
        uint32_t lastColour = 0;
        uint8_t lastIndex = raster::nearestpaletteindex(dstPalette, 0);
        for (int i = 0; i < n; ++i) {
            const uint32_t argb = PixelTraits<S>::toargb(loadpixel<S>(src, xmap, i), srcPalette);
            if (argb != lastColour) {
                lastColour = argb;
                lastIndex = raster::nearestpaletteindex(dstPalette, argb);
            }
            dst[i] = lastIndex;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const uint32_t argb = PixelTraits<S>::toargb(loadpixel<S>(src, xmap, i), srcPalette);
            DT::store(dst + i * DT::bytes, DT::fromargb(argb));
        }
    }
}

RowConverter chooseconverter(Format src, Format dst) {
    RowConverter chosen = nullptr;
    raster::withformat(src, [&](auto s) {
        raster::withformat(
            dst, [&](auto d) { chosen = &convertrow<decltype(s)::value, decltype(d)::value>; });
    });
    return chosen;
}

// The destination span along one axis that maps into the source, and each position's source
// coordinate: destination [first, first + map.size()).
struct AxisMap {
    int first = 0;
    std::vector<int> map;
};

AxisMap mapaxis(int destStart, int destEnd, int destLimit, int srcStart, int srcEnd, int srcLimit) {
    AxisMap axis;
    const int64_t destLength = int64_t(destEnd) - destStart, srcLength = int64_t(srcEnd) - srcStart;
    if (destLength <= 0 || srcLength <= 0) return axis;
    const int from = destStart < 0 ? 0 : destStart, to = destEnd > destLimit ? destLimit : destEnd;
    for (int d = from; d < to; ++d) {
        // Rectangles may span the whole int range, so the product needs more than 64 bits.
        using Wide = __int128;
        const int64_t s = srcStart + int64_t((Wide(2 * (int64_t(d) - destStart) + 1) * srcLength) /
                                             (2 * destLength));
        if (s < 0) continue;
        if (s >= srcLimit) break;
        if (axis.map.empty()) axis.first = d;
        axis.map.push_back(int(s));
    }
    return axis;
}

// True when the columns follow one another, so a row can be read as one run.
bool isconsecutive(const std::vector<int>& map) {
    for (size_t i = 1; i < map.size(); ++i)
        if (map[i] != map[i - 1] + 1) return false;
    return true;
}

} // namespace

bool convertblit(const raster::PixelBuffer& dest, const RECT& destRect,
                 const raster::PixelBuffer& src, const RECT& srcRect) {
    const RowConverter convert = chooseconverter(src.format, dest.format);
    if (!convert || !dest.pixels || !src.pixels) return false;
    const AxisMap columns =
        mapaxis(destRect.left, destRect.right, dest.width, srcRect.left, srcRect.right, src.width);
    const AxisMap rows = mapaxis(destRect.top, destRect.bottom, dest.height, srcRect.top,
                                 srcRect.bottom, src.height);
    if (columns.map.empty() || rows.map.empty()) return true;
    const int srcBytes = raster::bytesperpixel(src.format);
    const int dstBytes = raster::bytesperpixel(dest.format);
    const bool run = isconsecutive(columns.map);
    const int* xmap = run ? nullptr : columns.map.data();
    const int srcColumn = run ? columns.map.front() : 0;
    const int n = int(columns.map.size());
    for (size_t j = 0; j < rows.map.size(); ++j) {
        const uint8_t* srcRow = src.pixels + size_t(rows.map[j]) * size_t(src.pitch) +
                                size_t(srcColumn) * size_t(srcBytes);
        uint8_t* dstRow = dest.pixels + size_t(rows.first + int(j)) * size_t(dest.pitch) +
                          size_t(columns.first) * size_t(dstBytes);
        convert(srcRow, xmap, n, dstRow, src.palette, dest.palette);
    }
    return true;
}

} // namespace convert
