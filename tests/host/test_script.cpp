/*
 * Checks the reader of input scripts, which turns "at N EVENT" lines into a list of events ordered
 * by picture number, or stops with one message that names the file and line. Key names in a script
 * are looked up as dikcode does it, and the resulting code is what an event carries; virtualkey
 * then translates such codes into Windows virtual keys.
 */
#include "platform/readers/script.h"

#include <gtest/gtest.h>

namespace {

using host::EventKind;

TEST(Script, ReadsEveryLineKind) {
    std::vector<host::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::parsescript(R"(# start
at 1 hold UP
at 3 release up   # key names in any case
at 2 tap ESCAPE
at 4 resize 640 480

at 5 minimize
at 6 restore
at 7 blur
at 8 focus
at 9 close
at 10 capture
at 2 tap 0
)",
                                  "run.script", events, error))
        << error;
    struct Expected {
        int frame;
        EventKind kind;
        int key, width, height, line;
    };
    const Expected expected[] = {
        {1, EventKind::Hold, 200, 0, 0, 2},     {2, EventKind::Tap, 1, 0, 0, 4},
        {2, EventKind::Tap, 11, 0, 0, 13},      {3, EventKind::Release, 200, 0, 0, 3},
        {4, EventKind::Resize, 0, 640, 480, 5}, {5, EventKind::Minimize, 0, 0, 0, 7},
        {6, EventKind::Restore, 0, 0, 0, 8},    {7, EventKind::Blur, 0, 0, 0, 9},
        {8, EventKind::Focus, 0, 0, 0, 10},     {9, EventKind::Close, 0, 0, 0, 11},
        {10, EventKind::Capture, 0, 0, 0, 12},
    };
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].frame, expected[i].frame);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].key, expected[i].key);
        EXPECT_EQ(events[i].width, expected[i].width);
        EXPECT_EQ(events[i].height, expected[i].height);
        EXPECT_EQ(events[i].line, expected[i].line);
    }
}

TEST(Script, BadLinesGiveFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Whole messages are compared here, so any change of wording has to be made in this table too.
    // Picture 0 is a number but gets its own message, whereas -1 is not accepted as a number at
    // all.
    const Case cases[] = {
        {"at 1 hold FOO\n", "run.script:1: unknown key 'FOO'"},
        {"at 1 hold\n", "run.script:1: hold needs a key name"},
        {"# c\nat\n", "run.script:2: missing picture number after 'at'"},
        {"at x hold UP\n", "run.script:1: 'x' is not a picture number"},
        {"at -1 hold UP\n", "run.script:1: '-1' is not a picture number"},
        {"at 0 hold UP\n", "run.script:1: picture numbers count from 1"},
        {"at 3\n", "run.script:1: missing event after 'at 3'"},
        {"at 3 jump\n", "run.script:1: unknown event 'jump'"},
        {"hold UP\n", "run.script:1: expected 'at N EVENT', found 'hold'"},
        {"at 2 close now\n", "run.script:1: unexpected 'now'"},
        {"at 2 tap UP DOWN\n", "run.script:1: unexpected 'DOWN'"},
        {"at 2 resize 640\n", "run.script:1: resize needs a width and a height"},
        {"at 2 resize 640 big\n",
         "run.script:1: resize takes a width and a height in pixels (0 to 16384)"},
        {"at 1 hold UP\n\n\nat 2 hold \"UP\n", "run.script:4: a quoted text is not closed"},
    };
    for (const Case& c : cases) {
        std::vector<host::ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(host::parsescript(c.text, "run.script", events, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

TEST(Script, KeyNames) {
    // Digits name the keys of the number row, so "1" is code 2 and "0" is code 11. Case does not
    // matter, but the name must match in full: an empty name, a longer one or one with the DIK_
    // prefix gives -1.
    const std::pair<const char*, int> names[] = {
        {"ESCAPE", 1},  {"1", 2},       {"0", 11},   {"A", 30},       {"Z", 44},
        {"SPACE", 57},  {"RETURN", 28}, {"UP", 200}, {"DOWN", 208},   {"LEFT", 203},
        {"RIGHT", 205}, {"R", 19},      {"F12", 88}, {"NUMPAD0", 82}, {"RCONTROL", 157},
        {"escape", 1},  {"", -1},       {"UPP", -1}, {"DIK_UP", -1},
    };
    for (auto [name, code] : names)
        EXPECT_EQ(host::dikcode(name), code) << name;
    // The results are Windows codes: 27 for Escape, the capital letter itself for a letter key and
    // 38 for the up arrow.
    EXPECT_EQ(host::virtualkey(1), 27);
    EXPECT_EQ(host::virtualkey(30), 'A');
    EXPECT_EQ(host::virtualkey(200), 38);
}

} // namespace
