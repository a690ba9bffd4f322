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
#include "common/scene/loadmesh.h"
#include "common/setup/display.h"
#include "common/setup/dxobjects.h"
#include "common/setup/keyboard.h"
#include "platform/directinput/dinput.h"
#include "platform/forms/forms.h"
#include "platform/host/host.h"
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

using Clock = std::chrono::steady_clock;

constexpr int kWarmupPictures = 10; // left out of the median: first loads, caches, allocations
constexpr int kTimedPictures = 200;
constexpr uint32_t kStepMs = 16;

struct Size {
    int width, height;
};

// The display sizes measured. The mode selection keeps the second-to-last mode accepted, so
// each profile offers the size wanted and one larger.
const std::vector<Size>& sizes() {
    static const std::vector<Size> list = {{800, 600}, {1024, 768}};
    return list;
}

host::Profile profilefor(const Size& size) {
    host::Profile profile = host::builtinprofile();
    profile.modes = {{size.width, size.height, 32}, {size.width + 256, size.height + 256, 32}};
    return profile;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Runs a program's Main headless at the size until Escape, which is tapped after the timed
// pictures, and returns the median milliseconds between consecutive pictures. A windowed
// program gets its client area resized to the size before its first picture.
double medianframems(const char* name, const std::function<void()>& main, const Size& size,
                     bool windowed = false) {
    host::Settings settings;
    settings.headless = true;
    settings.steppedClock = true;
    settings.stepMs = kStepMs;
    host::ScriptEvent escape;
    escape.frame = kWarmupPictures + kTimedPictures + 1;
    escape.kind = host::EventKind::Tap;
    escape.key = DIK_ESCAPE;
    std::vector<host::ScriptEvent> script;
    if (windowed) {
        host::ScriptEvent resize;
        resize.kind = host::EventKind::Resize;
        resize.width = size.width;
        resize.height = size.height;
        script.push_back(resize);
    }
    script.push_back(escape);
    host::startwith(name, settings, profilefor(size), script);

    std::vector<double> frameMs;
    Clock::time_point previous = Clock::now();
    host::setpresentobserver([&](int picture) {
        const Clock::time_point now = Clock::now();
        if (picture > kWarmupPictures)
            frameMs.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
        previous = now;
    });
    const int status = forms::runstarted(main);
    host::setpresentobserver({});
    host::finish();
    if (status != 0 || int(frameMs.size()) != kTimedPictures)
        std::fprintf(stderr, "frames_bench: %s at %dx%d ended with status %d after %zu pictures\n",
                     name, size.width, size.height, status, frameMs.size());
    return median(frameMs);
}

// The floor: the cubewalk set-up of a flip chain with a z-buffer, and a loop that only clears
// target and z-buffer and flips, until Escape.
void clearandflip() {
    setup::DxObjects dx{setup::Deliverable::cubewalk};
    setup::Keyboard keyboard{setup::Deliverable::cubewalk};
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
            const std::string sizeText =
                std::to_string(size.width) + "x" + std::to_string(size.height);
            std::printf("%-12s %-10s %12.3f %10.1f %12.3f %10.1f\n", row.name.c_str(),
                        sizeText.c_str(), ms, megapixelspersecond(size, ms), floors[i],
                        megapixelspersecond(size, floors[i]));
        }
    meshimporttable();
    return 0;
}
