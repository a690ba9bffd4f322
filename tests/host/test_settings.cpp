/*
 * Checks how environment variables become host settings, without touching the process's real
 * environment. Each test hands a map of variables to read, which stores it in a shared map and
 * runs the settings reader with a lookup function that answers from that map. The tests then
 * compare the filled settings, or check that a refused value gives an error that begins with the
 * variable's name. The shared map holds one case at a time, so the cases must run one after
 * another.
 */
#include "platform/readers/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

std::map<std::string, std::string> environment;

// Null means unset, while a variable set to nothing gives "", so tests can tell the two apart. The
// pointer belongs to the map entry and lasts only until the next read replaces the map.
const char* fakelookup(const char* name) {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
}

bool read(const std::map<std::string, std::string>& variables, host::Settings& settings,
          std::string& error) {
    // Replaces the whole map, so no variable from an earlier case is still set in this one.
    environment = variables;
    return host::readsettingsfrom(fakelookup, settings, error);
}

TEST(Settings, UnsetMeansDefaults) {
    host::Settings s;
    std::string error;
    ASSERT_TRUE(read({}, s, error)) << error;
    EXPECT_FALSE(s.headless);
    EXPECT_FALSE(s.windowed);
    EXPECT_FALSE(s.steppedClock);
    EXPECT_EQ(s.captureDir, "");
    EXPECT_EQ(s.scriptPath, "");
    EXPECT_EQ(s.profilePath, "");
}

TEST(Settings, GoodValues) {
    std::string dir =
        (std::filesystem::temp_directory_path() / "demo3d_settings_capture/a/b").string();
    // Clears what an earlier run left behind; otherwise the folder check below could pass without
    // the reader having created anything.
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "demo3d_settings_capture");
    host::Settings s;
    std::string error;
    ASSERT_TRUE(read({{"DEMO3D_HEADLESS", "1"},
                      {"DEMO3D_WINDOWED", "0"},
                      {"DEMO3D_CAPTURE", dir},
                      {"DEMO3D_SCRIPT", "run.script"},
                      {"DEMO3D_PROFILE", "machine.profile"},
                      {"DEMO3D_CLOCK", "step:16"}},
                     s, error))
        << error;
    EXPECT_TRUE(s.headless);
    EXPECT_FALSE(s.windowed);
    EXPECT_EQ(s.captureDir, dir);
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << "the capture folder is created";
    EXPECT_EQ(s.scriptPath, "run.script");
    EXPECT_EQ(s.profilePath, "machine.profile");
    EXPECT_TRUE(s.steppedClock);
    EXPECT_EQ(s.stepMs, 16u);
}

TEST(Settings, BadValuesNameTheVariable) {
    struct Case {
        const char* variable;
        const char* value;
    };
    // Names are case-sensitive: "SSE2" is refused here, "sse2" accepted in SpanLoopBuild.
    // /proc/version is a file on Linux, so no folder can be made beneath it.
    const Case cases[] = {
        {"DEMO3D_HEADLESS", "yes"},
        {"DEMO3D_HEADLESS", "2"},
        {"DEMO3D_WINDOWED", "true"},
        {"DEMO3D_CLOCK", "step:0"},
        {"DEMO3D_CLOCK", "step:"},
        {"DEMO3D_CLOCK", "step:-5"},
        {"DEMO3D_CLOCK", "step:1.5"},
        {"DEMO3D_CLOCK", "16"},
        {"DEMO3D_CLOCK", "step:99999999999"},
        {"DEMO3D_CAPTURE", "/proc/version/sub"},
        {"DEMO3D_SIMD", "SSE2"},
        {"DEMO3D_SIMD", "avx512"},
    };
    for (const Case& c : cases) {
        host::Settings s;
        std::string error;
        EXPECT_FALSE(read({{c.variable, c.value}}, s, error)) << c.variable << "=" << c.value;
        // rfind with position 0 matches only at the very start, so 0 means the message begins with
        // the variable's name.
        EXPECT_EQ(error.rfind(std::string(c.variable) + ": ", 0), 0u) << error;
    }
}

TEST(Settings, PacingAndFrameRateSwitches) {
    struct Case {
        std::map<std::string, std::string> variables;
        bool vsync, showFps;
    };
    // An empty value counts as unset: vsync stays on and the frame rate hidden.
    const Case cases[] = {
        {{}, true, false},
        {{{"DEMO3D_VSYNC", ""}, {"DEMO3D_FPS", ""}}, true, false},
        {{{"DEMO3D_VSYNC", "0"}}, false, false},
        {{{"DEMO3D_VSYNC", "1"}, {"DEMO3D_FPS", "1"}}, true, true},
        {{{"DEMO3D_VSYNC", "0"}, {"DEMO3D_FPS", "0"}}, false, false},
    };
    for (const Case& c : cases) {
        host::Settings s;
        std::string error;
        ASSERT_TRUE(read(c.variables, s, error)) << error;
        EXPECT_EQ(s.vsync, c.vsync);
        EXPECT_EQ(s.showFps, c.showFps);
    }
    for (const char* variable : {"DEMO3D_VSYNC", "DEMO3D_FPS"}) {
        host::Settings s;
        std::string error;
        EXPECT_FALSE(read({{variable, "on"}}, s, error)) << variable;
        EXPECT_EQ(error.rfind(std::string(variable) + ": 'on'", 0), 0u) << error;
    }
}

TEST(Settings, ThreadCount) {
    struct Case {
        const char* value;
        int threads; // 0: refused
    };
    // Accepted counts run from 1 to 64, with no spaces or trailing characters.
    const Case cases[] = {{"1", 1},  {"8", 8},  {"64", 64}, {"0", 0},   {"65", 0},
                          {"-2", 0}, {"4x", 0}, {" 4", 0},  {"1.5", 0}, {"99999999999", 0}};
    for (const Case& c : cases) {
        host::Settings s;
        std::string error;
        const bool accepted = read({{"DEMO3D_THREADS", c.value}}, s, error);
        EXPECT_EQ(accepted, c.threads > 0) << c.value;
        if (c.threads > 0)
            EXPECT_EQ(s.threads, c.threads) << c.value;
        else
            EXPECT_EQ(error.rfind("DEMO3D_THREADS: '", 0), 0u) << error;
    }
    // 0 can't be mistaken for a requested count, because "0" itself is refused above.
    host::Settings unset;
    std::string error;
    ASSERT_TRUE(read({}, unset, error));
    EXPECT_EQ(unset.threads, 0) << "unset leaves the choice to the device";
}

TEST(Settings, SpanLoopBuild) {
    for (const char* value : {"", "sse2"}) {
        host::Settings s;
        std::string error;
        ASSERT_TRUE(read({{"DEMO3D_SIMD", value}}, s, error)) << error;
        // "" starts with the terminator, so false is expected; "sse2" starts with 's', so true.
        EXPECT_EQ(s.baselineSpans, value[0] != 0) << value;
    }
}

} // namespace
