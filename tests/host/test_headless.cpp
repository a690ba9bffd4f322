/*
 * Runs the headless host from scripts of "at N event" lines and checks what a program would see:
 * key states, window events, sizes, the clock and saved pictures. A typical test loads a script
 * with startheadless, opens a shown window with openwindow, and moves the script on by presenting
 * pictures; keydown, takeevents or the host's own queries then read the outcome. The host's state
 * is shared by the whole process, so a test that runs a script calls startheadless before it
 * touches windows or keys. Other tests feed display events directly, decode captured PNG files, or
 * check how start() ends on settings it cannot use.
 */
#include "hosttesting.h"
#include "platform/codecs/pngfile.h"
#include "platform/host/display.h"
#include "platform/readers/keys.h"
#include "platform/user32/user32.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// DirectInput key codes in decimal, the same numbers the scancode table below gives in
// hexadecimal: 200 is 0xC8 and 30 is 0x1E.
constexpr int dikEscape = 1, dikUp = 200, dikA = 30;

// The position is fixed because SizesPositionsAndStates computes screen coordinates from 272, 232.
// The window must be shown here, since window events in a script wait until there is a shown
// window. With the default border the client area is 419 x 203, not 427 x 230.
HWND openwindow(int width = 427, int height = 230, bool border = true) {
    host::WindowSpec shape;
    shape.caption = "test window";
    shape.x = 272;
    shape.y = 232;
    shape.width = width;
    shape.height = height;
    shape.border = border;
    shape.resizable = border;
    HWND window = host::createwindow(shape);
    host::showwindow(window);
    return window;
}

// Makes one complete picture as the script counts them. The 2 x 2 pixels have a row pitch of 2, so
// the rows have no padding.
void presentone(HWND window, uint32_t colour = 0) {
    uint32_t pixels[4] = {colour, colour, colour, colour};
    host::present(window, {pixels, 2, 2, 2});
    host::endframe(window, {pixels, 2, 2, 2});
}

// Pumps first, then empties the queue, so a second call returns only what arrived in between.
// Several tests call it and ignore the result to drop the events of their set-up.
std::vector<host::WindowEvent> takeevents() {
    host::pumpevents();
    std::vector<host::WindowEvent> events;
    host::WindowEvent e;
    while (host::nextevent(e))
        events.push_back(e);
    return events;
}

TEST(HeadlessScript, HoldTakesEffectBeforeItsPicturesInput) {
    startheadless("at 3 hold UP\nat 5 release UP\n");
    HWND window = openwindow();
    bool downBefore[6];
    // An event "at N" fires once picture N - 1 is done, so it already shows in the input read for
    // picture N. With hold at 3 and release at 5, the key reads as down for pictures 3 and 4,
    // which are indexes 2 and 3.
    for (int picture = 1; picture <= 6; ++picture) {
        downBefore[picture - 1] = keydown(dikUp); // the input read for this picture
        presentone(window);
    }
    EXPECT_FALSE(downBefore[0]);
    EXPECT_FALSE(downBefore[1]);
    EXPECT_TRUE(downBefore[2]);
    EXPECT_TRUE(downBefore[3]);
    EXPECT_FALSE(downBefore[4]);
    EXPECT_FALSE(downBefore[5]);
}

// Key events need neither a window nor a picture: a hold at 1 is in force as soon as the script is
// started.
TEST(HeadlessScript, AtOneIsFromTheStart) {
    startheadless("at 1 hold A\n");
    EXPECT_TRUE(keydown(dikA));
}

TEST(HeadlessScript, TapLastsUntilTheNextPicture) {
    startheadless("at 2 tap ESCAPE\n");
    HWND window = openwindow();
    presentone(window);
    // Drops the tap's KeyDown, queued after picture 1, so that the count further down sees only
    // the KeyUp.
    takeevents();
    // Reading the keyboard or turning the loop does not use the tap up; only a picture ends it.
    // Five turns stay below the ten that would move an idle script on.
    for (int poll = 0; poll < 5; ++poll) {
        host::loopturn();
        EXPECT_TRUE(keydown(dikEscape)) << "poll " << poll;
    }
    presentone(window);
    EXPECT_FALSE(keydown(dikEscape));
    std::vector<host::WindowEvent> events = takeevents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, host::WindowEvent::KeyUp);
    EXPECT_EQ(events[0].key, dikEscape);
}

