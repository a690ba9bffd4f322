// The forms runtime: a program's main window as a record with its caption, border, size in
// twips, scale mode and window state, its Resize and KeyDown events, letting queued window
// messages run, and the program's start and end with the run-time error report.
#pragma once

#include "platform/win32/process.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace forms {

constexpr int twipsPerPixel = 15;

struct Form {
    std::string Caption = "Form1";
    int BorderStyle = 2;             // 0 none, 1 fixed single, 2 sizable, 3 fixed dialog
    int Left = 0, Top = 0;           // outer position in twips (used when StartUpPosition is 0)
    int Width = 4800, Height = 3600; // outer size in twips
    int StartUpPosition = 3;         // 0 manual (Left, Top), otherwise the system places the window
    bool ShowInTaskbar = true;
    int ScaleMode = 1;                     // 1 twips, 3 pixels
    float ScaleWidth = 0, ScaleHeight = 0; // the client size in ScaleMode's unit
    int WindowState = 0;                   // 0 normal, 1 minimized, 2 maximized
    HWND hWnd = nullptr;                   // set on the first show
    bool Visible = false;
    std::function<void()> Resize;                        // after the client size or state changed
    std::function<void(int keyCode, int shift)> KeyDown; // virtual-key code; shift 1, ctrl 2, alt 4
    // The window's close box: runs once, then the program ends with status 0. Unset, the
    // program just ends with status 0.
    std::function<void()> Close;
};

// Whole pixels of a twips measure (rounded to nearest).
int twipstopixels(int twips);

// Creates the window on the first show, shows it, and fires Resize once, as a window's first
// showing does.
void show(Form& form);
// Brings ScaleWidth, ScaleHeight and WindowState up to date with the window (a client area of
// 0 pixels counts as minimized).
void refreshsize(Form& form);
// Sets the scale mode and brings the scale size up to date.
void setscalemode(Form& form, int scaleMode);
// Lets the queued window messages run: pumps the host, counts a loop turn, and dispatches each
// event to its form (resize, minimize and restore fire Resize when the size or state changed;
// key down fires KeyDown; close runs Close and ends the program). A Resize that arrives while
// another Resize handler runs restarts the outer handler instead of nesting inside it.
void doevents();
// Lets window messages run until the program ends (the runtime's own loop after start-up).
[[noreturn]] void messageloop();

// The program's folder, without a trailing separator.
std::string apppath();
// r + 256 g + 65536 b.
uint32_t RGB(int r, int g, int b);
// A message box with the program's name as caption; returns 1 (OK).
int MsgBox(const std::string& text);

// Ends the program with status: unwinds to runprogram, which returns status.
[[noreturn]] void endprogram(int status);

// Starts the host for name, runs main and returns its exit status: 0 when main returns, the
// status given to endprogram, or 1 after an uncaught run-time error, which is reported as
// "PROGRAM: run-time error 0xHHHHHHHH (NAME): TEXT" on stderr and in a message box.
int runprogram(const char* name, const std::function<void()>& main);
// The same after the host was started some other way (tests: host::startwith).
int runstarted(const std::function<void()>& main);

// What endprogram throws; only runprogram and tests catch it.
using ProgramEnd = ::ProgramEnd;

} // namespace forms
