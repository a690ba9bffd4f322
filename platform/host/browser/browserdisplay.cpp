// The browser side of the host: the page's canvas shows the pictures, the page's keyboard,
// visibility, focus and frame-resize events become the window's events. The page script
// (web/page.js) keeps the key state and the event queue; the calls here are thin.
//
// The program's own loop runs unchanged: every present waits for the browser's next frame
// (requestAnimationFrame), and once a few message runs have passed without a present, every
// further run waits for one too, so the page stays responsive and an idle program does not spin
// (Asyncify unwinds and rewinds the program's stack around each wait).
#include "platform/host/display.h"

#include "platform/codecs/browserpixels.h"
#include "platform/readers/keys.h"

#include <emscripten.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <vector>

namespace host::display {

struct Window {
    int clientWidth = 0, clientHeight = 0;
    bool fullscreen = false;
    std::vector<uint8_t> lastPicture; // as the canvas took it: RGBA, rows lastWidth apart
    int lastWidth = 0, lastHeight = 0;
};

namespace {

// The page has one canvas; the program's one shown window is drawn into it.
constexpr uint32_t pageWindowId = 1;

// A program that draws lets messages run a few times a picture (its own calls and the present's);
// past this many runs without a picture it is idle.
constexpr int idleRuns = 8;
int runsSincePresent = 0;
bool draining = false; // inside one message run's pollevent calls

// clang-format off
EM_JS(void, pagecreate, (const char* caption, int width, int height, int resizable), {
    demo3d.createwindow(UTF8ToString(caption), width, height, resizable != 0);
});
EM_JS(void, pagecaption, (const char* caption), { demo3d.setcaption(UTF8ToString(caption)); });
EM_JS(void, pageclientsize, (int width, int height), { demo3d.setclientsize(width, height); });
EM_JS(void, pagefullscreen, (int on), { demo3d.setfullscreen(on != 0); });
EM_JS(void, pageshow, (int visible), { demo3d.show(visible != 0); });
EM_JS(void, pagedraw, (const uint8_t* pixels, int width, int height), {
    demo3d.draw(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
EM_ASYNC_JS(void, pagewaitframe, (int presented), { await demo3d.waitframe(presented != 0); });
// The next queued page event: its kind (0 when none), sizes, whether a key's down is its
// auto-repeat, and the key's name.
EM_JS(int, pagenextevent, (int* fields, char* name, int nameBytes), {
    const e = demo3d.nextevent();
    if (!e) return 0;
    HEAP32[fields >> 2] = e.width || 0;
    HEAP32[(fields >> 2) + 1] = e.height || 0;
    HEAP32[(fields >> 2) + 2] = e.repeat ? 1 : 0;
    stringToUTF8(e.key || "", name, nameBytes);
    return e.kind;
});
// The DIK names of the keys held now, separated by blanks.
EM_JS(void, pageheldkeys, (char* names, int nameBytes), {
    stringToUTF8(demo3d.heldkeys().join(" "), names, nameBytes);
});
EM_JS(void, pagemessage, (const char* caption, const char* text), {
    demo3d.messagebox(UTF8ToString(caption), UTF8ToString(text));
});
EM_JS(void, pagecursor, (int visible), { demo3d.showcursor(visible != 0); });
// clang-format on

// The page script's event kinds (web/page.js, eventKinds), by number.
Event::Kind kindofpage(int kind) {
    constexpr Event::Kind kinds[] = {Event::None,        Event::Resized,   Event::Minimized,
                                     Event::Restored,    Event::KeyDown,   Event::KeyUp,
                                     Event::FocusGained, Event::FocusLost, Event::Close};
    return kind > 0 && kind < int(std::size(kinds)) ? kinds[kind] : Event::None;
}

} // namespace

// The page's display cannot be lost, and every present waits for the browser's frame whatever
// vsync says.
bool open(std::string& error, bool /*vsync*/, void (* /*lost*/)()) {
    if (EM_ASM_INT({ return typeof demo3d == "object"; })) return true;
    error = "the page has no display script (web/page.js)";
    return false;
}

void close() {}

Window* createwindow(const std::string& caption, int /*x*/, int /*y*/, int clientWidth,
                     int clientHeight, bool /*border*/, bool resizable) {
    auto* w = new Window;
    w->clientWidth = clientWidth;
    w->clientHeight = clientHeight;
    pagecreate(caption.c_str(), clientWidth, clientHeight, resizable);
    return w;
}

void destroywindow(Window* w) {
    if (!w) return;
    pageshow(0);
    delete w;
}

void showwindow(Window* /*w*/) {
    pageshow(1);
}

void setcaption(Window* /*w*/, const std::string& caption) {
    pagecaption(caption.c_str());
}

void clientposition(Window* /*w*/, int& x, int& y) {
    x = EM_ASM_INT({ return Math.round(demo3d.canvas.getBoundingClientRect().left); });
    y = EM_ASM_INT({ return Math.round(demo3d.canvas.getBoundingClientRect().top); });
}

void setclientsize(Window* w, int width, int height) {
    w->clientWidth = width;
    w->clientHeight = height;
    pageclientsize(width, height);
}

void setmodewindow(Window* w, bool on, int width, int height) {
    if (on) setclientsize(w, width, height);
}

void minimize(Window* /*w*/) {}
void restore(Window* /*w*/) {}

void setfullscreen(Window* w, bool fullscreen) {
    w->fullscreen = fullscreen;
    pagefullscreen(fullscreen);
}

uint32_t windowid(Window* /*w*/) {
    return pageWindowId;
}

// The browser does not say its display's rate; its frames are the refresh.
int refreshrate(Window* /*w*/) {
    return 0;
}

bool renderervsync(Window* /*w*/) {
    return true;
}

void stoprenderervsync(Window* /*w*/) {}

void present(Window* w, const uint32_t* xrgb, int width, int height, int pitchInPixels,
             bool /*scaled*/) {
    // The canvas's bytes are the picture kept for lastpicture: one pass over the picture.
    torgba(xrgb, width, height, pitchInPixels, w->lastPicture);
    w->lastWidth = width;
    w->lastHeight = height;
    // Full-screen pictures fill the canvas and the page scales it with the aspect kept; windowed
    // ones are the client area, shown 1:1.
    pagedraw(w->lastPicture.data(), width, height);
    pagewaitframe(1);
    runsSincePresent = 0;
}

bool lastpicture(Window* w, std::vector<uint32_t>& xrgb, int& width, int& height) {
    if (w->lastPicture.empty()) return false;
    toxrgb(w->lastPicture, xrgb);
    width = w->lastWidth;
    height = w->lastHeight;
    return true;
}

bool pollevent(Event& event) {
    if (!draining) {
        draining = true;
        if (++runsSincePresent > idleRuns) pagewaitframe(0);
    }
    int fields[3] = {};
    char name[32] = {};
    int kind = pagenextevent(fields, name, sizeof name);
    if (!kind) {
        draining = false;
        return false;
    }
    event = Event{};
    event.kind = kindofpage(kind);
    event.windowId = pageWindowId;
    event.width = fields[0];
    event.height = fields[1];
    event.repeat = fields[2] != 0;
    if (event.kind == Event::KeyDown || event.kind == Event::KeyUp) {
        event.key = dikcode(name);
        if (event.key <= 0) return pollevent(event); // a key without a DIK code
    }
    return true;
}

void addkeys(uint8_t keys[256]) {
    char names[512] = {};
    pageheldkeys(names, sizeof names);
    std::istringstream held(names);
    std::string name;
    while (held >> name) {
        int dik = dikcode(name);
        if (dik > 0 && dik < 256) keys[dik] |= 0x80;
    }
}

void messagebox(const std::string& text, const std::string& caption) {
    pagemessage(caption.c_str(), text.c_str());
}

void showcursor(bool visible) {
    pagecursor(visible);
}

} // namespace host::display