// A tap is both a key state and a queued event. The queue holds exactly one entry, which also
// shows that opening and showing a window queues nothing by itself.
TEST(HeadlessScript, TapQueuesKeyDownForTheWindow) {
    startheadless("at 2 tap A\n");
    HWND window = openwindow();
    presentone(window);
    std::vector<host::WindowEvent> events = takeevents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, host::WindowEvent::KeyDown);
    EXPECT_EQ(events[0].key, dikA);
    EXPECT_EQ(events[0].window, window);
}

// The script's picture numbers are 5 and 6, but only two pictures are ever presented. Ten loop
// turns in a row without a picture make the next event fire anyway, whatever its number.
TEST(HeadlessScript, IdleProgramGetsNextEventAfterTenTurns) {
    startheadless("at 5 blur\nat 6 focus\n");
    HWND window = openwindow();
    presentone(window);
    for (int turn = 1; turn <= 9; ++turn)
        host::loopturn();
    presentone(window); // a picture starts the count again
    // These nine turns and the nine before the picture make eighteen, which would be enough for
    // the blur if the picture had not reset the count.
    for (int turn = 1; turn <= 9; ++turn)
        host::loopturn();
    EXPECT_TRUE(host::isforeground(window));
    host::loopturn();
    EXPECT_FALSE(host::isforeground(window)) << "blur after ten turns without a picture";
    // The fired event starts a new count, so focus needs a full ten turns of its own and does not
    // follow on the next turn.
    for (int turn = 1; turn <= 9; ++turn)
        host::loopturn();
    EXPECT_FALSE(host::isforeground(window));
    host::loopturn();
    EXPECT_TRUE(host::isforeground(window)) << "focus after ten more";
}

// A headless program with nothing left in its script that turns its loop without a picture is
// told its window was closed, so a run without its Escape still ends.
TEST(HeadlessScript, ProgramWithoutPicturesIsClosedAfterItsTurns) {
    // The only event fires at the start, which leaves the script empty while the program runs.
    startheadless("at 1 hold A\n");
    HWND window = openwindow();
    presentone(window);
    // Empties the queue so that the checks below count only what the turns bring.
    takeevents();
    // Starts at 1, so it makes 99,999 turns; the single loopturn after the checks is the 100,000th
    // and brings the close.
    for (int turn = 1; turn < 100000; ++turn)
        host::loopturn();
    EXPECT_TRUE(takeevents().empty()) << "closed before its turns were up";
    EXPECT_FALSE(keydown(dikEscape));
    host::loopturn();
    std::vector<host::WindowEvent> events = takeevents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, host::WindowEvent::Close);
    EXPECT_TRUE(keydown(dikEscape)) << "a full-screen loop reads the close as Escape";
}

// The events a program does not take are kept up to a limit, the oldest given up first.
TEST(HeadlessScript, FullEventQueueGivesUpTheOldest) {
    // There are 36 names, so event i carries key i % 36. A key that is already held still queues
    // another KeyDown each time it comes round, which is how 36 keys give 1100 events.
    const std::string keys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int sent = 1100, kept = 1024;
    std::string script;
    for (int i = 0; i < sent; ++i)
        script += "at 2 hold " + std::string(1, keys[size_t(i) % keys.size()]) + "\n";
    startheadless(script);
    presentone(openwindow()); // the key events fire after the first picture
    std::vector<host::WindowEvent> events = takeevents();
    ASSERT_EQ(events.size(), size_t(kept));
    // The first 1100 - 1024 = 76 events are gone, so the oldest one kept is number 76, with key 76
    // % 36 = 4, an E. Checking each position also proves that the order is kept.
    for (int i = 0; i < kept; ++i) {
        const char key = keys[size_t(sent - kept + i) % keys.size()];
        ASSERT_EQ(events[size_t(i)].key, host::dikcode(std::string(1, key))) << "event " << i;
    }
}

