// A scene as one binary glTF 2.0 file (.glb): right-handed and Y-up, counter-clockwise front
// faces, metres as the file's units.
#pragma once

#include "meshlib/gltf/xscene.h"

#include <cstdint>
#include <string>
#include <vector>

struct GlbOptions {
    // Texture images are put inside the file when they are found in textureFolder (PNG and JPEG
    // as they are, BMP converted to PNG); otherwise the file names them and they stay beside it.
    bool embedTextures = false;
    std::string textureFolder = ".";
};

struct GlbFile {
    std::vector<uint8_t> bytes;
    // What the scene holds that glTF cannot, or that could not be written, one line each.
    std::vector<std::string> notes;
};

GlbFile writeglb(const Scene& scene, const GlbOptions& options);
