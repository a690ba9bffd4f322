// .glb files read back for the export's tests: the JSON, the binary chunk, accessors as numbers,
// and the triangles of the default scene in world space.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct GlbFile {
    nlohmann::json json;
    std::vector<uint8_t> binary;
};

// False with error when path is not a well-formed .glb (header, chunk lengths, JSON).
bool readglbfile(const std::string& path, GlbFile& glb, std::string& error);

// An accessor's components, item after item, as doubles (floats, or unsigned integers).
std::vector<double> accessorvalues(const GlbFile& glb, int accessor);

using Vec3 = std::array<double, 3>;
// Column-major 4x4, as glTF writes it.
using Mat4 = std::array<double, 16>;

Mat4 nodematrix(const nlohmann::json& node);
// a * b: b's transform, then a's.
Mat4 multiply(const Mat4& a, const Mat4& b);

struct WorldCorner {
    Vec3 position, normal;
    std::array<double, 2> uv{0, 0};
};
using WorldTriangle = std::array<WorldCorner, 3>;

// Every triangle of every mesh of the default scene, its nodes' transforms applied (skins are not:
// this is the bind pose), corners in the file's order.
std::vector<WorldTriangle> worldtriangles(const GlbFile& glb);
