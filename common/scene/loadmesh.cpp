/*
 * Calls a mesh reader bound at run time, then copies the two raw blocks it hands back into the
 * caller's vectors, using the counts it reports.
 */
#include "common/scene/loadmesh.h"

#include "common/scene/meshlibrary.h"
#include "meshlib/matrixlib.h"

#include <cstring>

float loadmesh(const std::string& fileName, std::vector<D3DVERTEX>& vertices, int32_t& vertexCount,
               std::vector<uint16_t>& indices, int32_t& indexCount) {
    // Kept between calls; if binding throws, it stays null and the next call tries again.
    static LoadMeshFromXFileFunction loadfromfile = nullptr;
    if (!loadfromfile)
        loadfromfile = reinterpret_cast<LoadMeshFromXFileFunction>(
            bindmeshexport(meshlibrarypath(), "LoadMeshFromXFile"));

    void* vertexBlock = nullptr;
    void* indexBlock = nullptr;
    // Zeroed first, so a reader that returns without setting the counts leaves both loops idle.
    indexCount = 0;
    vertexCount = 0;
    vertices.assign(1, D3DVERTEX{});
    indices.assign(1, 0);
    float result =
        loadfromfile(fileName.c_str(), &vertexBlock, &vertexCount, &indexBlock, &indexCount);

    // Each array grows by one element before each copy, so one zeroed element stays at the end.
    const auto* indexBytes = static_cast<const uint8_t*>(indexBlock);
    for (int32_t i = 0; i < indexCount; ++i) {
        // With indexCount 3, the last pass (i = 2) resizes to 4, leaving element 3 zero.
        indices.resize(size_t(i) + 2);
        std::memcpy(&indices[size_t(i)], indexBytes + 2 * size_t(i), 2);
    }
    const auto* vertexBytes = static_cast<const uint8_t*>(vertexBlock);
    for (int32_t i = 0; i < vertexCount; ++i) {
        vertices.resize(size_t(i) + 2);
        // Offsets are in bytes: record 2 starts at byte 64.
        std::memcpy(&vertices[size_t(i)], vertexBytes + 32 * size_t(i), 32);
    }
    return result;
}