TEST(HeadlessScript, WindowEventsWaitForAShownWindow) {
    startheadless("at 1 resize 300 200\n");
    host::WindowSpec shape;
    shape.width = 100;
    shape.height = 100;
    shape.border = false;
    // The window is created but still hidden, so the resize due at 1 stays pending and the client
    // area keeps its 100 x 100. Without a border the client size equals the window size.
    HWND window = host::createwindow(shape);
    int w, h;
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 100);
    // Showing the window applies the waiting resize at once, with no picture or loop turn in
    // between.
    host::showwindow(window);
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
}

// The real keyboard's keys the programs bind, by their USB scancodes (SDL's numbering).
TEST(DisplayKeys, ScancodesGiveTheirKeys) {
    // Scancodes number the letters alphabetically, A = 4 to Z = 29, while the key codes follow the
    // rows of the keyboard. No fixed offset links the two, so the pairs are spread over letters,
    // digits, arrows, modifiers, function keys and the keypad.
    const struct {
        int scancode, dik;
    } keys[] = {
        {41, 0x01},  // Escape
        {82, 0xC8},  // Up
        {81, 0xD0},  // Down
        {80, 0xCB},  // Left
        {79, 0xCD},  // Right
        {7, 0x20},   // D
        {24, 0x16},  // U
        {21, 0x13},  // R
        {15, 0x26},  // L
        {26, 0x11},  // W
        {20, 0x10},  // Q
        {4, 0x1E},   // A
        {29, 0x2C},  // Z
        {30, 0x02},  // 1
        {39, 0x0B},  // 0
        {44, 0x39},  // Space
        {40, 0x1C},  // Return
        {225, 0x2A}, // left Shift
        {229, 0x36}, // right Shift
        {58, 0x3B},  // F1
        {69, 0x58},  // F12
        {98, 0x52},  // keypad 0
        {88, 0x9C},  // keypad Enter
    };
    for (const auto& key : keys)
        EXPECT_EQ(host::dikfromscancode(key.scancode), key.dik) << "scancode " << key.scancode;
    // Scancode 0 stands for no key and gives code 0, which is not the code of a key.
    EXPECT_EQ(host::dikfromscancode(0), 0);
}

// The display's key events as the real window delivers them: a key pressed and released between
// two keyboard reads reads as down once, then as up.
TEST(DisplayKeys, KeyDownSinceTheLastReadShowsInTheNextSnapshot) {
    // An empty script presses nothing, so the key states below come only from the events fed in by
    // hand.
    startheadless("");
    auto keyevent = [](host::display::Event::Kind kind, int key) {
        host::display::Event e;
        e.kind = kind;
        e.key = key;
        host::takedisplayevent(e);
    };
    keyevent(host::display::Event::KeyDown, dikEscape);
    keyevent(host::display::Event::KeyUp, dikEscape);
    keyevent(host::display::Event::KeyDown, dikA);
    keyevent(host::display::Event::KeyUp, dikA);
    uint8_t keys[256];
    // heldkeys must not use up the record of presses since the last read; if it did, the
    // keyboardstate call after it would miss both taps. Bit 0x80 of a key's byte means down.
    host::heldkeys(keys);
    EXPECT_FALSE(keys[dikEscape] & 0x80) << "a peek shows only what is held";
    host::keyboardstate(keys);
    EXPECT_TRUE(keys[dikEscape] & 0x80) << "the tap between two reads is not lost";
    EXPECT_TRUE(keys[dikA] & 0x80);
    EXPECT_FALSE(keys[dikUp] & 0x80);
    host::keyboardstate(keys);
    EXPECT_FALSE(keys[dikEscape] & 0x80) << "up again from the read after";
    EXPECT_FALSE(keys[dikA] & 0x80);

    // A script tap keeps its meaning beside a real one: down until the next picture.
    startheadless("at 1 tap UP\n");
    HWND window = openwindow();
    // No KeyUp follows, yet the second read below shows Escape as up. The event only marks the key
    // as pressed since the last read; it does not make it held.
    keyevent(host::display::Event::KeyDown, dikEscape);
    host::keyboardstate(keys);
    // The bytes are combined before the test, so this passes only if both keys are down in the
    // same snapshot.
    EXPECT_TRUE((keys[dikEscape] & keys[dikUp]) & 0x80);
    host::keyboardstate(keys);
    EXPECT_FALSE(keys[dikEscape] & 0x80);
    EXPECT_TRUE(keys[dikUp] & 0x80) << "the script's tap lasts until the picture";
    presentone(window);
    host::keyboardstate(keys);
    EXPECT_FALSE(keys[dikUp] & 0x80);
}

