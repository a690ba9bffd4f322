// Binning a scene's work by rows: the target is cut into slices of kSliceRows rows from row 0,
// and each set-up triangle, line and clear is entered, in scene order, in the bin of every
// slice whose rows it may touch. A slice's bins alone then say what to draw there: slices are
// drawn independently of each other, on any thread, each walking only its own bins.
//
// Slices rather than tiles: the frames' work is spans along rows, and a full-width slice keeps
// every span whole; the small triangles of a close-up mostly fall in one slice or two.
#pragma once

#include "platform/direct3d/bandplan.h"

#include <cstdint>
#include <vector>

namespace d3d {

// Thin enough that a frame has a few slices per thread to balance with, thick enough that a
// tall triangle starts its row walk again only every so many rows.
constexpr int kSliceRows = 16;

// The bins of a run of a scene's items (the items numbered as the scene numbers them), one per
// slice, each holding in scene order the items that may touch the slice's rows. The bins keep
// their memory from scene to scene.
struct SceneBins {
    std::vector<std::vector<uint32_t>> slices;
    size_t used = 0; // slices [0, used) may hold items
};

// The slices holding rows [rows.top, rows.bottom) (rows.top >= 0).
Rows slicespan(Rows rows);

// The rows of slice k.
Rows slicerows(int k);

// Enters item in the bins of the slices of rows [top, bottom) (rows above 0 left out), after
// what they hold; nothing for an empty range.
void bin(SceneBins& bins, uint32_t item, int top, int bottom);

// Empties every bin, keeping their memory.
void clearbins(SceneBins& bins);

} // namespace d3d
