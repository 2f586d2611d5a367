// Prints where a form window of the program and its child windows are, as Windows reports them:
//   window_layout.exe TITLE [--dpi N]
// "client LEFT TOP WIDTH HEIGHT" (its client area on the screen), then one
// "child CLASS LEFT TOP RIGHT BOTTOM" per visible child, in client coordinates.
// With --dpi the window is first told that its desktop now has N pixels per inch, as Windows
// tells a window moved onto a monitor of another scale, with the frame scaled about its
// top-left corner as the suggested rectangle.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND FindTitled(const wchar_t* Title) {
    for (int Try = 0; Try < 200; ++Try) {
        // The program's forms only: its error box has the main window's title.
        if (HWND Window = FindWindowW(L"ScreenshotForm", Title); Window && IsWindowVisible(Window)) return Window;
        Sleep(50);
    }
    return nullptr;
}

BOOL CALLBACK PrintChild(HWND Child, LPARAM Parent) {
    if (GetParent(Child) != reinterpret_cast<HWND>(Parent) || !IsWindowVisible(Child)) return TRUE;
    wchar_t Class[64] = {};
    GetClassNameW(Child, Class, 64);
    RECT Place;
    GetWindowRect(Child, &Place);
    MapWindowPoints(HWND_DESKTOP, reinterpret_cast<HWND>(Parent), reinterpret_cast<POINT*>(&Place), 2);
    std::printf("child %ls %ld %ld %ld %ld\n", Class, Place.left, Place.top, Place.right, Place.bottom);
    return TRUE;
}

// The rectangle has to be in the window's own process for its window procedure to read it.
bool TellDpi(HWND Window, UINT Dpi) {
    RECT Frame;
    GetWindowRect(Window, &Frame);
    const UINT Was = GetDpiForWindow(Window) ? GetDpiForWindow(Window) : 96;
    RECT Suggested{Frame.left, Frame.top, Frame.left + MulDiv(Frame.right - Frame.left, Dpi, Was),
                   Frame.top + MulDiv(Frame.bottom - Frame.top, Dpi, Was)};
    DWORD Pid = 0;
    GetWindowThreadProcessId(Window, &Pid);
    HANDLE Process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, Pid);
    if (!Process) return false;
    void* There = VirtualAllocEx(Process, nullptr, sizeof Suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    bool Told = false;
    if (There && WriteProcessMemory(Process, There, &Suggested, sizeof Suggested, nullptr)) {
        DWORD_PTR Result = 0;
        Told = SendMessageTimeoutW(Window, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi), reinterpret_cast<LPARAM>(There), SMTO_NORMAL,
                                   10000, &Result) != 0;
    }
    if (There) VirtualFreeEx(Process, There, 0, MEM_RELEASE);
    CloseHandle(Process);
    return Told;
}

}  // namespace

int wmain(int Argc, wchar_t** Argv) {
    if (Argc < 2) {
        std::fprintf(stderr, "usage: window_layout TITLE [--dpi N]\n");
        return 2;
    }
    HWND Window = FindTitled(Argv[1]);
    if (!Window) {
        std::fprintf(stderr, "no window titled so\n");
        return 1;
    }
    if (Argc >= 4 && std::wcscmp(Argv[2], L"--dpi") == 0 && !TellDpi(Window, static_cast<UINT>(std::wcstoul(Argv[3], nullptr, 10)))) {
        std::fprintf(stderr, "the window could not be told\n");
        return 1;
    }
    RECT Client;
    GetClientRect(Window, &Client);
    POINT Origin{0, 0};
    ClientToScreen(Window, &Origin);
    std::printf("client %ld %ld %ld %ld\n", Origin.x, Origin.y, Client.right, Client.bottom);
    EnumChildWindows(Window, &PrintChild, reinterpret_cast<LPARAM>(Window));
    std::fflush(stdout);
    return 0;
}
