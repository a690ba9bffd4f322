// A picture drawn straight into a window's pixels, scaled nearest-neighbour into the rectangle
// that fits it, black around it: what SDL's software renderer would draw for the same copy, at a
// fraction of its cost (no texture upload, no general blitter).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace host::surfacescale {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest rectangle of the picture's aspect centred in the output.
Rect fitrect(int outputWidth, int outputHeight, int width, int height);

// The four rectangles of the output around target, top, bottom, left and right (some may be
// empty).
std::array<Rect, 4> borderrects(const Rect& target, int outputWidth, int outputHeight);

// For each column and row of the target rectangle, the picture's column and row it shows.
struct ScaleMap {
    int pictureWidth = 0, pictureHeight = 0, outputWidth = 0, outputHeight = 0;
    bool scaled = false;
    Rect target;              // where the picture lands, inside the output
    std::vector<int> columns; // target.w entries
    std::vector<int> rows;    // target.h entries
    std::vector<uint32_t>
        scaledRow; // scaled: one picture row scaled, reused from present to present
};

// Whether map was made for these sizes.
bool fits(const ScaleMap& map, int pictureWidth, int pictureHeight, int outputWidth,
          int outputHeight, bool scaled);

// The map for a picture shown in an output: scaled to fit, or 1:1 at the top-left corner
// (clipped to the output). The scaled map is the one SDL's software renderer uses.
ScaleMap makemap(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight,
                 bool scaled);

// Paints the output black around map's target rectangle (rows outputPitch pixels apart).
void paintborders(const ScaleMap& map, uint32_t* output, int outputPitch);

// Draws the picture (XRGB, rows pitch pixels apart) through map into its target rectangle of the
// output (XRGB, rows outputPitch pixels apart).
void drawpicture(ScaleMap& map, const uint32_t* picture, int pitch, uint32_t* output,
                 int outputPitch);

} // namespace host::surfacescale
