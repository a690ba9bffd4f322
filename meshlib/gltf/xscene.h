// An X file's scene as the file states it, for export: the frame tree with each frame's own
// matrix, every mesh in its frame's space with its materials and skin weights, and the animation
// sets. Everything stays in the file's convention (left-handed, row-vector matrices p' = p * M,
// clockwise front faces); the exporter converts.
#pragma once

#include "meshlib/xfile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Vec2f = std::array<float, 2>;
using Vec3f = std::array<float, 3>;
using Vec4f = std::array<float, 4>;
// Row-major 4x4 as the file writes it.
using Matrix4 = FrameMatrix;

constexpr Matrix4 identitymatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct SceneMaterial {
    std::string name;
    Vec4f diffuse{1, 1, 1, 1};
    float power = 0;
    Vec3f specular{0, 0, 0};
    Vec3f emissive{0, 0, 0};
    std::string texture; // the file name as written, empty when none
};

// The weights one bone (a frame, by name) gives to vertices of a mesh, and the matrix that takes
// the mesh from its bind pose into the bone's space.
struct SceneSkinWeights {
    std::string bone;
    std::vector<uint32_t> positions; // indices of the mesh's positions as the file lists them
    std::vector<float> weights;
    Matrix4 offset = identitymatrix;
};

// A mesh split into vertices that carry one position, normal and texture coordinate each, with
// its triangles grouped by material.
struct SceneMesh {
    std::string name;
    std::vector<Vec3f> positions, normals;
    std::vector<Vec2f> texcoords; // empty when the mesh has none
    std::vector<Vec4f> colors;    // empty when the mesh has no vertex colours
    // For each vertex, the index of the file's position it was made from (skin weights name
    // those).
    std::vector<uint32_t> sourcePositions;
    struct Part {
        int material = -1; // into Scene::materials; -1: none
        std::vector<uint32_t> triangles;
    };
    std::vector<Part> parts;
    std::vector<SceneSkinWeights> skin;
};

struct SceneNode {
    std::string name;
    Matrix4 local = identitymatrix;
    std::vector<int> children;
    std::vector<int> meshes; // into Scene::meshes
};

// One frame's keys in an animation set; times in the file's ticks.
struct SceneTrack {
    int node = -1;
    std::vector<double> rotationTimes, scaleTimes, positionTimes, matrixTimes;
    std::vector<Vec4f> rotations; // w, x, y, z as the file writes them
    std::vector<Vec3f> scales, positions;
    std::vector<Matrix4> matrices;
};

struct SceneAnimation {
    std::string name;
    std::vector<SceneTrack> tracks;
};

struct Scene {
    std::vector<SceneNode> nodes;
    std::vector<int> roots;
    std::vector<SceneMesh> meshes;
    std::vector<SceneMaterial> materials;
    std::vector<SceneAnimation> animations;
    double ticksPerSecond = 4800; // the file's AnimTicksPerSecond, else the format's default
    // What the file holds that the scene leaves out, one line each.
    std::vector<std::string> notes;
};

// The scene of a document's data objects. Throws XFileError on a fault in the data.
Scene buildscene(const XDocument& document);
