// Frame times of the real programs, run headless with a stepped clock at each display size,
// beside the floor of a bare clear and flip of the same buffers. Each picture is timed from the
// one before it with the host's present observer. Prints one table row per program and size.
//
// Add a row: append to rows() a name and a routine that returns the median milliseconds of one
// unit of its work at a size (programrow does that for any full-screen program's Main,
// windowrow for a windowed program's, its window resized to the size first).
//
// A second table times the mesh import (loadmesh through the mesh library) on the programs'
// tiger.x and on the largest files of the X corpus.
#include "bench/framerun.h"
#include "common/scene/loadmesh.h"
#include "common/setup/display.h"
#include "common/setup/dxobjects.h"
#include "common/setup/keyboard.h"
#include "platform/directinput/dinput.h"
#include "platform/forms/forms.h"
#include "platform/win32/errors.h"
#include "programs/cubewalk/cubewalk.h"
#include "programs/litscene/litscene.h"
#include "programs/tigerroom/tigerroom.h"
#include "programs/tigerview/tigerview.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::median;
using bench::Size;
using bench::sizes;
using Clock = std::chrono::steady_clock;

double medianframems(const char* name, const std::function<void()>& main, const Size& size,
                     bool windowed = false) {
    bench::FrameRun run;
    run.name = name;
    run.main = main;
    run.size = size;
    run.windowed = windowed;
    return bench::medianframems(run);
}

// The floor: the cubewalk set-up of a flip chain with a z-buffer, and a loop that only clears
// target and z-buffer and flips, until Escape.
void clearandflip() {
    setup::DxObjects dx{cubewalk::setupvariant};
    setup::Keyboard keyboard{cubewalk::setupvariant};
    forms::Form window;
    window.BorderStyle = 0;
    window.ScaleMode = 3;
    forms::show(window);
    setup::selectdisplay(dx, true, true);
    setup::enterfullscreen(dx, window, false);
    setup::initkeyboard(keyboard, window);
    setup::createflipchain(dx, false, true);
    setup::createdevice(dx, true);
    D3DRECT clearRect{0, 0, dx.mode.width, dx.mode.height};
    while (true) {
        check(setup::readkeyboard(keyboard));
        if (setup::keydown(keyboard, DIK_ESCAPE)) break;
        check(setup::need(dx.viewport)
                  .Clear2(1, &clearRect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
        check(setup::need(dx.primary).Flip(nullptr, DDFLIP_WAIT));
    }
    check(setup::releasedisplay(dx, keyboard));
}

struct Row {
    std::string name;
    std::function<double(const Size&)> medianms; // median milliseconds of one unit of work
};

Row programrow(const char* name, void (*main)()) {
    return {name, [name, main](const Size& size) { return medianframems(name, main, size); }};
}

Row windowrow(const char* name, void (*main)()) {
    return {name, [name, main](const Size& size) { return medianframems(name, main, size, true); }};
}

std::vector<Row> rows() {
    return {programrow("litscene", litscene::Main), programrow("cubewalk", cubewalk::Main),
            programrow("tigerroom", tigerroom::Main), windowrow("tigerview", tigerview::Main)};
}

constexpr int kMeshImports = 20;

// Median milliseconds of loadmesh on the file, with the counts it gave.
double medianimportms(const std::string& path, int32_t& vertexCount, int32_t& indexCount) {
    std::vector<D3DVERTEX> vertices;
    std::vector<uint16_t> indices;
    std::vector<double> importMs;
    for (int i = 0; i < kMeshImports; ++i) {
        const Clock::time_point start = Clock::now();
        loadmesh(path, vertices, vertexCount, indices, indexCount);
        importMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(importMs);
}

void meshimporttable() {
    const std::string corpus = std::string(DEMO3D_CORPUS_DIR) + "/xfiles/assimp/";
    const std::vector<std::string> files = {forms::apppath() + "/tiger.x", corpus + "Testwuson.X",
                                            corpus + "BCN_Epileptic.X"};
    std::printf("\n%-20s %10s %10s %12s\n", "mesh import", "vertices", "indices", "ms/import");
    for (const std::string& path : files) {
        int32_t vertexCount = 0, indexCount = 0;
        const double ms = medianimportms(path, vertexCount, indexCount);
        const std::string name = path.substr(path.find_last_of('/') + 1);
        std::printf("%-20s %10d %10d %12.3f\n", name.c_str(), vertexCount, indexCount, ms);
    }
}

double megapixelspersecond(const Size& size, double ms) {
    return ms > 0 ? double(size.width) * size.height / (ms * 1000) : 0;
}

} // namespace

int main() {
    std::printf("%-12s %-10s %12s %10s %12s %10s\n", "program", "size", "ms/frame", "Mpx/s",
                "floor ms", "floor Mpx/s");
    std::vector<double> floors;
    for (const Size& size : sizes())
        floors.push_back(medianframems("clear+flip", clearandflip, size));
    for (const Row& row : rows())
        for (size_t i = 0; i < sizes().size(); ++i) {
            const Size& size = sizes()[i];
            const double ms = row.medianms(size);
            const std::string sizeText = bench::sizetext(size);
            std::printf("%-12s %-10s %12.3f %10.1f %12.3f %10.1f\n", row.name.c_str(),
                        sizeText.c_str(), ms, megapixelspersecond(size, ms), floors[i],
                        megapixelspersecond(size, floors[i]));
        }
    meshimporttable();
    return 0;
}
