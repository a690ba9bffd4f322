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

// From now on SIGTERM and SIGINT end the process only once the picture being written (if any) is
// complete, so that a stopped run leaves whole pictures only. Both set-ups below also make a
// write past the file size limit fail (SIGXFSZ ignored) instead of ending the process.
void finishpicturesbeforestopping();
// From now on the first SIGTERM or SIGINT asks for the window to close, as its close box does
// (stopsignalaskedclose tells); once that was taken, the next one ends the process as above.
void closeonstopsignal();
bool stopsignalaskedclose();

// DIR/NNNNNN.png for picture number picture (six digits, 000001.png first).
std::string capturepath(const std::string& dir, int picture);

} // namespace host
