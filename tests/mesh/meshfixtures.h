// Helpers for the mesh tests: calling the library on a file or on bytes; binary and compressed
// X files are made by the writers of meshgen.
#pragma once

#include "platform/direct3d/d3dtypes.h"
#include "tools/meshgen/xwriter.h"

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
