#pragma once
// The demo programs' bitmaps, each painted from fixed seeds so every build writes the same bytes.
// Pictures are top row first; u = x / width runs left to right, v = y / height top to bottom.

#include "tools/bmpgen/bmpwriter.h"

// blue.bmp: glazed tiles in blues with a diamond-and-roundel motif and pale grout, 8-bit.
IndexedImage bluetiles();

// lake.bmp: sky with clouds, distant mountains, hills and a treeline mirrored in rippled water,
// a pebble shore in front.
RgbImage lake();

// mauer2.bmp: red brick in running bond with pale mortar.
RgbImage redbrick();

// mauer3.bmp: rough grey field stone, irregular rounded stones set in dark mortar.
RgbImage fieldstone();

// mauer5.bmp: large sandstone ashlar blocks with fine joints.
RgbImage sandstone();

// mauer6.bmp: dark slate floor tiles with grout.
RgbImage slatefloor();

// Whitrock.bmp: pale veined marble, 8-bit greys.
IndexedImage whiterock();

// tiger.bmp: tiger fur with dark vertical stripes, about ten across, tapering downwards, and a
// cream belly in the bottom fifth (v near 1).
RgbImage tigerfur();
