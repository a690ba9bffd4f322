// Raw deflate data inflated with a preset dictionary: zlib on Linux, pako in the browser.
#pragma once

#include "meshlib/xfile.h"

#include <span>
#include <string>

// Inflates deflated into out, which must receive exactly out.size() bytes; dictionary is the
// output that the data may refer back into. Returns "" on success, else what is wrong.
std::string inflateraw(ByteSpan deflated, ByteSpan dictionary, std::span<uint8_t> out);