TEST(HeadlessWindow, SizesPositionsAndStates) {
    startheadless("at 2 resize 640 480\nat 3 minimize\nat 4 restore\nat 5 close\n");
    HWND window = openwindow(427, 230, true);
    int w, h;
    host::clientsize(window, w, h);
    // The border takes 8 from the width and 27 from the height. The ClientToScreen check below
    // puts 4 of these on the left and 23 on top, which leaves 4 on the right and 4 at the bottom.
    EXPECT_EQ(w, 427 - 8);
    EXPECT_EQ(h, 230 - 27);
    RECT r;
    ASSERT_TRUE(GetClientRect(window, &r));
    EXPECT_EQ(r.right, 419);
    EXPECT_EQ(r.bottom, 203);
    POINT p{10, 20};
    ASSERT_TRUE(ClientToScreen(window, &p));
    EXPECT_EQ(p.x, 272 + 4 + 10);
    EXPECT_EQ(p.y, 232 + 23 + 20);
    EXPECT_TRUE(host::isforeground(window));

    // A script's resize gives the client area itself: 640 x 480 comes out unchanged, with no
    // border taken off.
    presentone(window);
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    presentone(window);
    EXPECT_TRUE(host::isminimized(window));
    EXPECT_FALSE(host::isforeground(window));
    // A minimized window reports a client area of 0 x 0 but keeps its real size, which returns
    // with the restore after the next picture.
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    presentone(window);
    EXPECT_FALSE(host::isminimized(window));
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_FALSE(keydown(dikEscape));
    presentone(window);
    EXPECT_TRUE(keydown(dikEscape)) << "a closed window reads as Escape";

    // The queue has not been read since the start, so it holds the whole run in order. Minimizing
    // also takes the foreground away, but that queues no event of its own: there are exactly four.
    std::vector<host::WindowEvent> events = takeevents();
    std::vector<host::WindowEvent::Kind> kinds;
    for (const auto& e : events)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<host::WindowEvent::Kind>{
                         host::WindowEvent::Resized, host::WindowEvent::Minimized,
                         host::WindowEvent::Restored, host::WindowEvent::Close}));
    EXPECT_EQ(events[0].width, 640);
    EXPECT_EQ(events[0].height, 480);
}

// One side of zero is enough: a resize to 0 x 200 makes the window minimized and no longer
// foreground, just as the minimize event does.
TEST(HeadlessWindow, ZeroSizedClientCountsAsMinimized) {
    startheadless("at 2 resize 0 200\n");
    HWND window = openwindow();
    presentone(window);
    EXPECT_TRUE(host::isminimized(window));
    EXPECT_FALSE(host::isforeground(window));
}

TEST(HeadlessWindow, DisplayModeGivesTheClientSize) {
    startheadless("");
    HWND window = openwindow(312, 213, false);
    int w, h;
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 312);
    // The mode's size replaces the window's client size until restoredisplay, which brings back
    // the 312 the window was created with.
    host::setdisplaymode(window, 800, 600, 32);
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    host::restoredisplay(window);
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 312);
}

