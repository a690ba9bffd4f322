#include "platform/host/display.h"

#include "platform/host/sdl/surfacescale.h"
#include "platform/readers/keys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace host::display {

struct Window {
    SDL_Window* window = nullptr;
    unsigned long xid = 0; // the X window, 0 when not on X11
    bool gone = false;     // destroyed by another client: no more drawing into it
    SDL_Renderer* renderer = nullptr;
    bool rendererVsync = false; // the renderer was asked to wait for the refresh and says it does
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    int normalX = 0, normalY = 0, normalWidth = 0, normalHeight = 0; // before full-screen
    bool hasPicture = false; // the texture holds the last picture presented
    bool scaled = false;     // ... and it is shown scaled to fit
    // Without a GPU on X11, pictures go straight into the window's surface (a shared X image)
    // instead of through a renderer; the last one is kept for redrawing.
    bool onSurface = false;
    std::vector<uint32_t> picture;
    surfacescale::ScaleMap map;
    // The surface whose borders around map's target are painted black already.
    const SDL_Surface* borderedSurface = nullptr;
};

constexpr const char* windowDataKey = "demo3d.window";

namespace {

struct Connection {
    bool vsync = false;
    void (*lost)() = nullptr;
    Display* x11 = nullptr; // the X connection, once a window shows it
    bool cpuGl = false;     // the GL renderer was found to draw on the CPU: SDL's own is used
    pid_t owner = 0;        // the process that opened the display
};
Connection connection;

// Every window made and not yet destroyed.
std::vector<Window*>& windows() {
    static std::vector<Window*> all;
    return all;
}

// Errors of single requests (drawing into a window another client destroyed) leave the
// program running; the window's destruction arrives as an event and ends it as a close does.
int ignorerequesterror(Display*, XErrorEvent*) {
    return 0;
}

// Xlib would call exit() here, running exit-time handlers that talk to the dead server again.
// A child forked with the display open (SDL's message box runs in one) has a connection of its
// own and ends without a word: the program itself reports the loss.
int connectionlost(Display*) {
    if (connection.lost && getpid() == connection.owner) connection.lost();
    _exit(1);
}

// How long the X server named may take to answer a new connection.
constexpr std::chrono::seconds displayAnswerTime{5};

// Whether the X server at name answers a connection in displayAnswerTime. One that accepts the
// connection and never answers would hold XOpenDisplay (and SDL's start) for ever, so the probe
// runs on a thread of its own, left behind when it does not return in time.
bool xserveranswers(const std::string& name, std::string& reason) {
    struct Probe {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false, answered = false;
    };
    auto probe = std::make_shared<Probe>();
    std::thread([probe, name] {
        Display* x = XOpenDisplay(name.c_str());
        if (x) XCloseDisplay(x);
        const std::lock_guard lock(probe->mutex);
        probe->finished = true;
        probe->answered = x != nullptr;
        probe->done.notify_one();
    }).detach();
    std::unique_lock lock(probe->mutex);
    if (!probe->done.wait_for(lock, displayAnswerTime, [&] { return probe->finished; })) {
        reason = "the X server there does not answer in " +
                 std::to_string(displayAnswerTime.count()) + " s";
        return false;
    }
    if (!probe->answered) reason = "no X server answers there";
    return probe->answered;
}

// Whether the X server's end of the window's connection is closed.
bool xservergone() {
    if (!connection.x11) return false;
    pollfd end{ConnectionNumber(connection.x11), POLLRDHUP, 0};
    return poll(&end, 1, 0) == 1 && (end.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// The crash signals, and what handled them before (the default, or a sanitizer's report).
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction crashHandlers[std::size(crashSignals)];

// The GL driver may crash when the X server goes away under it (while the renderer is made, in
// Mesa's GLX): that is the loss of the connection, reported as such. Any other crash stays one.
void oncrash(int signal) {
    if (xservergone()) connectionlost(connection.x11);
    // The fault happens again on return, and the former handler takes it.
    for (size_t k = 0; k < std::size(crashSignals); ++k)
        if (crashSignals[k] == signal) sigaction(signal, &crashHandlers[k], nullptr);
}

void reportcrashesofalostconnection() {
    static bool installed = false; // once: the handlers kept must be the ones before ours
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = oncrash;
    sigemptyset(&action.sa_mask);
    for (size_t k = 0; k < std::size(crashSignals); ++k)
        sigaction(crashSignals[k], &action, &crashHandlers[k]);
}

bool startdriver(const char* driver, const char* variable, std::string& error) {
    const char* name = std::getenv(variable);
    if (!name || !*name) return false;
    std::string reason;
    // SDL says only "x11 not available" when it cannot open the display; the probe says why.
    const bool x11 = std::strcmp(driver, "x11") == 0;
    if (!x11 || xserveranswers(name, reason)) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        reason = SDL_GetError();
    }
    error += std::string(error.empty() ? "" : "; ") + "cannot open " + variable + "='" + name +
             "': " + reason;
    return false;
}

void quietwaylandlog(const char*, va_list) {}

// Whether the Wayland compositor named answers and offers a seat; else says why. SDL's Wayland
// driver needs a seat: without one (a compositor with no input devices) it crashes in its set-up.
bool waylandusable(const char* name, std::string& reason) {
    wl_log_set_handler_client(quietwaylandlog); // the library's own notes would be a second line
    wl_display* display = wl_display_connect(name);
    if (!display) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        reason = name[0] != '/' && (!runtime || !*runtime)
                     ? "XDG_RUNTIME_DIR, the folder of its socket, is not set"
                     : "no Wayland compositor answers there";
        return false;
    }
    bool seat = false;
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, wl_seat_interface.name) == 0)
                *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered)
        reason = "the Wayland compositor broke the connection";
    else if (!seat)
        reason = "the compositor offers no seat (no keyboard or pointer)";
    return answered && seat;
}

