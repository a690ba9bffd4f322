/*
 * Keeps per-band lists of item numbers, which are emptied rather than freed so that later scenes
 * reuse their memory.
 */
#include "platform/direct3d/binning.h"

namespace d3d {

void bin(SceneBins& bins, uint32_t item, int first, int last) {
    if (first < 0 || last < first) return;
    const size_t end = size_t(last) + 1;
    if (bins.bands.size() < end) bins.bands.resize(end);
    if (bins.used < end) bins.used = end;
    for (size_t k = size_t(first); k < end; ++k)
        bins.bands[k].push_back(item);
}

void clearbins(SceneBins& bins) {
    // Bands from used on are already empty, since bin raises used past each band it fills.
    for (size_t k = 0; k < bins.used; ++k)
        bins.bands[k].clear();
    bins.used = 0;
}

} // namespace d3d
