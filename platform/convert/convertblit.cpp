/*
 * Copies rectangles between pixel buffers in two stages: a plan is worked out, then its rows are
 * run. Planning picks a row converter for the format pair and maps each destination column and row
 * to a source coordinate, clipping on the way. Running looks up a source row for each destination
 * row and hands both to the converter. The rows can be driven from the destination side or, as
 * source rows become ready, from the source side; both end in the same row loop.
 */
#include "platform/convert/convertblit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace convert {

namespace {

using raster::Format;
using raster::PixelTraits;

template <Format S> uint32_t loadpixel(const uint8_t* row, const int* xmap, int i) {
    using T = PixelTraits<S>;
    return T::load(row + (xmap ? xmap[i] : i) * T::bytes);
}

// One instance exists per format pair, so the format tests cost nothing at run time. Equal formats
// are tested first, which is why P8 to P8 copies raw indices and ignores both palettes.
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
        // Seeded with the real answer for colour 0, so a row that starts with that colour is right
        // without a search.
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

// Turns two run-time formats into template arguments by nesting one dispatch in the other. The
// result stays null if either dispatch does not call its lambda, and plancopy refuses the copy on
// that.
RowConverter chooseconverter(Format src, Format dst) {
    RowConverter chosen = nullptr;
    raster::withformat(src, [&](auto s) {
        raster::withformat(
            dst, [&](auto d) { chosen = &convertrow<decltype(s)::value, decltype(d)::value>; });
    });
    return chosen;
}

// The destination span of one axis that maps into the source, into axis (whose memory is kept).
void mapaxis(int destStart, int destEnd, int destLimit, int srcStart, int srcEnd, int srcLimit,
             AxisMap& axis) {
    axis.first = 0;
    axis.map.clear();
    const int64_t destLength = int64_t(destEnd) - destStart, srcLength = int64_t(srcEnd) - srcStart;
    // An empty or reversed span on either side leaves the map empty; nothing is mirrored.
    if (destLength <= 0 || srcLength <= 0) return;
    const int from = destStart < 0 ? 0 : destStart, to = destEnd > destLimit ? destLimit : destEnd;
    for (int d = from; d < to; ++d) {
        // Rectangles may span the whole int range, so the product needs more than 64 bits.
        using Wide = __int128;
        // Doubling both sides expresses the half-pixel centre in integers. Stretching 2 pixels to
        // 4 gives 1*2/8, 3*2/8, 5*2/8 and 7*2/8, so 0, 0, 1, 1; shrinking 6 to 3 gives 1, 3, 5. No
        // term is negative, so the division rounds down.
        const int64_t s = srcStart + int64_t(((2 * Wide(int64_t(d) - destStart) + 1) * srcLength) /
                                             (2 * Wide(destLength)));
        // Source positions never decrease as d grows, so those below 0 come only at the front and
        // the first one past the limit ends the span. The map therefore has no gaps: 4 pixels from
        // source -2 to 2 give first = 2 and map {0, 1}.
        if (s < 0) continue;
        if (s >= srcLimit) break;
        if (axis.map.empty()) axis.first = d;
        axis.map.push_back(int(s));
    }
}

// True when the columns follow one another, so a row can be read as one run.
bool isconsecutive(const std::vector<int>& map) {
    for (size_t i = 1; i < map.size(); ++i)
        if (map[i] != map[i - 1] + 1) return false;
    return true;
}

// Destination rows [first, end) of the copy.
void copyrows(const void* context, int first, int end) {
    const PlannedCopy& c = *static_cast<const PlannedCopy*>(context);
    const int srcBytes = raster::bytesperpixel(c.src.format);
    const int dstBytes = raster::bytesperpixel(c.dest.format);
    // Consecutive columns are read with a null map from a pointer moved to the first column, which
    // allows the plain memcpy. Otherwise the map holds absolute columns and the pointer stays at
    // the row's start. Reading front() needs a non-empty map, so callers rule out empty copies
    // first.
    const int* xmap = c.consecutive ? nullptr : c.columns.map.data();
    const int srcColumn = c.consecutive ? c.columns.map.front() : 0;
    const int n = int(c.columns.map.size());
    for (int y = first; y < end; ++y) {
        const int sourceRow = c.rows.map[size_t(y - c.rows.first)];
        const uint8_t* srcRow = c.src.pixels + size_t(sourceRow) * size_t(c.src.pitch) +
                                size_t(srcColumn) * size_t(srcBytes);
        uint8_t* dstRow = c.dest.pixels + size_t(y) * size_t(c.dest.pitch) +
                          size_t(c.columns.first) * size_t(dstBytes);
        c.convert(srcRow, xmap, n, dstRow, c.src.palette, c.dest.palette);
    }
}

// The destination rows whose source rows lie in [top, bottom) (the map never goes back up).
void copysourcerowsof(const void* context, int top, int bottom) {
    const PlannedCopy& c = *static_cast<const PlannedCopy*>(context);
    const std::vector<int>& map = c.rows.map;
    // With rows {0, 0, 1, 1, 2}, source rows [1, 2) select entries 2 and 3. Adjoining source
    // ranges select adjoining destination ranges, so no row is missed or written twice; a source
    // row skipped by shrinking selects none.
    const auto first = std::lower_bound(map.begin(), map.end(), top);
    const auto end = std::lower_bound(first, map.end(), bottom);
    copyrows(&c, c.rows.first + int(first - map.begin()), c.rows.first + int(end - map.begin()));
}

// True when the two buffers' memory overlaps: a copy within one buffer must go row after row.
bool overlaps(const raster::PixelBuffer& a, const raster::PixelBuffer& b) {
    const auto end = [](const raster::PixelBuffer& p) {
        return p.pixels + size_t(p.height) * size_t(p.pitch);
    };
    // Whole buffers are compared, not the copied rectangles, so separate areas of one buffer count
    // as overlapping too.
    return a.pixels < end(b) && b.pixels < end(a);
}

} // namespace

