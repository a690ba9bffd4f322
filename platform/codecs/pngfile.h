// Pictures saved as PNG files.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Writes an XRGB picture (0x00RRGGBB pixels, rows pitchInPixels apart) to path as 8-bit RGB PNG,
// through a temporary file beside it that is renamed when complete. On failure returns false
// with error = "PATH: reason" and leaves neither file.
bool writepng(const std::string& path, const uint32_t* xrgb, int width, int height,
              int pitchInPixels, std::string& error);

// What writepng checks first: a picture of at least one pixel whose rows do not overlap; false
// with error = "PATH: no picture to write (W x H)".
bool haspicture(const std::string& path, int width, int height, int pitchInPixels,
                std::string& error);

} // namespace host