// The Wayland driver, for a compositor that can take the program's windows.
bool startwayland(std::string& error) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    std::string reason;
    if (!waylandusable(name, reason)) {
        error += std::string(error.empty() ? "" : "; ") + "cannot open WAYLAND_DISPLAY='" + name +
                 "': " + reason;
        return false;
    }
    return startdriver("wayland", "WAYLAND_DISPLAY", error);
}

// SDL answers a broken Wayland connection (the compositor ended) with a quit event; like a lost
// X connection, that ends the program with the one line and status 1, not as a close would.
void endifwaylandlost() {
    for (Window* w : windows()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (w->window && SDL_GetWindowWMInfo(w->window, &info) &&
            info.subsystem == SDL_SYSWM_WAYLAND && wl_display_get_error(info.info.wl.display)) {
            if (connection.lost) connection.lost();
            _exit(1);
        }
    }
}

// Whether an OpenGL renderer draws on the CPU (Mesa's llvmpipe or softpipe, as on a virtual X
// server). Through one, every present uploads, scales and reads the picture back in software,
// several times what SDL's own renderer into the window's shared X image costs.
bool drawsoncpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getstring = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getstring ? getstring(0x1F01) : nullptr; // GL_RENDERER
    if (!name) return false;
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (text.find(software) != std::string::npos) return true;
    return false;
}

// The window's renderer: the system's accelerated one when it draws on a GPU (waiting for the
// refresh when asked), else, on X11, none: pictures are drawn into the window's surface, a plain
// X image, as SDL's software renderer would draw them (Wayland has no such image: there the
// accelerated one stays). Nothing then waits for the refresh, so the pacer's timer paces it.
void createrenderer(Window& w) {
    if (!connection.cpuGl) {
        const Uint32 vsync = connection.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED | vsync);
        SDL_RendererInfo info;
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool x11 = driver && std::strcmp(driver, "x11") == 0;
        if (w.renderer && (!x11 || !drawsoncpu(w.renderer))) {
            w.rendererVsync = vsync && SDL_GetRendererInfo(w.renderer, &info) == 0 &&
                              (info.flags & SDL_RENDERER_PRESENTVSYNC);
            return;
        }
        if (w.renderer) SDL_DestroyRenderer(w.renderer);
        connection.cpuGl = true;
    }
    // Without this SDL backs the window surface with a GL texture again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w.onSurface = true;
}

void findxwindow(Window& w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w.window, &info) && info.subsystem == SDL_SYSWM_X11) {
        w.xid = info.info.x11.window;
        connection.x11 = info.info.x11.display;
    }
}

} // namespace

