#include "Win32FocusHolder.h"

#include <string>
#include "Win32FormWindow.h"
#include "WindowClass.h"

namespace platform {

namespace {
constexpr wchar_t ClassName[] = L"ScreenshotFocusHolder";

HWND MakeHolder() {
    RegisterWindowClass(ClassName, DefWindowProcW);
    HWND Window = CreateWindowExW(WS_EX_TRANSPARENT, ClassName, L"", WS_CHILD | WS_TABSTOP, 0, 0, 0, 0,
                                  TWin32Control::ParkingWindow(), nullptr, GetModuleHandleW(nullptr), nullptr);
    // An empty shape: the form's clipping of its children leaves the control's pixels alone,
    // and the mouse finds the form beneath.
    SetWindowRgn(Window, CreateRectRgn(0, 0, 0, 0), FALSE);
    return Window;
}
}  // namespace

bool IsFocusHolder(HWND Window) {
    wchar_t Name[32] = {};
    GetClassNameW(Window, Name, 32);
    return std::wstring(Name) == ClassName;
}

TWin32FocusHolder::TWin32FocusHolder(TWin32FocusHandlers Handlers)
    : TWin32Control(MakeHolder()), FHandlers(std::move(Handlers)) {
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
}

// The focus leaving with the window is no news to a control that goes with it.
TWin32FocusHolder::~TWin32FocusHolder() { SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0); }

LRESULT CALLBACK TWin32FocusHolder::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    auto* Holder = reinterpret_cast<TWin32FocusHolder*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (!Holder) return DefWindowProcW(Window, Message, WParam, LParam);
    return Holder->Receive(Message, WParam, LParam);
}

LRESULT TWin32FocusHolder::Receive(UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT Paint;
        BeginPaint(FWindow, &Paint);
        EndPaint(FWindow, &Paint);
        return 0;
    }
    case WM_KEYDOWN:
        if ((WParam == VK_SPACE || WParam == VK_RETURN) && FHandlers.KeyDown) {
            // A key held down is one press, not a stream of them.
            if (LParam & (1L << 30)) return 0;
            FHandlers.KeyDown(static_cast<int>(WParam), ShiftNow());
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (FHandlers.FocusChanged) FHandlers.FocusChanged(Message == WM_SETFOCUS);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(FWindow, Message, WParam, LParam);
}

}  // namespace platform
