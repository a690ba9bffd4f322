// tigerview end to end: the tiger's turn per drawn frame, the rebuild on resize and restore,
// the pause in the background, Escape and the close box.
#include "common/scene/loadmesh.h"
#include "windowedrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Form1's 4680 x 3195 twips less the border and caption: the first client area.
constexpr int kWidth = 304, kHeight = 186;

// The clock steps 16 ms a picture; the turn does not depend on it.
ProgramRun runtigerview(const std::string& script) {
    return runscript("tigerview", script, 16);
}

// Pixels that are not the black background.
long tigerpixels(const Picture& p) {
    long count = 0;
    for (uint32_t pixel : p.rgb)
        count += pixel != 0;
    return count;
}

// How far the tiger's outline in a matches b's mirrored about the middle column: shared
// pixels over pixels in either.
double mirroroverlap(const Picture& a, const Picture& b) {
    long both = 0, either = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 1; x < a.width; ++x) {
            const bool inA = a.at(x, y) != 0, inB = b.at(a.width - x, y) != 0;
            both += inA && inB;
            either += inA || inB;
        }
    return either ? double(both) / double(either) : 0;
}

std::string escapeat(int picture) {
    return "at " + std::to_string(picture) + " tap ESCAPE\n";
}

TEST(TigerView, TurnsAFixedStepEachDrawnFrame) {
    // 0.02 radian a frame: picture 158 has turned 3.16, half a turn beyond picture 1, so its
    // outline is picture 1's mirrored, nearly.
    const std::string script = escapeat(160);
    ProgramRun first = runtigerview(script), second = runtigerview(script);
    ASSERT_EQ(first.status, 0) << first.errors;
    ASSERT_EQ(first.pictures.size(), 159u);
    ASSERT_EQ(second.pictures.size(), 159u);
    for (size_t k : {0u, 1u, 40u, 157u}) {
        Picture a = picturenumber(first, k + 1), b = picturenumber(second, k + 1),
                next = picturenumber(first, k + 2);
        ASSERT_EQ(a.width, kWidth);
        ASSERT_EQ(a.height, kHeight);
        EXPECT_GT(tigerpixels(a), 1000) << "picture " << k + 1;
        EXPECT_EQ(countdifferent(a, b), 0) << "picture " << k + 1;
        EXPECT_GT(countdifferent(a, next), 20) << "picture " << k + 1;
    }
    Picture start = picturenumber(first, 1), halfTurn = picturenumber(first, 158),
            quarterTurn = picturenumber(first, 79);
    EXPECT_GT(mirroroverlap(start, halfTurn), 0.93);
    EXPECT_LT(mirroroverlap(start, quarterTurn), 0.6);
    // Seen head on after a quarter turn the tiger covers much less than from the side.
    EXPECT_LT(tigerpixels(quarterTurn), tigerpixels(start) * 3 / 4);
}

// The tiger's outline after a turn: every vertex of the mesh turned about y, seen from
// (0, 0, -3) with 60 degrees vertical field of view, x scaled by height / width.
struct Box {
    double left, top, right, bottom;
};
Box projectedtiger(double angle) {
    std::vector<D3DVERTEX> vertices;
    std::vector<uint16_t> indices;
    int32_t vertexCount = 0, indexCount = 0;
    loadmesh(std::string(DEMO3D_BIN_DIR) + "/tiger.x", vertices, vertexCount, indices, indexCount);
    EXPECT_GT(vertexCount, 100);
    const double c = std::cos(angle), s = std::sin(angle), focal = 1 / std::tan(M_PI / 6);
    const double aspect = double(kHeight) / kWidth;
    Box box{kWidth, kHeight, 0, 0};
    for (int i = 0; i < vertexCount; ++i) {
        const D3DVERTEX& v = vertices[size_t(i)];
        const double x = v.x * c - v.z * s, depth = v.x * s + v.z * c + 3;
        const double sx = kWidth / 2.0 * (1 + aspect * focal * x / depth),
                     sy = kHeight / 2.0 * (1 - focal * v.y / depth);
        box = {std::min(box.left, sx), std::min(box.top, sy), std::max(box.right, sx),
               std::max(box.bottom, sy)};
    }
    return box;
}

Box drawnbox(const Picture& p) {
    Box box{double(p.width), double(p.height), 0, 0};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) != 0)
                box = {std::min<double>(box.left, x), std::min<double>(box.top, y),
                       std::max<double>(box.right, x), std::max<double>(box.bottom, y)};
    return box;
}