bool open(std::string& error, bool vsync, void (*lost)()) {
    error.clear();
    connection = Connection{vsync, lost};
    connection.owner = getpid();
    // In place before SDL's start: the server may go away while the window is being made.
    XSetIOErrorHandler(connectionlost);
    reportcrashesofalostconnection();
    // A write to a server that has gone fails (and Xlib reports the loss) instead of killing.
    std::signal(SIGPIPE, SIG_IGN);
    // The caller's handlers take SIGINT and SIGTERM; SDL's would only queue a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!startdriver("x11", "DISPLAY", error) && !startwayland(error)) {
        if (error.empty()) error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (std::string(SDL_GetCurrentVideoDriver()) == "x11") {
        XSetErrorHandler(ignorerequesterror);       // after SDL's start, which sets one of its own
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); // to see the window's DestroyNotify
    }
    return true;
}

void close() {
    if (connection.x11) XSync(connection.x11, False);
    connection = Connection{};
    SDL_Quit();
}

Window* createwindow(const std::string& caption, int x, int y, int clientWidth, int clientHeight,
                     bool border, bool resizable) {
    Uint32 flags = SDL_WINDOW_HIDDEN | (resizable ? SDL_WINDOW_RESIZABLE : 0) |
                   (border ? 0 : SDL_WINDOW_BORDERLESS);
    int px = x == INT_MIN ? int(SDL_WINDOWPOS_UNDEFINED) : x;
    int py = y == INT_MIN ? int(SDL_WINDOWPOS_UNDEFINED) : y;
    auto* w = new Window;
    w->window = SDL_CreateWindow(caption.c_str(), px, py, std::max(clientWidth, 1),
                                 std::max(clientHeight, 1), flags);
    if (w->window) {
        // Known before the renderer is made, so that a crash in the GL driver can tell whether
        // the server has gone.
        findxwindow(*w);
        createrenderer(*w);
        findxwindow(*w); // a GL renderer makes the X window anew
        SDL_SetWindowData(w->window, windowDataKey, w);
    }
    windows().push_back(w);
    return w;
}

void destroywindow(Window* w) {
    if (!w) return;
    std::erase(windows(), w);
    if (w->texture) SDL_DestroyTexture(w->texture);
    if (w->renderer) SDL_DestroyRenderer(w->renderer);
    if (w->window) SDL_DestroyWindow(w->window);
    // Destroying a window that another client destroyed already fails on the server; take that
    // answer now, while the handler that ignores it is in place (SDL puts Xlib's own back at
    // its end, and that one would exit).
    if (w->gone && connection.x11) XSync(connection.x11, False);
    delete w;
}

void showwindow(Window* w) {
    if (!w->window) return;
    SDL_ShowWindow(w->window);
    SDL_RaiseWindow(w->window);
}

void setcaption(Window* w, const std::string& caption) {
    if (w->window) SDL_SetWindowTitle(w->window, caption.c_str());
}

void clientposition(Window* w, int& x, int& y) {
    x = y = 0;
    if (w->window) SDL_GetWindowPosition(w->window, &x, &y);
}

void setclientsize(Window* w, int width, int height) {
    if (w->window) SDL_SetWindowSize(w->window, std::max(width, 1), std::max(height, 1));
}

void setmodewindow(Window* w, bool on, int width, int height) {
    if (!w->window) return;
    if (on) {
        SDL_GetWindowPosition(w->window, &w->normalX, &w->normalY);
        SDL_GetWindowSize(w->window, &w->normalWidth, &w->normalHeight);
    }
    SDL_SetWindowBordered(w->window, on ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(w->window, on ? width : w->normalWidth, on ? height : w->normalHeight);
    if (on)
        SDL_SetWindowPosition(w->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    else
        SDL_SetWindowPosition(w->window, w->normalX, w->normalY);
}

void minimize(Window* w) {
    if (w->window) SDL_MinimizeWindow(w->window);
}

void restore(Window* w) {
    if (w->window) SDL_RestoreWindow(w->window);
}

void setfullscreen(Window* w, bool fullscreen) {
    if (!w->window) return;
    if (fullscreen) {
        // Cover the screen by hand as well: without a window manager the full-screen request
        // alone leaves the window as it was.
        SDL_GetWindowPosition(w->window, &w->normalX, &w->normalY);
        SDL_GetWindowSize(w->window, &w->normalWidth, &w->normalHeight);
        SDL_Rect screen;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w->window), &screen) == 0) {
            SDL_SetWindowPosition(w->window, screen.x, screen.y);
            SDL_SetWindowSize(w->window, screen.w, screen.h);
        }
        SDL_SetWindowFullscreen(w->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(w->window, 0);
        SDL_SetWindowSize(w->window, w->normalWidth, w->normalHeight);
        SDL_SetWindowPosition(w->window, w->normalX, w->normalY);
    }
}

