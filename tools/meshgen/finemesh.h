// A finely tessellated closed surface for timing the reader on large files: a torus with bumps,
// rings x segments quads, each cut into two triangles, every vertex shared by its six triangles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct FineMesh {
    std::vector<std::array<double, 3>> positions;
    std::vector<std::array<double, 3>> normals; // one per position
    std::vector<std::array<double, 2>> texcoords;
    std::vector<std::array<uint32_t, 3>> triangles;
};

// rings * segments vertices (keep it at most 65,535) and twice as many triangles.
FineMesh buildfinemesh(uint32_t rings, uint32_t segments);

// The mesh in a Frame as "xof 0303txt 0032" (numbers with six decimals), with normals and
// texture coordinates.
std::string finetextxfile(const FineMesh& mesh);
// The same as "xof 0303bin 0032" or "xof 0303bin 0064".
std::string finebinaryxfile(const FineMesh& mesh, int floatBits);

// The meshes the benchmark and tools time: 250 x 256 vertices, 128,000 triangles.
constexpr uint32_t fineRings = 250, fineSegments = 256;
struct FineFile {
    const char* name;
    std::string bytes;
};
// fine_text.x, fine_bin32.x, fine_bin64.x, fine_tzip.x (the text compressed) and fine_bzip.x
// (the 64-bit binary compressed).
std::vector<FineFile> finefiles();
