/*
 * Ties each native window to its C++ object through a window property. Windows sends a control's
 * notifications to a parent, so Reflect reads the sender's handle from the message, finds the
 * object with Of and calls its virtual handler. The parking window does the same for the controls
 * it receives messages from.
 */
#include "Win32Control.h"

#include <vector>
#include "Utf16.h"
#include "WindowClass.h"

namespace platform {

namespace {
constexpr wchar_t ControlProperty[] = L"ScreenshotControl";
constexpr wchar_t ParkingClass[] = L"ScreenshotParking";

LRESULT CALLBACK ParkingProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    LRESULT Result = 0;
    if (TWin32Control::Reflect(Message, WParam, LParam, Result)) return Result;
    return DefWindowProcW(Window, Message, WParam, LParam);
}
}  // namespace

bool TWin32Control::Reflect(UINT Message, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
    switch (Message) {
    case WM_COMMAND:
        // LParam is the control's window; menu and accelerator commands carry 0 there and are left
        // to the caller.
        if (TWin32Control* Control = Of(reinterpret_cast<HWND>(LParam)); Control && LParam) {
            Result = 0;
            return Control->Command(HIWORD(WParam));
        }
        return false;
    case WM_NOTIFY: {
        const auto* Header = reinterpret_cast<const NMHDR*>(LParam);
        TWin32Control* Control = Header ? Of(Header->hwndFrom) : nullptr;
        return Control && Control->Notify(*Header, Result);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // The brush itself is the message's answer. A null one counts as not handled, so the
        // caller's default processing picks the colours.
        if (TWin32Control* Control = Of(reinterpret_cast<HWND>(LParam)))
            if (HBRUSH Brush = Control->Colours(reinterpret_cast<HDC>(WParam))) {
                Result = reinterpret_cast<LRESULT>(Brush);
                return true;
            }
        return false;
    default:
        return false;
    }
}

// From here the object owns the window and destroys it with itself.
TWin32Control::TWin32Control(HWND Window) : FWindow(Window) {
    SetPropW(FWindow, ControlProperty, this);
}

TWin32Control::~TWin32Control() {
    // The property goes first: DestroyWindow still sends messages, and by now the derived part of
    // the object is gone, so Of must no longer find it.
    RemovePropW(FWindow, ControlProperty);
    DestroyWindow(FWindow);
}

TWin32Control* TWin32Control::Of(HWND Window) {
    return Window ? static_cast<TWin32Control*>(GetPropW(Window, ControlProperty)) : nullptr;
}

HWND TWin32Control::ParkingWindow() {
    // Created once, at the first call, and it belongs to the thread that made that call.
    static const HWND Parking = [] {
        RegisterWindowClass(ParkingClass, &ParkingProc);
        return CreateWindowExW(0, ParkingClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }();
    return Parking;
}

// A null Parent parks the control again. Destroying a window destroys its children too, so a
// control that is to outlive its form has to be moved out beforehand.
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
    // One more than the length, for the closing null: "abc" needs 4. The length may be reported
    // too high, so the text is cut at the count GetWindowTextW returns.
    std::vector<wchar_t> Buffer(static_cast<size_t>(GetWindowTextLengthW(FWindow)) + 1);
    const int Length = GetWindowTextW(FWindow, Buffer.data(), static_cast<int>(Buffer.size()));
    return Narrow(std::wstring(Buffer.data(), static_cast<size_t>(Length)));
}

}  // namespace platform
