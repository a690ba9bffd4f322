// Feeds arbitrary bytes to the X reader: it must either refuse them with an XFileError or give a
// triangle list whose every index is below the vertex count.
#include "meshlib/xfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        MeshBlocks mesh = readxfile(ByteSpan(data, size));
        if (mesh.indices.empty() || mesh.indices.size() % 3 != 0 ||
            mesh.vertices.size() > maxMeshVertices)
            std::abort();
        for (uint16_t index : mesh.indices)
            if (index >= mesh.vertices.size()) std::abort();
    } catch (const XFileError&) {
    }
    return 0;
}