// The time is the number of finished pictures times stepMs: 0 before the first, 16 after one, 2 x
// 16 = 32 after two. Loop turns and real time do not count.
TEST(HeadlessClock, SteppedClockAdvancesPerPicture) {
    host::Settings settings;
    settings.steppedClock = true;
    settings.stepMs = 16;
    startheadless("", settings);
    HWND window = openwindow();
    EXPECT_EQ(timeGetTime(), 0u);
    host::loopturn();
    EXPECT_EQ(timeGetTime(), 0u) << "only pictures move the stepped clock";
    presentone(window);
    EXPECT_EQ(timeGetTime(), 16u);
    presentone(window);
    EXPECT_EQ(timeGetTime(), 32u);
    EXPECT_EQ(host::picturecount(), 2);
}

// Decodes a PNG with libpng's own reader into 0x00RRGGBB pixels.
std::vector<uint32_t> decodepng(const std::string& path, int& width, int& height) {
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    // On failure the result is empty and width and height keep the caller's values, so a caller
    // sets them to 0 first to notice it.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    // Must come after the header is read and before PNG_IMAGE_SIZE, which works out the buffer
    // from the format. Three bytes a pixel make 18 bytes for a 3 x 2 picture.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows without padding, which the loop below relies on when it
    // steps through the buffer in threes.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return pixels;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return pixels;
}

// Gives each test an empty folder of its own, named after the test, and settings that send
// captures there. Tests pass those settings to startheadless, present pictures whose pixels can be
// computed again from their number, then compare the saved files.
class Capture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("demo3d_capture_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by an interrupted run would show up in files(), which lists the whole folder.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        settings.captureDir = dir.string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Presents a 3 x 2 picture with a row pitch of 4 whose pixels depend on n.
    void presentpicture(HWND window, int n) {
        // Two rows of four: three visible pixels and one of padding, indexes 3 and 7, which must
        // not reach the file.
        uint32_t pixels[8];
        for (int i = 0; i < 8; ++i)
            pixels[i] = picturepixel(n, i);
        host::present(window, {pixels, 3, 2, 4});
        host::endframe(window, {pixels, 3, 2, 4});
    }
    // Both the writing and the checking side call this, so no picture is stored. The mask drops
    // the top byte, which the decoded RGB file cannot give back. Example: n = 2, i = 4 gives
    // 0x204060 + 0x040C1C = 0x244C7C.
    static uint32_t picturepixel(int n, int i) {
        return static_cast<uint32_t>(0x102030 * n + 0x010307 * i) & 0xFFFFFF;
    }
    void expectpicture(int n) {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels = decodepng(host::capturepath(dir.string(), n), width, height);
        // The size checks end the function before the pixel loop, which would otherwise index an
        // empty vector when the file is missing or unreadable.
        ASSERT_EQ(width, 3);
        ASSERT_EQ(height, 2);
        // The file has rows of 3, the source rows of 4. The first pixel of the second row is index
        // 3 in the file and must equal source index 4; a writer that ignored the pitch would
        // deliver the padding at 3 instead.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(pixels[static_cast<size_t>(y * 3 + x)], picturepixel(n, y * 4 + x))
                    << "picture " << n << " at " << x << "," << y;
    }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // A directory iterator gives its entries in no fixed order, so the names are sorted before
        // a test compares them.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir;
    host::Settings settings;
};

// A capture line saves the picture with its own number, not the one after it. Once a script has
// any such line, pictures 1, 3 and 5 leave no file.
TEST_F(Capture, CaptureLinesSaveOnlyThosePictures) {
    startheadless("at 2 capture\nat 4 capture\n", settings);
    HWND window = openwindow();
    for (int n = 1; n <= 5; ++n)
        presentpicture(window, n);
    EXPECT_EQ(files(), (std::vector<std::string>{"000002.png", "000004.png"}));
    expectpicture(2);
    expectpicture(4);
}

