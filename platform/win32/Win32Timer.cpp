/*
 * Runs periodic callbacks through a message-only window whose user data points back to the
 * service. Start arms a system timer and files its callback under the same id, which WM_TIMER
 * looks up in FTicks. Stop erases the entry, so a tick still queued for that id finds nothing and
 * is dropped.
 */
#include "Win32Timer.h"
#include "WindowClass.h"

namespace platform {

namespace {
constexpr wchar_t ClassName[] = L"ScreenshotTimers";
}  // namespace

TWin32TimerService::TWin32TimerService() {
    RegisterWindowClass(ClassName, &WindowProc);
    FWindow = CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TWin32TimerService::~TWin32TimerService() {
    for (const auto& [Id, Tick] : FTicks) KillTimer(FWindow, Id);
    // Cleared first, so messages sent during DestroyWindow go to DefWindowProcW and not to an
    // object being destroyed.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
}

UINT_PTR TWin32TimerService::Start(unsigned Period, std::function<void()> Tick) {
    if (!FWindow) return 0;
    const UINT_PTR Id = FNextId++;
    if (!SetTimer(FWindow, Id, Period, nullptr)) return 0;
    FTicks[Id].Tick = std::move(Tick);
    return Id;
}

void TWin32TimerService::Stop(UINT_PTR Id) {
    if (FTicks.erase(Id)) KillTimer(FWindow, Id);
}

LRESULT CALLBACK TWin32TimerService::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    auto* Service = reinterpret_cast<TWin32TimerService*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (Message != WM_TIMER || !Service) return DefWindowProcW(Window, Message, WParam, LParam);
    const auto It = Service->FTicks.find(WParam);
    if (It == Service->FTicks.end() || It->second.Running) return 0;
    // A copy: the tick may stop its own timer, and the entry go with it.
    const std::function<void()> Tick = It->second.Tick;
    It->second.Running = true;
    if (Tick) Tick();
    // Looked up afresh: if the tick stopped its own timer, It no longer points at a live entry.
    if (const auto Still = Service->FTicks.find(WParam); Still != Service->FTicks.end()) Still->second.Running = false;
    return 0;
}

}  // namespace platform
