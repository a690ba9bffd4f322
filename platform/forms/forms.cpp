#include "platform/forms/forms.h"

#include "platform/host/host.h"
#include "platform/readers/keys.h"
#include "platform/win32/errors.h"
#include "platform/win32/hresults.h"
#include "platform/win32/process.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace forms {
namespace {

// Thrown by a Resize dispatched inside another Resize handler; the outer dispatch catches it
// and runs the handler again for the form's new state, so rebuilds never nest.
struct ResizeRestart {
    Form* form;
};

struct ShownForm {
    Form* form;
    HWND window;
    unsigned generation; // the host start the window belongs to
};

struct Runtime {
    std::vector<ShownForm> forms; // every form shown since the host started
    int resizeDepth = 0;          // Resize handlers running
};

Runtime& runtime() {
    static Runtime r;
    return r;
}

// Forms of an earlier host start (tests start the host many times in one process) may be gone:
// they are matched by their window and start, never read.
Form* formofwindow(HWND window) {
    const unsigned generation = host::startgeneration();
    for (const ShownForm& shown : runtime().forms)
        if (shown.window == window && shown.generation == generation) return shown.form;
    return nullptr;
}

void remember(Form& form) {
    std::vector<ShownForm>& forms = runtime().forms;
    const unsigned generation = host::startgeneration();
    std::erase_if(forms, [&](const ShownForm& shown) { return shown.generation != generation; });
    forms.push_back({&form, form.hWnd, generation});
}

void fireresize(Form& form) {
    Runtime& r = runtime();
    if (r.resizeDepth > 0) throw ResizeRestart{&form};
    Form* target = &form;
    ++r.resizeDepth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{r.resizeDepth};
    for (;;) {
        try {
            if (target->Resize) target->Resize();
            return;
        } catch (const ResizeRestart& restart) {
            target = restart.form;
        }
    }
}

int shiftstate() {
    uint8_t keys[256];
    host::heldkeys(keys); // a peek: the keyboard read's taps stay for the program
    bool shift = (keys[host::DIK_LSHIFT] | keys[host::DIK_RSHIFT]) & 0x80,
         control = (keys[host::DIK_LCONTROL] | keys[host::DIK_RCONTROL]) & 0x80,
         alt = (keys[host::DIK_LMENU] | keys[host::DIK_RMENU]) & 0x80;
    return (shift ? 1 : 0) | (control ? 2 : 0) | (alt ? 4 : 0);
}

// Fires Resize when the client size or the window state differs from what the form last saw.
void sizechanged(Form& form) {
    float oldWidth = form.ScaleWidth, oldHeight = form.ScaleHeight;
    int oldState = form.WindowState;
    refreshsize(form);
    if (form.ScaleWidth != oldWidth || form.ScaleHeight != oldHeight ||
        form.WindowState != oldState)
        fireresize(form);
}

void closeform(Form& form) {
    if (form.Close) {
        auto close = std::move(form.Close);
        form.Close = nullptr;
        close();
    }
    endprogram(0);
}

void dispatch(const host::WindowEvent& event) {
    Form* form = formofwindow(event.window);
    if (!form) return;
    switch (event.kind) {
    case host::WindowEvent::Resized:
    case host::WindowEvent::Minimized:
    case host::WindowEvent::Restored:
        sizechanged(*form);
        break;
    case host::WindowEvent::KeyDown:
        if (form->KeyDown) form->KeyDown(host::virtualkey(event.key), shiftstate());
        break;
    case host::WindowEvent::Close:
        closeform(*form);
        break;
    default:
        break;
    }
}

host::WindowSpec specof(const Form& form) {
    host::WindowSpec shape;
    shape.caption = form.Caption;
    bool manual = form.StartUpPosition == 0;
    shape.x = manual ? twipstopixels(form.Left) : INT_MIN;
    shape.y = manual ? twipstopixels(form.Top) : INT_MIN;
    shape.width = twipstopixels(form.Width);
    shape.height = twipstopixels(form.Height);
    shape.border = form.BorderStyle != 0;
    shape.resizable = form.BorderStyle == 2 || form.BorderStyle == 5;
    return shape;
}

void report(HRESULT code, const std::string& text) {
    char line[64];
    std::snprintf(line, sizeof line, "run-time error 0x%08X (", static_cast<unsigned>(code));
    const char* name = hresultname(code);
    host::messagebox(std::string(line) + (name[0] ? name : "unknown") + "): " + text,
                     host::programname());
}

} // namespace

int twipstopixels(int twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / twipsPerPixel));
}

void refreshsize(Form& form) {
    if (!form.hWnd) return;
    int width = 0, height = 0;
    host::clientsize(form.hWnd, width, height);
    // The host reports a minimised window's client area as 0 x 0.
    bool minimized = width == 0 || height == 0;
    form.WindowState = minimized ? 1 : (form.WindowState == 1 ? 0 : form.WindowState);
    float unit = form.ScaleMode == 3 ? 1.0f : static_cast<float>(twipsPerPixel);
    form.ScaleWidth = static_cast<float>(width) * unit;
    form.ScaleHeight = static_cast<float>(height) * unit;
}

void setscalemode(Form& form, int scaleMode) {
    form.ScaleMode = scaleMode;
    refreshsize(form);
}

void show(Form& form) {
    bool first = !form.hWnd;
    if (first) {
        form.hWnd = host::createwindow(specof(form));
        remember(form);
    }
    host::showwindow(form.hWnd);
    form.Visible = true;
    refreshsize(form);
    if (first) fireresize(form);
}

void doevents() {
    host::pumpevents();
    host::loopturn();
    host::WindowEvent event;
    while (host::nextevent(event))
        dispatch(event);
}

void messageloop() {
    for (;;)
        doevents();
}

std::string apppath() {
    return programfolder();
}

uint32_t RGB(int r, int g, int b) {
    return static_cast<uint32_t>(r & 0xFF) + 256u * static_cast<uint32_t>(g & 0xFF) +
           65536u * static_cast<uint32_t>(b & 0xFF);
}

int MsgBox(const std::string& text) {
    host::messagebox(text, host::programname());
    return 1;
}

void endprogram(int status) {
    std::fflush(stdout);
    throw ProgramEnd{status};
}

int runstarted(const std::function<void()>& main) {
    int status = 0;
    try {
        main();
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (const RuntimeError& error) {
        // The report's text is fixed by the code; what exactly failed goes on the line before.
        if (!error.detail().empty()) host::printline(error.detail());
        report(error.code(), hresulttext(error.code()));
        status = 1;
    } catch (const std::exception& error) {
        report(E_FAIL, error.what());
        status = 1;
    }
    runtime() = Runtime{};
    std::fflush(stdout);
    return status;
}

int runprogram(const char* name, const std::function<void()>& main) {
    host::start(name);
    int status = runstarted(main);
    host::finish();
#ifdef __EMSCRIPTEN__
    // In the browser main's return value is lost once the program has waited for the page
    // (the runtime only sees the first unwind): the program ends here.
    std::exit(status);
#endif
    return status;
}

} // namespace forms