// The script has a line, but not a capture line, so the capture folder alone decides and each of
// the three pictures is saved.
TEST_F(Capture, WithoutCaptureLinesEveryPictureIsSaved) {
    startheadless("at 2 hold UP\n", settings);
    HWND window = openwindow();
    for (int n = 1; n <= 3; ++n)
        presentpicture(window, n);
    EXPECT_EQ(files(), (std::vector<std::string>{"000001.png", "000002.png", "000003.png"}));
    expectpicture(1);
    expectpicture(3);
}

TEST(CaptureFile, UnwritablePathIsReported) {
    uint32_t pixel = 0;
    std::string error;
    EXPECT_FALSE(host::writepng("/nonexistent-folder/x.png", &pixel, 1, 1, 1, error));
    // rfind with position 0 matches only at the very start, so this asks whether the message
    // begins with the path.
    EXPECT_EQ(error.rfind("/nonexistent-folder/x.png: ", 0), 0u) << error;
}

// start() on settings it cannot use: one line naming the setting or file, status 2.
TEST(HeadlessStart, UnusableSettingsEndWithOneLineAndStatusTwo) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::string nulScript = folder + "/demo3d-nul.script";
    {
        // The enclosing block closes the file, so its contents are on disk before a child process
        // reads it.
        std::ofstream out(nulScript, std::ios::binary);
        out << "at 1 tap ESCAPE\nat 2 tap A" << '\0' << "B\n";
    }
    struct Case {
        const char* variable;
        std::string value, message; // message: an extended regular expression for stderr
    };
    // A pattern without a closing $ checks only how the output begins; the third ends in a newline
    // and $, so nothing may follow its line. The last case works because /proc lets no one create
    // folders in it.
    const Case cases[] = {
        {"DEMO3D_SCRIPT", folder, "^test: " + folder + ": cannot be read: it is a folder"},
        {"DEMO3D_PROFILE", folder, "^test: " + folder + ": cannot be read: it is a folder"},
        {"DEMO3D_SCRIPT", nulScript, "^test: " + nulScript + ":2: unknown key 'A\\?B'\n$"},
        {"DEMO3D_CLOCK", "step:0", "^test: DEMO3D_CLOCK: 'step:0' is not step:MS"},
        {"DEMO3D_CAPTURE", "/proc/demo3d-capture", "^test: DEMO3D_CAPTURE: cannot use or create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable + std::string("=") + c.value);
        // The statement runs in a child process, so the variables it sets do not carry over to the
        // next case and the exit does not end the test program.
        EXPECT_EXIT(
            {
                setenv("DEMO3D_HEADLESS", "1", 1);
                setenv(c.variable, c.value.c_str(), 1);
                host::start("test");
            },
            ::testing::ExitedWithCode(2), c.message);
    }
    std::filesystem::remove(nulScript);
}

TEST(User32, ShowCursorCounts) {
    // The call returns the count after adding one, so start is the count before the test. The
    // following calls go to start, start - 1 and start again, which leaves the count as it was
    // found.
    int start = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), start);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);
}

// A message box's line names the program and gives the text; the caption is the box's alone.
TEST(User32, MessageBoxLineLeavesTheCaptionOut) {
    startheadless("");
    // A line break in the text becomes a space, so one box stays one line on stderr. A null text
    // is treated as empty.
    const struct {
        const char* text;
        const char* caption;
        const char* line;
    } cases[] = {
        {"Direct3D is not available", "tigerroom", "test: Direct3D is not available\n"},
        {"two\nlines", "Error", "test: two lines\n"},
        {nullptr, nullptr, "test: \n"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        // The box waits for no one: it writes its line and returns IDOK at once.
        EXPECT_EQ(MessageBoxA(nullptr, c.text, c.caption, 0), IDOK);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    }
}

} // namespace
