// Vertex input: the three vertex formats read into the pipeline's forms.
#pragma once

#include "platform/direct3d/pipeline.h"

#include <cstddef>

namespace d3d {

// True for the formats drawn here: D3DFVF_VERTEX, D3DFVF_LVERTEX, D3DFVF_TLVERTEX.
bool isknownformat(DWORD vertexFormat);

// Untransformed vertices (D3DFVF_VERTEX, lit by state.lighting; D3DFVF_LVERTEX, their own
// colours) into scratch.clip by transform, with scratch.outside and, for the vertices inside
// the clip volume, their screen form in scratch.screen.
void fetchuntransformed(DWORD vertexFormat, const void* vertices, size_t count,
                        const PipelineState& state, const D3DMATRIX& transform, Scratch& scratch);

// Screen-space vertices (D3DFVF_TLVERTEX) as they are into scratch.screen: sz is the depth (or,
// when depth.useW, 1/rhw scaled by 1/far).
void fetchtransformed(const D3DTLVERTEX* vertices, size_t count, const DepthMapping& depth,
                      Scratch& scratch);

} // namespace d3d
