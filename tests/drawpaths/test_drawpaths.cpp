// The ways the device may draw a picture give the same pixels: one thread or several (bands of
// a scene's queued draws), and the AVX2 or the SSE2 build of the span loops. Each program is run
// through a dozen pictures that move its view, and every picture is compared whole.
#include "programrun.h"
#include "programtable.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Walk {
    const char* program;
    const char* script; // about a dozen pictures, the view moving
};

// The walks that move a program's view; a program not listed here runs a dozen pictures of its
// own motion.
const Walk kWalks[] = {
    {"flattri", "at 3 tap ESCAPE\n"},
    {"litscene", "at 13 tap ESCAPE\n"},
    {"cubewalk", "at 2 hold RIGHT\nat 6 release RIGHT\nat 6 hold UP\nat 13 tap ESCAPE\n"},
    {"tigerroom", "at 1 hold UP\nat 6 release UP\nat 6 hold LEFT\nat 13 tap ESCAPE\n"},
    {"spintri", "at 1 resize 640 480\nat 13 tap ESCAPE\n"},
    {"walkwin", "at 1 resize 640 480\nat 2 hold UP\nat 8 hold LEFT\nat 13 tap ESCAPE\n"},
    {"tigerview", "at 1 resize 640 480\nat 13 tap ESCAPE\n"},
};

std::vector<Walk> everyprogramswalk() {
    std::vector<Walk> walks;
    for (const programtable::Program& program : programtable::programs()) {
        Walk walk{program.name, "at 13 tap ESCAPE\n"};
        for (const Walk& known : kWalks)
            if (known.program == std::string(program.name)) walk = known;
        walks.push_back(walk);
    }
    return walks;
}

void PrintTo(const Walk& walk, std::ostream* out) {
    *out << walk.program;
}

std::vector<Picture> picturesof(const Walk& walk,
                                const std::map<std::string, std::string>& environment) {
    RunOptions options;
    options.script = walk.script;
    options.environment = environment;
    const ProgramRun run = runprogram(walk.program, options);
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<Picture> pictures;
    for (size_t n = 1; n <= run.pictures.size(); ++n)
        pictures.push_back(picturenumber(run, int(n)));
    return pictures;
}

// Every picture of b is picture for picture that of a.
void expectsame(const std::vector<Picture>& a, const std::vector<Picture>& b) {
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t n = 0; n < a.size(); ++n) {
        ASSERT_GT(a[n].width, 0) << "picture " << n + 1;
        EXPECT_EQ(countdifferent(a[n], b[n]), 0) << "picture " << n + 1;
    }
}

class DrawPaths : public ::testing::TestWithParam<Walk> {};

TEST_P(DrawPaths, OneThreadAndSevenGiveTheSamePictures) {
    const std::vector<Picture> one = picturesof(GetParam(), {{"DEMO3D_THREADS", "1"}});
    EXPECT_GE(one.size(), GetParam().program == std::string("flattri") ? 1u : 12u);
    expectsame(one, picturesof(GetParam(), {{"DEMO3D_THREADS", "7"}}));
}

TEST_P(DrawPaths, BothSpanLoopBuildsGiveTheSamePictures) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this CPU runs the SSE2 build only";
    expectsame(picturesof(GetParam(), {{"DEMO3D_THREADS", "1"}}),
               picturesof(GetParam(), {{"DEMO3D_THREADS", "1"}, {"DEMO3D_SIMD", "sse2"}}));
}

INSTANTIATE_TEST_SUITE_P(Programs, DrawPaths, ::testing::ValuesIn(everyprogramswalk()),
                         [](const auto& info) { return std::string(info.param.program); });

} // namespace