bool plancopy(const raster::PixelBuffer& dest, const RECT& destRect, const raster::PixelBuffer& src,
              const RECT& srcRect, PlannedCopy& copy) {
    const RowConverter convert = chooseconverter(src.format, dest.format);
    // Checked before anything is stored, so a refused plan leaves copy as it was.
    if (!convert || !dest.pixels || !src.pixels) return false;
    copy.dest = dest;
    copy.src = src;
    copy.convert = convert;
    mapaxis(destRect.left, destRect.right, dest.width, srcRect.left, srcRect.right, src.width,
            copy.columns);
    mapaxis(destRect.top, destRect.bottom, dest.height, srcRect.top, srcRect.bottom, src.height,
            copy.rows);
    copy.consecutive = isconsecutive(copy.columns.map);
    return true;
}

bool isempty(const PlannedCopy& copy) {
    return copy.columns.map.empty() || copy.rows.map.empty();
}

bool coverswhole(const PlannedCopy& c) {
    // Start and length are enough to prove full cover because the maps have no gaps.
    return c.columns.first == 0 && int(c.columns.map.size()) == c.dest.width && c.rows.first == 0 &&
           int(c.rows.map.size()) == c.dest.height;
}

raster::RowWork sourcerows(const PlannedCopy& copy) {
    if (isempty(copy)) return {};
    return {copysourcerowsof, &copy, copy.rows.map.front(), copy.rows.map.back() + 1,
            int64_t(copy.columns.map.size())};
}

void copyall(const PlannedCopy& copy, const raster::Bands& bands) {
    if (isempty(copy)) return;
    const int top = copy.rows.first, bottom = copy.rows.first + int(copy.rows.map.size());
    raster::runrows(overlaps(copy.dest, copy.src) ? raster::Bands{} : bands,
                    {copyrows, &copy, top, bottom, int64_t(copy.columns.map.size())});
}

bool convertblit(const raster::PixelBuffer& dest, const RECT& destRect,
                 const raster::PixelBuffer& src, const RECT& srcRect, const raster::Bands& bands) {
    PlannedCopy copy;
    // A copy clipped away entirely still returns true; only a refused plan gives false.
    if (!plancopy(dest, destRect, src, srcRect, copy)) return false;
    copyall(copy, bands);
    return true;
}

} // namespace convert
