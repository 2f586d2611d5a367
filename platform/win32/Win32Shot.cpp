// The Win32 back end's part in a shot: the screen source, the windows' fresh drawing on the
// screen before it is read, the primary monitor, and calls handed over from the writer thread.
#include <windows.h>


#include "EventLoop.h"
#include "FormWindow.h"
#include "GdiScreen.h"
#include "MainThread.h"
#include "ScreenSource.h"

namespace platform {

namespace {
BOOL CALLBACK PaintNow(HWND Window, LPARAM) {
    UpdateWindow(Window);
    return TRUE;
}

}  // namespace

TScreenSource& ScreenSource() {
    static TGdiScreen* Source = new TGdiScreen;   // reached from exit routines: never destroyed
    return *Source;
}

// Pending paints are done at once; with the desktop composed, the next composed frame is
// waited for (one frame at most), so a click's raised button is in the shot.
void AwaitDrawingShown() {
    EnumThreadWindows(GetCurrentThreadId(), PaintNow, 0);
    GdiFlush();
    using TDwmFlush = HRESULT(WINAPI*)();
    static const auto Flush = [] {
        const HMODULE Dwm = LoadLibraryW(L"dwmapi.dll");
        return Dwm ? reinterpret_cast<TDwmFlush>(reinterpret_cast<void*>(GetProcAddress(Dwm, "DwmFlush"))) : nullptr;
    }();
    if (Flush) Flush();
}

TRect DesktopPrimaryMonitor() {
    MONITORINFO Info{};
    Info.cbSize = sizeof(Info);
    const HMONITOR Primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!Primary || !GetMonitorInfoW(Primary, &Info)) return {};
    return Rect(Info.rcMonitor.left, Info.rcMonitor.top, Info.rcMonitor.right, Info.rcMonitor.bottom);
}

void PostToMainThread(std::function<void()> Call) { EventLoop().Post(std::move(Call)); }

}  // namespace platform
