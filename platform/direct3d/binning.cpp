#include "platform/direct3d/binning.h"

#include <algorithm>

namespace d3d {

Rows slicespan(Rows rows) {
    if (rows.top >= rows.bottom) return {0, 0};
    return {rows.top / kSliceRows, (rows.bottom - 1) / kSliceRows + 1};
}

Rows slicerows(int k) {
    return {k * kSliceRows, (k + 1) * kSliceRows};
}

void bin(SceneBins& bins, uint32_t item, int top, int bottom) {
    const Rows span = slicespan({std::max(top, 0), bottom});
    if (span.top >= span.bottom) return;
    const size_t end = size_t(span.bottom);
    if (bins.slices.size() < end) bins.slices.resize(end);
    if (bins.used < end) bins.used = end;
    for (size_t k = size_t(span.top); k < end; ++k)
        bins.slices[k].push_back(item);
}

void clearbins(SceneBins& bins) {
    for (size_t k = 0; k < bins.used; ++k)
        bins.slices[k].clear();
    bins.used = 0;
}

} // namespace d3d
