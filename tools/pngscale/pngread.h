// PNG files read into plain pictures.
#pragma once

#include "tools/pngscale/resample.h"

#include <string>

// Reads any PNG as 8-bit RGB (alpha dropped). On failure returns false with
// error = "PATH: reason".
bool readpngimage(const std::string& path, Image& image, std::string& error);
