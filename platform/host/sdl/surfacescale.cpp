#include "platform/host/sdl/surfacescale.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace host::surfacescale {

Rect fitrect(int outputWidth, int outputHeight, int width, int height) {
    Rect r{0, 0, outputWidth, outputHeight};
    if (static_cast<long long>(outputWidth) * height > static_cast<long long>(outputHeight) * width)
        r.w = static_cast<int>(static_cast<long long>(outputHeight) * width / height);
    else
        r.h = static_cast<int>(static_cast<long long>(outputWidth) * height / width);
    r.x = (outputWidth - r.w) / 2;
    r.y = (outputHeight - r.h) / 2;
    return r;
}

std::array<Rect, 4> borderrects(const Rect& target, int outputWidth, int outputHeight) {
    const int right = target.x + target.w, bottom = target.y + target.h;
    return {Rect{0, 0, outputWidth, target.y}, Rect{0, bottom, outputWidth, outputHeight - bottom},
            Rect{0, target.y, target.x, target.h},
            Rect{right, target.y, outputWidth - right, target.h}};
}

bool fits(const ScaleMap& map, int pictureWidth, int pictureHeight, int outputWidth,
          int outputHeight, bool scaled) {
    return map.pictureWidth == pictureWidth && map.pictureHeight == pictureHeight &&
           map.outputWidth == outputWidth && map.outputHeight == outputHeight &&
           map.scaled == scaled;
}

namespace {

// Each picture pixel of the learning picture holds its own column and row, 12 bits each.
constexpr int indexBits = 12;
constexpr int largestLearnt = 1 << indexBits;
constexpr uint32_t indexMask = largestLearnt - 1;

// Pixel centres mapped to the nearest source pixel: the rule used where SDL cannot be asked.
void centresmap(std::vector<int>& map, int count, int sourceCount) {
    map.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        map[size_t(i)] =
            std::min(int((2LL * i + 1) * sourceCount / (2LL * count)), sourceCount - 1);
}

// The map SDL's software renderer uses, learnt by letting it stretch a picture whose every
// pixel names itself, into an output of the same size and the same target rectangle: its
// stretching rule has changed between SDL versions, and the screen must show what it shows.
// False when SDL cannot draw it or the result is not one column and one row map.
bool learnmap(ScaleMap& map) {
    const int pw = map.pictureWidth, ph = map.pictureHeight;
    if (pw > largestLearnt || ph > largestLearnt) return false;
    SDL_Surface* output = SDL_CreateRGBSurfaceWithFormat(0, map.outputWidth, map.outputHeight, 32,
                                                         SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = output ? SDL_CreateSoftwareRenderer(output) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                        SDL_TEXTUREACCESS_STREAMING, pw, ph)
                                    : nullptr;
    bool learnt = false;
    if (texture) {
        std::vector<uint32_t> names(size_t(pw) * size_t(ph));
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                names[size_t(y) * size_t(pw) + size_t(x)] = uint32_t(y) << indexBits | uint32_t(x);
        const SDL_Rect target{map.target.x, map.target.y, map.target.w, map.target.h};
        learnt = SDL_UpdateTexture(texture, nullptr, names.data(), pw * 4) == 0 &&
                 SDL_RenderCopy(renderer, texture, nullptr, &target) == 0 &&
                 SDL_RenderFlush(renderer) == 0;
    }
    if (learnt) {
        const auto* pixels = static_cast<const uint8_t*>(output->pixels);
        auto at = [&](int x, int y) {
            uint32_t value;
            std::memcpy(&value, pixels + size_t(y) * size_t(output->pitch) + size_t(x) * 4, 4);
            return value & 0xFFFFFF;
        };
        const Rect& t = map.target;
        map.columns.resize(size_t(t.w));
        map.rows.resize(size_t(t.h));
        for (int i = 0; i < t.w; ++i)
            map.columns[size_t(i)] = int(at(t.x + i, t.y) & indexMask);
        for (int j = 0; j < t.h; ++j)
            map.rows[size_t(j)] = int(at(t.x, t.y + j) >> indexBits & indexMask);
        for (int j = 0; j < t.h && learnt; ++j)
            for (int i = 0; i < t.w && learnt; ++i)
                learnt = map.columns[size_t(i)] < pw && map.rows[size_t(j)] < ph &&
                         at(t.x + i, t.y + j) == (uint32_t(map.rows[size_t(j)]) << indexBits |
                                                  uint32_t(map.columns[size_t(i)]));
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (output) SDL_FreeSurface(output);
    return learnt;
}

// Copies count pixels (row null: black ones) to out.
void putrow(uint32_t* out, const uint32_t* row, int count) {
    if (row)
        std::memcpy(out, row, size_t(count) * 4);
    else
        std::memset(out, 0, size_t(count) * 4);
}

} // namespace

ScaleMap makemap(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight,
                 bool scaled) {
    ScaleMap map{pictureWidth, pictureHeight, outputWidth, outputHeight, scaled, {}, {}, {}, {}};
    if (pictureWidth <= 0 || pictureHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return map;
    if (!scaled) {
        map.target = {0, 0, std::min(pictureWidth, outputWidth),
                      std::min(pictureHeight, outputHeight)};
        centresmap(map.columns, map.target.w, map.target.w);
        centresmap(map.rows, map.target.h, map.target.h);
        return map;
    }
    map.target = fitrect(outputWidth, outputHeight, pictureWidth, pictureHeight);
    if (map.target.w <= 0 || map.target.h <= 0) {
        map.target = {};
        return map;
    }
    if (!learnmap(map)) {
        centresmap(map.columns, map.target.w, pictureWidth);
        centresmap(map.rows, map.target.h, pictureHeight);
    }
    return map;
}

void paintborders(const ScaleMap& map, uint32_t* output, int outputPitch) {
    for (const Rect& border : borderrects(map.target, map.outputWidth, map.outputHeight))
        for (int row = border.y; row < border.y + border.h; ++row)
            putrow(output + size_t(row) * size_t(outputPitch) + size_t(border.x), nullptr,
                   border.w);
}

void drawpicture(ScaleMap& map, const uint32_t* picture, int pitch, uint32_t* output,
                 int outputPitch) {
    const Rect& t = map.target;
    // Each picture row is scaled once into a row that stays in the cache, then copied to every
    // output row that shows it; shown 1:1, the picture's rows are copied as they are.
    std::vector<uint32_t>& scaledRow = map.scaledRow;
    scaledRow.resize(map.scaled ? size_t(t.w) : 0);
    const int* columns = map.columns.data();
    for (int j = 0; j < t.h; ++j) {
        const uint32_t* source = picture + size_t(map.rows[size_t(j)]) * size_t(pitch);
        if (map.scaled && (j == 0 || map.rows[size_t(j)] != map.rows[size_t(j - 1)]))
            for (int i = 0; i < t.w; ++i)
                scaledRow[size_t(i)] = source[columns[i]];
        putrow(output + size_t(t.y + j) * size_t(outputPitch) + size_t(t.x),
               map.scaled ? scaledRow.data() : source, t.w);
    }
}

} // namespace host::surfacescale
