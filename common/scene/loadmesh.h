// Mesh import: the triangle mesh of an X file, read by the mesh library, copied into the
// program's own arrays for DrawIndexedPrimitive.
#pragma once

#include "platform/direct3d/d3dtypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads fileName through the library's LoadMeshFromXFile (bound at the first call) and copies its
// blocks: afterwards indices holds indexCount indices and vertices vertexCount records, each array
// followed by one zeroed element. With counts of 0 both arrays are one zeroed element.
// Returns the library's result unchanged (1.0 read, negative refused). Raises RuntimeError when the
// library or its export cannot be found.
float loadmesh(const std::string& fileName, std::vector<D3DVERTEX>& vertices, int32_t& vertexCount,
               std::vector<uint16_t>& indices, int32_t& indexCount);
