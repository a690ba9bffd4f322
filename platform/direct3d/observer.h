// A window on the calls a device turns into pixels, for tools that draw the same frame with
// another renderer and compare: each draw and each viewport clear is shown to the observer,
// once set, before it is carried out. Not used by the programs.
#pragma once

#include "platform/direct3d/pipeline.h"

#include <functional>

namespace d3d {

struct DrawContext;

// One draw call as drawvertices receives it; the pointers are valid during the call only.
struct DrawCall {
    const PipelineState* state = nullptr;
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    DWORD vertexFormat = 0;
    const void* vertices = nullptr;
    DWORD vertexCount = 0;
    const WORD* indices = nullptr; // null: none
    DWORD indexCount = 0;
    // The device's context: flushscene(*context) writes what it keeps queued so far.
    DrawContext* context = nullptr;
};

// One rectangle of a viewport clear, already limited to the viewport.
struct ClearCall {
    D3DRECT rect{};
    DWORD flags = 0; // D3DCLEAR_TARGET, D3DCLEAR_ZBUFFER
    D3DCOLOR color = 0;
    float z = 1;
};

struct DeviceObserver {
    std::function<void(const DrawCall&)> draw;
    std::function<void(const ClearCall&)> clear;
};

// Replaces the observer (an empty one stops observing). Set it while no device draws.
void setdeviceobserver(DeviceObserver observer);
const DeviceObserver& deviceobserver();

} // namespace d3d
