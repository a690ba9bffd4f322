#include "hosttesting.h"
#include "platform/forms/forms.h"
#include "platform/win32/errors.h"
#include "platform/win32/hresults.h"

#include <filesystem>

namespace {

TEST(Forms, TwipsToPixels) {
    // A pixel is 15 twips and the result is rounded to the nearest: 7 / 15 = 0.47 gives 0, 8 / 15
    // = 0.53 gives 1.
    const std::pair<int, int> cases[] = {{4680, 312}, {3195, 213}, {6405, 427}, {3450, 230},
                                         {4080, 272}, {3480, 232}, {5265, 351}, {3690, 246},
                                         {0, 0},      {7, 0},      {8, 1},      {15, 1}};
    for (auto [twips, pixels] : cases)
        EXPECT_EQ(forms::twipstopixels(twips), pixels) << twips;
}

// This is the reverse of the host's 0x00RRGGBB pixels: RGB(1, 2, 3) is 1 + 2 * 256 + 3 * 65536 =
// 0x030201.
TEST(Forms, RGBPutsRedInTheLowByte) {
    EXPECT_EQ(forms::RGB(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(forms::RGB(1, 2, 3), 0x030201u);
    EXPECT_EQ(forms::RGB(0, 0, 255), 0xFF0000u);
}

// A sizable window as the windowed programs have: 6405 x 3450 twips, pixel scale.
struct WindowedForm : ::testing::Test {
    void SetUp() override {
        form.Caption = "triangle";
        form.BorderStyle = 2;
        form.StartUpPosition = 0;
        form.Left = 4080;
        form.Top = 3480;
        form.Width = 6405;
        form.Height = 3450;
        form.ScaleMode = 3;
        form.Resize = [this] {
            ++resizes;
            seen.push_back({form.ScaleWidth, form.ScaleHeight, form.WindowState});
        };
    }
    struct Seen {
        float width, height;
        int state;
        bool operator==(const Seen&) const = default;
    };
    // Presents one picture and lets the messages run, as a windowed frame loop does.
    void frame() {
        uint32_t pixel = 0;
        host::present(form.hWnd, {&pixel, 1, 1, 1});
        host::endframe(form.hWnd, {&pixel, 1, 1, 1});
        forms::doevents();
    }
    forms::Form form;
    int resizes = 0;
    std::vector<Seen> seen;
};

TEST_F(WindowedForm, ShowFiresResizeOnceWithTheClientSize) {
    startheadless("");
    forms::show(form);
    EXPECT_EQ(resizes, 1);
    EXPECT_TRUE(form.Visible);
    EXPECT_NE(form.hWnd, nullptr);
    // 6405 x 3450 twips are 427 x 230 pixels, and the frame takes 8 and 27 of them, leaving 419 x
    // 203.
    EXPECT_EQ(seen[0], (Seen{419, 203, 0}));
    forms::doevents();
    forms::show(form);
    EXPECT_EQ(resizes, 1) << "only the first show fires Resize";
    forms::setscalemode(form, 1);
    EXPECT_EQ(form.ScaleWidth, 419 * 15) << "twips scale";
}

TEST_F(WindowedForm, ScriptResizeMinimizeRestore) {
    startheadless("at 2 resize 640 480\nat 3 minimize\nat 4 restore\nat 5 resize 0 200\n");
    forms::show(form);
    for (int i = 0; i < 5; ++i)
        frame();
    // The first entry comes from show, the others from the four script lines. Restoring brings
    // back 640 x 480, and a width of 0 counts as minimized (state 1) although the height stays
    // 200.
    EXPECT_EQ(seen, (std::vector<Seen>{
                        {419, 203, 0}, {640, 480, 0}, {0, 0, 1}, {640, 480, 0}, {0, 200, 1}}));
}

// The second frame releases the key, which must not call KeyDown again.
TEST_F(WindowedForm, KeyDownGetsTheVirtualKey) {
    startheadless("at 2 tap A\n");
    std::vector<std::pair<int, int>> keys;
    form.KeyDown = [&](int code, int shift) { keys.push_back({code, shift}); };
    forms::show(form);
    frame();
    frame();
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{'A', 0}}));
}

