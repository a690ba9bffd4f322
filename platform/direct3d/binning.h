// Binning a scene's work by bands: each set-up triangle, line and clear is entered, in scene
// order, in the bin of every band whose rows it may touch. A band's bins alone then say what to
// draw there: bands are drawn independently of each other, on any thread, each walking only its
// own bins.
//
// Bands of whole rows rather than tiles: the frames' work is spans along rows, and a band keeps
// every span whole; the small triangles of a close-up mostly fall in one band or two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3d {

// The bins of a run of a scene's items (the items numbered as the scene numbers them), one per
// band, each holding in scene order the items that may touch the band's rows. The bins keep
// their memory from scene to scene.
struct SceneBins {
    std::vector<std::vector<uint32_t>> bands;
    size_t used = 0; // bands [0, used) may hold items
};

// Enters item in the bins of bands [first, last] (0 <= first), after what they hold; nothing
// when last < first.
void bin(SceneBins& bins, uint32_t item, int first, int last);

// Empties every bin, keeping their memory.
void clearbins(SceneBins& bins);

} // namespace d3d
