// The records the drawing pipeline works on: everything one draw call needs, resolved once per
// draw from the device's state, and the vertex forms between the stages.
//
// Conventions: points are row vectors, v' = v * M; the clip volume is 0 <= z <= w and the
// viewport's window on x/w, y/w; screen y grows downward; colours are 0..1 floats read from
// 0xAARRGGBB.
#pragma once

#include "platform/direct3d/d3d.h"
#include "platform/raster/raster.h"
#include "platform/raster/texture.h"

#include <cstdint>
#include <vector>

namespace d3d {

// A vertex in homogeneous clip space with its attributes (interpolated linearly in clip space).
struct ClipVertex {
    float x, y, z, w;
    float r, g, b, a;
    float sr, sg, sb;
    float u, v;
};

// Culling by winding as seen on the screen (y downward).
enum class Cull : uint8_t { None, Clockwise, CounterClockwise };

// How triangles are filled: solid, their edges as lines, or their corners as points.
enum class Fill : uint8_t { Solid, Wireframe, Point };

// How normalised device coordinates map to screen pixels and depth (a D3DVIEWPORT2's numbers).
struct ViewportMapping {
    float x = 0, y = 0, width = 0, height = 0;                  // pixels
    float clipX = -1, clipY = 1, clipWidth = 2, clipHeight = 2; // the window on x/w, y/w
    float minZ = 0, maxZ = 1;
};

// The volume primitives are clipped to, on x/w and y/w: the viewport's window widened by a guard
// band (the rasterizer's clip rectangle trims the rest), besides 0 <= z <= w.
struct ClipVolume {
    float left = -1, right = 1, bottom = -1, top = 1;
};

// What the depth buffer stores: z/w mapped through the viewport, or eye-space w / far.
struct DepthMapping {
    bool useW = false;
    float inverseFar = 0; // 1 / far when useW
};

// The inputs of ambient-only lighting (there are no light objects).
struct Lighting {
    bool enabled = true;      // D3DRENDERSTATE_LIGHTING
    bool hasMaterial = false; // false: a white material (ambient and diffuse 1, emissive 0)
    D3DMATERIAL material{};
    D3DCOLOR ambient = 0; // 0xAARRGGBB ambient level
};

// Everything one draw needs.
struct PipelineState {
    D3DMATRIX world{}, view{}, projection{};
    ViewportMapping viewport;
    ClipVolume volume;
    DepthMapping depth;
    Cull cull = Cull::CounterClockwise;
    Fill fill = Fill::Solid;
    Lighting lighting;
    raster::State raster;  // texture pointer and clip rectangle included
    raster::Target target; // depth pointer set only when depth testing is on
    // The widened copy the texture's surface keeps (null: none), up to date when it carries
    // textureStamp.
    raster::WidenedCopy* widened = nullptr;
    uint64_t textureStamp = 0;
};

// Work buffers kept between draws so that steady-state drawing allocates nothing.
struct Scratch {
    std::vector<ClipVertex> clip;       // transformed vertices
    std::vector<uint8_t> outside;       // per vertex: bit set for each clip plane it is outside
    std::vector<raster::Vertex> screen; // per vertex: screen form (valid where outside == 0)
    std::vector<ClipVertex> polygon[2]; // clipping ping-pong buffers
};

} // namespace d3d