uint32_t windowid(Window* w) {
    return w->window ? SDL_GetWindowID(w->window) : 0;
}

int refreshrate(Window* w) {
    SDL_DisplayMode mode;
    if (!w->window || SDL_GetWindowDisplayMode(w->window, &mode) != 0) return 0;
    return mode.refresh_rate;
}

bool renderervsync(Window* w) {
    return w->renderer && w->rendererVsync;
}

void stoprenderervsync(Window* w) {
    if (w->renderer) SDL_RenderSetVSync(w->renderer, 0);
    w->rendererVsync = false;
}

namespace {

// Makes sure the picture texture has the picture's size.
bool preparetexture(Window* w, int width, int height) {
    if (w->texture && w->textureWidth == width && w->textureHeight == height) return true;
    if (w->texture) SDL_DestroyTexture(w->texture);
    w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   width, height);
    w->textureWidth = width;
    w->textureHeight = height;
    w->hasPicture = false;
    return w->texture != nullptr;
}

// Whether a surface's pixels are XRGB words, as the pictures are.
bool holdsxrgb(const SDL_Surface* surface) {
    const SDL_PixelFormat* f = surface->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 &&
           f->Bmask == 0xFF && surface->pitch % 4 == 0;
}

// The last picture into the window's surface: no texture, no general blitter. A surface of
// another format (a server of another depth) gets it converted from an XRGB copy. The borders
// are painted and sent only when the surface or the picture's place is new, or whole (the
// window system may have lost what the window showed).
void drawonsurface(Window* w, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(w->window);
    if (!surface) return;
    if (!surfacescale::fits(w->map, w->textureWidth, w->textureHeight, surface->w, surface->h,
                            w->scaled)) {
        w->map = surfacescale::makemap(w->textureWidth, w->textureHeight, surface->w, surface->h,
                                       w->scaled);
        w->borderedSurface = nullptr;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const bool direct = holdsxrgb(surface);
    const bool bordered = direct && w->borderedSurface == surface;
    std::vector<uint32_t> converted(direct ? 0 : size_t(surface->w) * size_t(surface->h));
    uint32_t* xrgb = direct ? static_cast<uint32_t*>(surface->pixels) : converted.data();
    const int pitch = direct ? surface->pitch / 4 : surface->w;
    if (!bordered) surfacescale::paintborders(w->map, xrgb, pitch);
    surfacescale::drawpicture(w->map, w->picture.data(), w->textureWidth, xrgb, pitch);
    if (!direct)
        SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, xrgb, surface->w * 4,
                          surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    w->borderedSurface = direct ? surface : nullptr;
    const surfacescale::Rect& t = w->map.target;
    const SDL_Rect picture{t.x, t.y, t.w, t.h};
    if (whole || !bordered || t.w <= 0 || t.h <= 0)
        SDL_UpdateWindowSurface(w->window);
    else
        SDL_UpdateWindowSurfaceRects(w->window, &picture, 1);
}

// Shows the last picture again: the window system may have cleared the window since (a
// full-screen switch, a resize, an uncovered part), and a program that presented one picture
// and waits would otherwise be left with a black window.
void draw(Window* w) {
    if (!w->hasPicture || w->gone) return;
    if (w->onSurface) return drawonsurface(w, true);
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(w->renderer, &outputWidth, &outputHeight);
    SDL_Rect target{0, 0, w->textureWidth, w->textureHeight};
    if (w->scaled) {
        const surfacescale::Rect fit =
            surfacescale::fitrect(outputWidth, outputHeight, w->textureWidth, w->textureHeight);
        target = SDL_Rect{fit.x, fit.y, fit.w, fit.h};
    }
    // Only the output around the picture is painted black: the picture covers the rest.
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    for (const surfacescale::Rect& b : surfacescale::borderrects(
             {target.x, target.y, target.w, target.h}, outputWidth, outputHeight)) {
        const SDL_Rect border{b.x, b.y, b.w, b.h};
        if (border.w > 0 && border.h > 0) SDL_RenderFillRect(w->renderer, &border);
    }
    SDL_RenderCopy(w->renderer, w->texture, nullptr, &target);
    SDL_RenderPresent(w->renderer);
}

void redraw(uint32_t windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (!window) return;
    if (auto* w = static_cast<Window*>(SDL_GetWindowData(window, windowDataKey))) draw(w);
}

} // namespace

