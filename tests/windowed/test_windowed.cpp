// The windowed presentation seen through the headless window: where the client area lies on the
// screen for a window with and without its frame, through a resize; and the frame clock the
// windowed loops time their frames with.
#include "common/setup/frameclock.h"
#include "common/setup/windowed.h"
#include "platform/forms/forms.h"
#include "platform/host/host.h"

#include <gtest/gtest.h>

namespace {

using forms::twipsPerPixel;

struct Placement {
    const char* name;
    bool border;
    int outerX, outerY, outerWidth, outerHeight; // pixels
};

// Both windows have a 300 x 200 client at (100, 150): the frame is 4 pixels on each side and
// the caption 19 pixels above the client.
void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.name;
}
const Placement placements[] = {
    {"framed", true, 96, 127, 308, 227},
    {"borderless", false, 100, 150, 300, 200},
};

class ClientRects : public ::testing::TestWithParam<Placement> {
  protected:
    void SetUp() override {
        host::Settings settings;
        settings.headless = true;
        host::startwith("windowed", settings, host::builtinprofile(), {});
    }
    void TearDown() override { host::finish(); }

    // Shows the window placed as asked, its client measured in pixels.
    void showplaced(const Placement& p) {
        window.BorderStyle = p.border ? 2 : 0;
        window.StartUpPosition = 0;
        window.Left = p.outerX * twipsPerPixel;
        window.Top = p.outerY * twipsPerPixel;
        window.Width = p.outerWidth * twipsPerPixel;
        window.Height = p.outerHeight * twipsPerPixel;
        forms::show(window);
        forms::setscalemode(window, 3);
    }

    static void expectrect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
        EXPECT_EQ(r.left, left);
        EXPECT_EQ(r.top, top);
        EXPECT_EQ(r.right, right);
        EXPECT_EQ(r.bottom, bottom);
    }

    forms::Form window;
};

TEST_P(ClientRects, AreTheClientOnTheScreenAndAtTheOriginBeforeAndAfterAResize) {
    showplaced(GetParam());
    setup::ClientRects rects = setup::clientrects(window);
    expectrect(rects.destRect, 100, 150, 400, 350);
    expectrect(rects.srcRect, 0, 0, 300, 200);

    // A resize keeps the client's top-left corner where it was.
    std::vector<host::ScriptEvent> resize(1);
    resize[0].kind = host::EventKind::Resize;
    resize[0].width = 640;
    resize[0].height = 480;
    host::Settings settings;
    settings.headless = true;
    window = forms::Form{};
    host::startwith("windowed", settings, host::builtinprofile(), resize);
    showplaced(GetParam());
    forms::doevents();
    rects = setup::clientrects(window);
    expectrect(rects.destRect, 100, 150, 740, 630);
    expectrect(rects.srcRect, 0, 0, 640, 480);
}

INSTANTIATE_TEST_SUITE_P(Windows, ClientRects, ::testing::ValuesIn(placements),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClockCase {
    const char* name;
    DWORD readings[4];
    bool idleBefore[4]; // an idle turn came before this frame
    DWORD expected[4];
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}
const ClockCase clockCases[] = {
    // The first frame counts 0 even though the timer already reads 5000.
    {"start", {5000, 5016, 5040, 5041}, {false, false, false, false}, {0, 16, 24, 1}},
    // A pause of 3 seconds is not one step of motion.
    {"pause", {0, 10, 3010, 3020}, {false, false, true, false}, {0, 10, 0, 10}},
    // The millisecond timer wrapping round still gives the exact difference.
    {"wrap", {0xFFFFFFF0u, 0xFFFFFFFAu, 6, 16}, {false, false, false, false}, {0, 10, 12, 10}},
};

class FrameClockCases : public ::testing::TestWithParam<ClockCase> {};

TEST_P(FrameClockCases, ElapsedMilliseconds) {
    const ClockCase& c = GetParam();
    setup::FrameClock clock;
    for (int i = 0; i < 4; ++i) {
        if (c.idleBefore[i]) setup::frameidle(clock);
        EXPECT_EQ(setup::frameelapsed(clock, c.readings[i]), c.expected[i]) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameClockCases, ::testing::ValuesIn(clockCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
