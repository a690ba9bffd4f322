#include "platform/raster/triangle.h"

#include "platform/raster/raster.h"
#include "platform/raster/spanroutine.h"

#include <algorithm>

namespace raster {

namespace {

// Scans the triangle's rows [first, last] (within its own) row by row; each row's span, exact
// under the fill rule, is shaded in runs that never cross a multiple of kSpanMax columns, by the
// draw's fused routine where it has one.
template <Format F>
void rastertriangle(const Pipeline& p, const TriangleSetup& s, int first, int last) {
    Fragments f;
    const SpanFn fused = spanfortriangle(p, s);
    RowWalker rows;
    startrows(s, first, rows);
    const int bottom = std::min(rows.bottom, last);
    for (int y = rows.top; y <= bottom; ++y) {
        int left, right;
        if (!nextrow(rows, p.clipLeft, p.clipRight, left, right)) continue;
        for (int x = left, next; x <= right; x = next) {
            next = (x & ~(kSpanMax - 1)) + kSpanMax;
            f.n = std::min(next, right + 1) - x;
            if (fused && fused(p, s, x, y, f.n)) continue;
            interpolatespan(p.spans, s, p, x, y, f);
            shadefragments<F>(p, s.sample, x, y, f);
        }
    }
}

} // namespace

void drawtriangle(const Target& target, const State& state, const Vertex& v0, const Vertex& v1,
                  const Vertex& v2) {
    Pipeline p;
    if (makepipeline(target, state, p)) drawtriangle(p, v0, v1, v2);
}

void drawtriangle(const Pipeline& p, const Vertex& v0, const Vertex& v1, const Vertex& v2) {
    TriangleSetup s;
    if (setuptriangle(p, v0, v1, v2, s)) drawtrianglerows(p, s, s.top, s.bottom + 1);
}

void drawtrianglerows(const Pipeline& p, const TriangleSetup& s, int top, int bottom) {
    const int first = std::max(top, s.top), last = std::min(bottom - 1, s.bottom);
    if (first > last) return;
    withdirectformat(p.color.format,
                     [&](auto tag) { rastertriangle<tag.value>(p, s, first, last); });
}

} // namespace raster