void present(Window* w, const uint32_t* xrgb, int width, int height, int pitchInPixels,
             bool scaled) {
    if (w->gone || width <= 0 || height <= 0) return;
    if (w->onSurface) {
        w->picture.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&w->picture[size_t(y) * size_t(width)],
                        xrgb + size_t(y) * size_t(pitchInPixels), size_t(width) * 4);
        w->textureWidth = width;
        w->textureHeight = height;
        w->hasPicture = true;
        w->scaled = scaled;
        return drawonsurface(w, false);
    }
    if (!w->renderer || !preparetexture(w, width, height)) return;
    SDL_UpdateTexture(w->texture, nullptr, xrgb, pitchInPixels * 4);
    w->hasPicture = true;
    w->scaled = scaled;
    draw(w);
}

bool lastpicture(Window* w, std::vector<uint32_t>& xrgb, int& width, int& height) {
    if (!w->hasPicture || w->gone) return false;
    if (w->onSurface) {
        xrgb = w->picture;
        width = w->textureWidth;
        height = w->textureHeight;
        return true;
    }
    if (!SDL_RenderTargetSupported(w->renderer)) return false;
    width = w->textureWidth;
    height = w->textureHeight;
    SDL_Texture* target = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB888,
                                            SDL_TEXTUREACCESS_TARGET, width, height);
    if (!target) return false;
    xrgb.assign(size_t(width) * size_t(height), 0);
    SDL_SetRenderTarget(w->renderer, target);
    bool read = SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr) == 0 &&
                SDL_RenderReadPixels(w->renderer, nullptr, SDL_PIXELFORMAT_RGB888, xrgb.data(),
                                     width * 4) == 0;
    SDL_SetRenderTarget(w->renderer, nullptr);
    SDL_DestroyTexture(target);
    return read;
}

namespace {

// The window's destruction by another client (xdotool windowclose, a window manager's kill):
// reported as a close, and the window is not drawn into again.
bool destroyedwindow(const SDL_SysWMmsg* message, Event& event) {
    if (!message || message->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = message->msg.x11.event;
    if (x.type != DestroyNotify) return false;
    for (Window* w : windows())
        if (w->xid == x.xdestroywindow.window && !w->gone) {
            w->gone = true;
            event.kind = Event::Close;
            event.windowId = SDL_GetWindowID(w->window);
            return true;
        }
    return false;
}

bool windowevent(const SDL_WindowEvent& e, Event& event) {
    event.windowId = e.windowID;
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        redraw(e.windowID);
        return false;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        redraw(e.windowID);
        event.kind = Event::Resized;
        event.width = e.data1;
        event.height = e.data2;
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        event.kind = Event::Minimized;
        return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        event.kind = Event::Restored;
        return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        event.kind = Event::FocusGained;
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        event.kind = Event::FocusLost;
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        event.kind = Event::Close;
        return true;
    default:
        return false;
    }
}

} // namespace

bool pollevent(Event& event) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        event = Event{};
        if (e.type == SDL_QUIT) {
            endifwaylandlost();
            event.kind = Event::Quit;
            return true;
        }
        if (e.type == SDL_WINDOWEVENT && windowevent(e.window, event)) return true;
        if (e.type == SDL_SYSWMEVENT && destroyedwindow(e.syswm.msg, event)) return true;
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            event.kind = e.type == SDL_KEYDOWN ? Event::KeyDown : Event::KeyUp;
            event.windowId = e.key.windowID;
            event.key = dikfromscancode(e.key.keysym.scancode);
            event.repeat = e.key.repeat != 0;
            if (event.key) return true;
        }
    }
    return false;
}

void addkeys(uint8_t keys[256]) {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; ++scancode)
        if (state[scancode]) {
            int dik = dikfromscancode(scancode);
            if (dik) keys[dik] |= 0x80;
        }
}

void messagebox(const std::string& text, const std::string& caption) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr);
}

void showcursor(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace host::display
