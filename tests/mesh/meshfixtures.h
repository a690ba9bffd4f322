// Helpers for the mesh tests: calling the library on a file or on bytes, and making binary and
// compressed X files from parts.
#pragma once

#include "platform/direct3d/d3dtypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct LoadOutcome {
    float result = 0;
    std::vector<D3DVERTEX> vertices; // copied from the library's blocks
    std::vector<uint16_t> indices;
    bool blocksNull = false; // both block pointers came back null
    std::string errorOutput; // what the library wrote on standard error
};

// LoadMeshFromXFile on path, through the library beside the test program.
LoadOutcome loadxfile(const std::string& path);
// The same on bytes written to a temporary file named name.
LoadOutcome loadxbytes(const std::string& bytes, const std::string& name = "fixture.x");

// Number of lines in text (a last line without '\n' counts).
int linecount(const std::string& text);

// Binary token stream builder.
struct BinaryWriter {
    std::string bytes = "xof 0303bin 0032";
    BinaryWriter& token(uint16_t code);
    BinaryWriter& name(const std::string& text);
    BinaryWriter& string(const std::string& text);
    BinaryWriter& integers(const std::vector<uint32_t>& values);
    BinaryWriter& floats(const std::vector<float>& values);
    BinaryWriter& open() { return token(0x0A); }
    BinaryWriter& close() { return token(0x0B); }
};

// The MSZIP form of an uncompressed binary or text X file, with the body cut into chunks of at
// most chunkSize bytes, each deflated with the previous chunk as dictionary.
std::string mszipcompress(const std::string& file, size_t chunkSize);