// Either shift key gives bit 1, either control key bit 2, either alt key bit 4; other keys held
// give none.
TEST_F(WindowedForm, KeyDownGetsTheModifiersHeld) {
    struct Case {
        std::vector<std::string> held;
        int shift;
    };
    const Case cases[] = {
        {{"LSHIFT"}, 1},
        {{"RSHIFT"}, 1},
        {{"LCONTROL"}, 2},
        {{"RCONTROL"}, 2},
        {{"LMENU"}, 4},
        {{"RMENU"}, 4},
        {{"RSHIFT", "LCONTROL"}, 3},
        {{"LSHIFT", "RMENU"}, 5},
        {{"LWIN"}, 0},
        {{"CAPITAL", "APPS"}, 0},
    };
    for (const Case& c : cases) {
        std::string script;
        for (const std::string& key : c.held)
            script += "at 1 hold " + key + "\n";
        startheadless(script + "at 2 tap A\n");
        std::vector<int> states; // of the A pressed, not of the modifiers' own KeyDown
        form = {};
        SetUp();
        form.KeyDown = [&](int code, int state) {
            if (code == 'A') states.push_back(state);
        };
        forms::show(form);
        frame();
        frame();
        EXPECT_EQ(states, std::vector<int>{c.shift}) << script;
    }
}

// The close comes after the second present, so two pictures are counted and the endless loop ends
// there.
TEST_F(WindowedForm, CloseRunsTheHookOnceAndEndsWithZero) {
    startheadless("at 3 close\n");
    int closes = 0;
    form.Close = [&] { ++closes; };
    int status = forms::runstarted([&] {
        forms::show(form);
        for (;;)
            frame();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(host::picturecount(), 2);
}

// The windowed life cycle: every Resize rebuilds and enters the frame loop again. Each new
// Resize must replace the running handler rather than nest inside it.
TEST_F(WindowedForm, RepeatedResizesDoNotNest) {
    startheadless("at 2 resize 300 200\nat 3 resize 320 240\nat 4 resize 640 480\nat 6 close\n");
    int depth = 0, deepest = 0;
    form.Resize = [&] {
        // The handler never returns normally, so the count can only fall when its stack is
        // unwound; the destructor does that. A Resize run inside another would raise deepest above
        // 1.
        struct Enter {
            int& depth;
            ~Enter() { --depth; }
        } enter{++depth};
        deepest = std::max(deepest, depth);
        ++resizes;
        seen.push_back({form.ScaleWidth, form.ScaleHeight, form.WindowState});
        for (;;)
            frame(); // the frame loop that initall enters
    };
    int status = forms::runstarted([&] { forms::show(form); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(resizes, 4);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(seen.back(), (Seen{640, 480, 0}));
}

// A picture that cannot be saved ends the run as every other end does: it unwinds through the
// program, whose own shutdown runs (here an object's destructor), to runstarted, which gives
// status 1 after one line naming the file; the process goes on.
TEST_F(WindowedForm, UnsavedCaptureUnwindsThroughTheProgramsShutdown) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "demo3d-no-such-capture-folder";
    std::filesystem::remove_all(folder);
    host::Settings settings;
    settings.captureDir = folder.string();
    startheadless("at 2 capture\n", settings);
    bool shutdownRan = false;
    ::testing::internal::CaptureStderr();
    const int status = forms::runstarted([&] {
        struct Shutdown {
            bool& ran;
            ~Shutdown() { ran = true; }
        } shutdown{shutdownRan};
        forms::show(form);
        for (;;)
            frame();
    });
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(shutdownRan);
    EXPECT_EQ(host::picturecount(), 2);
    EXPECT_EQ(output, "test: " + folder.string() +
                          "/000002.png: cannot be written: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(FormsProgram, RuntimeErrorIsReported) {
    startheadless("");
    ::testing::internal::CaptureStderr();
    // The text given to the exception, "Flip", does not appear in the report.
    int status = forms::runstarted([] { throw RuntimeError(DDERR_SURFACELOST, "Flip"); });
    std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(
        output,
        "test: run-time error 0x887601C2 (DDERR_SURFACELOST): The surface memory was lost.\n");
}

// Ending the program leaves only the function given to runstarted, not the process, so it can be
// called again. A plain return counts as status 0.
TEST(FormsProgram, EndProgramGivesItsStatus) {
    startheadless("");
    EXPECT_EQ(forms::runstarted([] { forms::endprogram(3); }), 3);
    EXPECT_EQ(forms::runstarted([] {}), 0);
}

} // namespace
