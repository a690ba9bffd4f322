/*
 * Imports a file through assimp's C interface, totals its meshes and frees the scene, so only
 * plain counts reach the caller.
 */
#include "bench/assimppeer.h"

#include <assimp/cimport.h>
#include <assimp/scene.h>

bool assimppeerbuilt() {
    return true;
}

PeerImport assimpimport(const std::string& path) {
    PeerImport peer;
    const aiScene* scene = aiImportFile(path.c_str(), 0);
    if (!scene) return peer;
    peer.loaded = true;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        peer.vertices += mesh->mNumVertices;
        // An n-cornered face adds n - 2 triangles, a quad 2; points and lines add none.
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            if (mesh->mFaces[f].mNumIndices >= 3) peer.triangles += mesh->mFaces[f].mNumIndices - 2;
    }
    aiReleaseImport(scene);
    return peer;
}
