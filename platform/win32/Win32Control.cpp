#include "Win32Control.h"

#include <vector>
#include "Utf16.h"

namespace platform {

namespace {
constexpr wchar_t ControlProperty[] = L"ScreenshotControl";
constexpr wchar_t ParkingClass[] = L"ScreenshotParking";
}  // namespace

TWin32Control::TWin32Control(HWND Window) : FWindow(Window) {
    SetPropW(FWindow, ControlProperty, this);
}

TWin32Control::~TWin32Control() {
    RemovePropW(FWindow, ControlProperty);
    DestroyWindow(FWindow);
}

TWin32Control* TWin32Control::Of(HWND Window) {
    return Window ? static_cast<TWin32Control*>(GetPropW(Window, ControlProperty)) : nullptr;
}

// Child windows need a parent from the start; a control not yet on a form waits in a hidden
// window of the thread's, never a window of its own.
HWND TWin32Control::ParkingWindow() {
    static const HWND Parking = [] {
        WNDCLASSEXW Class{};
        Class.cbSize = sizeof Class;
        Class.lpszClassName = ParkingClass;
        Class.hInstance = GetModuleHandleW(nullptr);
        Class.lpfnWndProc = DefWindowProcW;
        RegisterClassExW(&Class);
        return CreateWindowExW(0, ParkingClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }();
    return Parking;
}

void TWin32Control::Place(HWND Parent) { SetParent(FWindow, Parent ? Parent : ParkingWindow()); }

void TWin32Control::SetBounds(int Left, int Top, int Width, int Height) {
    SetWindowPos(FWindow, nullptr, Left, Top, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32Control::SetVisible(bool Visible) { ShowWindow(FWindow, Visible ? SW_SHOWNA : SW_HIDE); }

void TWin32Control::SetEnabled(bool Enabled) { EnableWindow(FWindow, Enabled); }

void TWin32Control::SetFont(HFONT Font) { SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE); }

void TWin32Control::SetFocus() { ::SetFocus(FWindow); }

bool TWin32Control::Focused() const { return GetFocus() == FWindow; }

void TWin32Control::SetText(const std::string& Text) { SetWindowTextW(FWindow, Widen(Text).c_str()); }

std::string TWin32Control::Text() const {
    std::vector<wchar_t> Buffer(static_cast<size_t>(GetWindowTextLengthW(FWindow)) + 1);
    const int Length = GetWindowTextW(FWindow, Buffer.data(), static_cast<int>(Buffer.size()));
    return Narrow(std::wstring(Buffer.data(), static_cast<size_t>(Length)));
}

}  // namespace platform
