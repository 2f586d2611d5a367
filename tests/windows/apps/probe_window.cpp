// A window for the Wine harness's own test: titled "Проба", its client area one colour that
// each click turns from blue to red and back; Escape or the frame's close ends it with status 0,
// Return with status 7. It prints "clicked X Y" at each click, in client coordinates.
#include <windows.h>

#include <cstdio>

namespace {

bool Red = false;

LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
        case WM_LBUTTONDOWN:
            Red = !Red;
            std::printf("clicked %d %d\n", int(short(LOWORD(L))), int(short(HIWORD(L))));
            std::fflush(stdout);
            ::InvalidateRect(Window, nullptr, TRUE);
            return 0;
        case WM_ERASEBKGND: {
            RECT Client;
            ::GetClientRect(Window, &Client);
            const HBRUSH Brush = ::CreateSolidBrush(Red ? RGB(200, 0, 0) : RGB(0, 0, 200));
            ::FillRect(reinterpret_cast<HDC>(W), &Client, Brush);
            ::DeleteObject(Brush);
            return 1;
        }
        case WM_KEYDOWN:
            if (W == VK_ESCAPE) ::DestroyWindow(Window);
            if (W == VK_RETURN) ::PostQuitMessage(7);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(Window, Message, W, L);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int Show) {
    WNDCLASSW Class{};
    Class.lpfnWndProc = Procedure;
    Class.hInstance = Instance;
    Class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    Class.lpszClassName = L"ProbeWindow";
    if (!::RegisterClassW(&Class)) return 3;
    RECT Frame{0, 0, 200, 150};
    const DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    ::AdjustWindowRect(&Frame, Style, FALSE);
    const HWND Window = ::CreateWindowW(L"ProbeWindow", L"Проба", Style, 100, 100, Frame.right - Frame.left,
                                        Frame.bottom - Frame.top, nullptr, nullptr, Instance, nullptr);
    if (!Window) return 4;
    ::ShowWindow(Window, Show);
    MSG Message;
    while (::GetMessageW(&Message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&Message);
        ::DispatchMessageW(&Message);
    }
    return int(Message.wParam);
}
