// The library's two exports over the reader and plain matrix arithmetic.
#include "meshlib/matrixlib.h"

#include "meshlib/filebytes.h"
#include "meshlib/xfile.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The blocks handed out by the last successful LoadMeshFromXFile.
MeshBlocks lastMesh;

// Accepts a null path, and returns the failure value so that callers can report and leave in one
// statement.
float refuse(const char* path, const std::string& fault) {
    std::fprintf(stderr, "%s: %s\n", path ? path : "(no path)", fault.c_str());
    return -1.0f;
}

} // namespace

float LoadMeshFromXFile(const char* path, void** vertexBlock, int32_t* vertexCount,
                        void** indexBlock, int32_t* indexCount) {
    // Cleared before any check, so every failure below leaves the outputs that were given empty.
    if (vertexBlock) *vertexBlock = nullptr;
    if (indexBlock) *indexBlock = nullptr;
    if (vertexCount) *vertexCount = 0;
    if (indexCount) *indexCount = 0;
    // Ends the life of the blocks from the previous call, even if this one then fails.
    lastMesh = {};
    if (!path || !vertexBlock || !vertexCount || !indexBlock || !indexCount)
        return refuse(path, "null argument to LoadMeshFromXFile");
    try {
        FileBytes file(path);
        lastMesh = readxfile(file.bytes());
    } catch (const XFileError& error) {
        lastMesh = {};
        return refuse(path, error.what());
    } catch (const std::bad_alloc&) {
        lastMesh = {};
        return refuse(path, "out of memory");
    } catch (const std::exception& error) {
        // Catching the remaining standard exceptions here keeps them from crossing the C
        // interface.
        lastMesh = {};
        return refuse(path, error.what());
    }
    *vertexBlock = lastMesh.vertices.data();
    *vertexCount = int32_t(lastMesh.vertices.size());
    *indexBlock = lastMesh.indices.data();
    *indexCount = int32_t(lastMesh.indices.size());
    return 1.0f;
}

// Works on copies and writes result last, which lets it be the same matrix as a or b.
void MatrixMult(D3DMATRIX* result, const D3DMATRIX* a, const D3DMATRIX* b) {
    if (!result || !a || !b) return;
    float ea[16], eb[16], product[16];
    std::memcpy(ea, a, sizeof ea);
    std::memcpy(eb, b, sizeof eb);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // With a scaling x by 2 and b moving x by 5, element (3,0) is 2 * 5 = 10: the move
            // comes first and is then scaled.
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += ea[k * 4 + j] * eb[i * 4 + k];
            product[i * 4 + j] = sum;
        }
    std::memcpy(result, product, sizeof product);
}
