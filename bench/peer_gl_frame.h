// One picture of a program as the calls its device received (clears, then draws with their
// vertices, matrices, textures and states), recorded through the device observer, and the
// same picture drawn again with Mesa's OpenGL through OSMesa: the peer the benchmark compares
// the device with.
#pragma once

#include "platform/direct3d/pipeline.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// A texture's texels as 0xAARRGGBB, or raw 565 words when the texture holds those.
struct PeerTexture {
    const void* source = nullptr; // the device's texel memory it was read from (identity only)
    int width = 0, height = 0;
    bool rgb565 = false;
    std::vector<uint32_t> argb;
    std::vector<uint16_t> words;
};

struct PeerDraw {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    std::vector<float> positions; // x, y, z per vertex, in model space
    std::vector<float> colors;    // r, g, b, a per vertex (lit as the device lights them)
    std::vector<float> texcoords; // u, v per vertex
    std::vector<uint16_t> indices;
    float matrix[16]; // model space to OpenGL clip space, column-major as glLoadMatrixf takes
    d3d::ViewportMapping viewport;
    d3d::Cull cull = d3d::Cull::None;
    raster::State raster; // raster.texture is not used: see texture
    int texture = -1;     // index into PeerFrame::textures
    bool depthBuffer = false;
};

struct PeerClear {
    D3DRECT rect{};
    bool color = false, depth = false;
    uint32_t argb = 0;
    float z = 1;
};

struct PeerFrame {
    int width = 0, height = 0; // the target's
    int depthBits = 16;
    std::vector<PeerClear> clears; // drawn before the draws
    // The target as it was at the first draw when that is more than a clear's colour (what
    // DirectDraw put there, such as a background bitmap), 0x00RRGGBB top row first: drawn
    // after the clears, in place of their colour. Empty otherwise.
    std::vector<uint32_t> background;
    std::vector<PeerDraw> draws;
    std::vector<PeerTexture> textures;
    std::string unsupported; // why a call could not be recorded ("" when all could)
};

// Starts recording the calls of the device observer into frame; stoprecording ends it.
void startrecording(PeerFrame& frame);
void stoprecording();

// An OSMesa context with a BGRA target of the frame's size, the frame's textures uploaded.
struct PeerContext;
// Null (with error set) when OSMesa cannot make the context.
PeerContext* makepeercontext(const PeerFrame& frame, std::string& error);
void freepeercontext(PeerContext*);

// Draws the frame and waits for it to be finished (glFinish, which also leaves the picture in
// the context's buffer).
void drawpeerframe(PeerContext*, const PeerFrame& frame);

// The fragments the frame's draws cover (clipped, culled and scissored as drawn, each overdrawn
// pixel counted again, the depth test left out), counted by an occlusion query over a drawing of
// the draws alone; it leaves the context's picture changed. -1 when the context cannot count.
int64_t peerfragments(PeerContext*, const PeerFrame& frame);

// The context's picture, 0x00RRGGBB, top row first.
std::vector<uint32_t> peerpicture(const PeerContext*, const PeerFrame& frame);

// The renderer's name as OpenGL reports it.
std::string peerrenderer(const PeerContext*);

} // namespace bench
