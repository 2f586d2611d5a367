// The Win32 form's back buffer, and its window's pixels as the window system holds them.
#include "SurfaceView.h"

#include <windows.h>

#include <chrono>
#include "EventLoop.h"
#include "Win32Form.h"

namespace surface {

// Lets a caller compare a form's own buffer with its window's pixels, force a repaint, wait on a
// condition while messages run, and move activation to a second plain window.
platform::TPixelStore& Buffer(platform::TForm& Form) { return platform::Win32FormOf(Form)->Buffer(); }

platform::TColor OnScreen(platform::TForm& Form, int X, int Y) {
    const HWND Window = platform::Win32FormOf(Form)->Handle();
    HDC DC = GetDC(Window);
    // A point outside the clipping region yields CLR_INVALID, which is passed on as if it were a
    // colour.
    const COLORREF Shown = GetPixel(DC, X, Y);
    ReleaseDC(Window, DC);
    return platform::TColor(Shown);
}

void Expose(platform::TForm& Form) {
    // RDW_UPDATENOW has WM_PAINT handled before the call returns, so no message pumping is needed.
    RedrawWindow(platform::Win32FormOf(Form)->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

const platform::TControl* Captured(platform::TForm& Form) { return platform::Win32FormOf(Form)->Router().Captured(); }

void RunUntil(const std::function<bool()>& Done, int TimeoutMs) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    // Messages are processed at least once, even with a zero timeout; running out of time is not
    // reported, so callers must check the condition again.
    do {
        platform::EventLoop().ProcessPending();
        Sleep(10);
    } while (!Done() && std::chrono::steady_clock::now() < Deadline);
}

struct TOtherWindow::TWindow {
    HWND Handle;
};

TOtherWindow::TOtherWindow()
    : FWindow(std::make_unique<TWindow>(TWindow{CreateWindowExW(0, L"STATIC", L"Other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)})) {}

TOtherWindow::~TOtherWindow() { DestroyWindow(FWindow->Handle); }

void TOtherWindow::Show() {
    ShowWindow(FWindow->Handle, SW_SHOW);
    SetForegroundWindow(FWindow->Handle);
}

void TOtherWindow::Hide() { ShowWindow(FWindow->Handle, SW_HIDE); }

// GetActiveWindow sees only the calling thread's windows, so ask from the thread that created this
// one.
bool TOtherWindow::Active() const { return GetActiveWindow() == FWindow->Handle; }

}  // namespace surface
