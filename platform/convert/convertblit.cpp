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
        const int64_t s = srcStart + int64_t(((2 * Wide(int64_t(d) - destStart) + 1) * srcLength) /
                                             (2 * Wide(destLength)));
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

// One copy, worked out: the destination rows [rows.first, rows.first + rows.map.size()) take
// source rows rows.map, each through convert.
struct Copy {
    const raster::PixelBuffer* dest;
    const raster::PixelBuffer* src;
    RowConverter convert;
    const AxisMap* rows;
    const int* xmap; // null: the columns run on from srcColumn
    int srcColumn, destColumn, n;
};

// Destination rows [first, end) of the copy.
void copyrows(const void* context, int first, int end) {
    const Copy& c = *static_cast<const Copy*>(context);
    const int srcBytes = raster::bytesperpixel(c.src->format);
    const int dstBytes = raster::bytesperpixel(c.dest->format);
    for (int y = first; y < end; ++y) {
        const int sourceRow = c.rows->map[size_t(y - c.rows->first)];
        const uint8_t* srcRow = c.src->pixels + size_t(sourceRow) * size_t(c.src->pitch) +
                                size_t(c.srcColumn) * size_t(srcBytes);
        uint8_t* dstRow = c.dest->pixels + size_t(y) * size_t(c.dest->pitch) +
                          size_t(c.destColumn) * size_t(dstBytes);
        c.convert(srcRow, c.xmap, c.n, dstRow, c.src->palette, c.dest->palette);
    }
}

// True when the two buffers' memory overlaps: a copy within one buffer must go row after row.
bool overlaps(const raster::PixelBuffer& a, const raster::PixelBuffer& b) {
    const auto end = [](const raster::PixelBuffer& p) {
        return p.pixels + size_t(p.height) * size_t(p.pitch);
    };
    return a.pixels < end(b) && b.pixels < end(a);
}

} // namespace

bool convertblit(const raster::PixelBuffer& dest, const RECT& destRect,
                 const raster::PixelBuffer& src, const RECT& srcRect, const raster::Bands& bands) {
    const RowConverter convert = chooseconverter(src.format, dest.format);
    if (!convert || !dest.pixels || !src.pixels) return false;
    const AxisMap columns =
        mapaxis(destRect.left, destRect.right, dest.width, srcRect.left, srcRect.right, src.width);
    const AxisMap rows = mapaxis(destRect.top, destRect.bottom, dest.height, srcRect.top,
                                 srcRect.bottom, src.height);
    if (columns.map.empty() || rows.map.empty()) return true;
    const bool run = isconsecutive(columns.map);
    const Copy copy{&dest,
                    &src,
                    convert,
                    &rows,
                    run ? nullptr : columns.map.data(),
                    run ? columns.map.front() : 0,
                    columns.first,
                    int(columns.map.size())};
    const int top = rows.first, bottom = rows.first + int(rows.map.size());
    raster::runrows(overlaps(dest, src) ? raster::Bands{} : bands,
                    {copyrows, &copy, top, bottom, copy.n});
    return true;
}

} // namespace convert
