// An independent general importer (assimp) as the mesh reader's peer, in the benchmark only.
#pragma once

#include <string>

struct PeerImport {
    bool loaded = false;
    size_t vertices = 0, triangles = 0; // summed over its meshes, polygons counted as fans
};

// Whether the benchmark was built with the peer (libassimp-dev found).
bool assimppeerbuilt();
// Imports path without post-processing (the file parsed into its scene) and drops the scene.
PeerImport assimpimport(const std::string& path);
