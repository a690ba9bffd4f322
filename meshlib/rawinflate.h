// Raw deflate chunks inflated in order into one buffer, each with the output of the chunk before
// it as its preset dictionary: ISA-L on Linux, pako in the browser.
#pragma once

#include "meshlib/xfile.h"

#include <algorithm>
#include <span>
#include <string>

// One chunk of raw deflate data and the place its output fills in the buffer.
struct DeflateChunk {
    ByteSpan deflated;
    size_t start = 0, size = 0; // in the output buffer
};

// The longest dictionary deflate data can refer back into.
constexpr size_t maxDeflateDictionary = 32768;

// What chunk i may refer back into: the end of chunk i - 1's output in out (none for the first).
inline ByteSpan chunkdictionary(std::span<const DeflateChunk> chunks, size_t i,
                                std::span<const uint8_t> out) {
    if (i == 0) return {};
    const DeflateChunk& previous = chunks[i - 1];
    size_t length = std::min(previous.size, maxDeflateDictionary);
    return ByteSpan(out.data() + previous.start + previous.size - length, length);
}

// Inflates each chunk into out[start, start + size), which it must fill exactly; the chunks lie
// one after the other in out, and chunk i may refer back into the last maxDeflateDictionary bytes
// of chunk i - 1's output. Returns "" on success, else what is wrong with failedChunk set to the
// index of the chunk at fault.
std::string inflatechunks(std::span<const DeflateChunk> chunks, std::span<uint8_t> out,
                          size_t& failedChunk);