TEST(TigerView, OutlineFollowsTheTurnedMesh) {
    ProgramRun run = runtigerview(escapeat(160));
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.pictures.size(), 159u);
    for (int n : {1, 20, 40, 79, 120, 158}) {
        const Box expected = projectedtiger(0.02 * n), drawn = drawnbox(picturenumber(run, n));
        // Thin tips (ears, tail, paws) cover no pixel centre right at their end, so the drawn
        // box may fall a little inside the vertices' box, never outside.
        const double outside = 1, inside = 3;
        EXPECT_GE(drawn.left, expected.left - outside) << "picture " << n;
        EXPECT_LE(drawn.left, expected.left + inside) << "picture " << n;
        EXPECT_LE(drawn.right, expected.right + outside) << "picture " << n;
        EXPECT_GE(drawn.right, expected.right - inside) << "picture " << n;
        EXPECT_GE(drawn.top, expected.top - outside) << "picture " << n;
        EXPECT_LE(drawn.top, expected.top + inside) << "picture " << n;
        EXPECT_LE(drawn.bottom, expected.bottom + outside) << "picture " << n;
        EXPECT_GE(drawn.bottom, expected.bottom - inside) << "picture " << n;
    }
}

TEST(TigerView, ResizeRebuildsForTheNewSizeAndRestartsTheTurn) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{400, 300}, Case{200, 150}}) {
        const std::string size = std::to_string(c.width) + " " + std::to_string(c.height);
        ProgramRun resized = runtigerview("at 10 resize " + size + "\n" + escapeat(13));
        ProgramRun fresh = runtigerview("at 1 resize " + size + "\n" + escapeat(4));
        ASSERT_EQ(resized.status, 0) << resized.errors;
        ASSERT_EQ(resized.pictures.size(), 12u);
        ASSERT_EQ(fresh.pictures.size(), 3u);
        Picture before = picturenumber(resized, 9);
        EXPECT_EQ(before.width, kWidth);
        for (size_t k = 0; k < 3; ++k) {
            Picture after = picturenumber(resized, k + 10), started = picturenumber(fresh, k + 1);
            EXPECT_EQ(after.width, c.width);
            EXPECT_EQ(after.height, c.height);
            EXPECT_GT(tigerpixels(after), 500);
            EXPECT_EQ(countdifferent(after, started), 0) << size << " picture " << k + 1;
        }
    }
}

TEST(TigerView, MinimizedDrawsNothingAndRestoringStartsOver) {
    ProgramRun run = runtigerview("at 5 minimize\nat 6 restore\n" + escapeat(8));
    ProgramRun plain = runtigerview(escapeat(3));
    ASSERT_EQ(run.status, 0) << run.errors;
    // Pictures 1-4, then nothing while minimized, then 5-7 turning from the start again.
    ASSERT_EQ(run.pictures.size(), 7u);
    ASSERT_EQ(plain.pictures.size(), 2u);
    EXPECT_EQ(countdifferent(picturenumber(run, 5), picturenumber(plain, 1)), 0);
    EXPECT_EQ(countdifferent(picturenumber(run, 6), picturenumber(plain, 2)), 0);
}

TEST(TigerView, InTheBackgroundItNeitherDrawsNorTurnsNorSeesEscape) {
    // Escape pressed while paused is seen when the focus comes back, before any more drawing.
    ProgramRun escaped = runtigerview("at 5 blur\nat 6 hold ESCAPE\nat 7 focus\n");
    EXPECT_EQ(escaped.status, 0) << escaped.errors;
    EXPECT_EQ(escaped.pictures.size(), 4u);

    // Paused and resumed: the pictures go on where they stopped.
    ProgramRun paused = runtigerview("at 5 blur\nat 6 focus\n" + escapeat(9));
    ProgramRun steady = runtigerview(escapeat(9));
    ASSERT_EQ(paused.pictures.size(), 8u);
    ASSERT_EQ(steady.pictures.size(), 8u);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(countdifferent(picturenumber(paused, k + 1), picturenumber(steady, k + 1)), 0)
            << "picture " << k + 1;
}

TEST(TigerView, EscapeAndTheCloseBoxEndTheProgramCleanly) {
    for (const char* script :
         {"at 1 hold ESCAPE\n", "at 4 close\n", "at 3 minimize\nat 4 close\n"}) {
        ProgramRun run = runtigerview(script);
        EXPECT_EQ(run.status, 0) << script << run.errors;
        EXPECT_TRUE(run.errors.empty()) << script << run.errors;
    }
    EXPECT_TRUE(runtigerview("at 1 hold ESCAPE\n").pictures.empty());
    EXPECT_EQ(runtigerview("at 4 close\n").pictures.size(), 3u);
}

} // namespace
