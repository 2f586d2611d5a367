/*
 * Forwards the layer's event-loop and timer calls to a loop and a timer service that exist only
 * between Open and Close. Outside that span Run, Quit, ProcessPending, Post and Stop do nothing,
 * and Start returns 0. The shutdown hooks and the terminate handler are kept here, not in the
 * loop, so they can be registered before Open.
 */
#include "Win32Backend.h"

#include <commctrl.h>

namespace platform {

TWin32Backend& TWin32Backend::Instance() {
    static TWin32Backend Backend;
    return Backend;
}

// Windows always has its desktop: nothing to refuse here. The windows are drawn per monitor
// in its own pixels, and the common controls registered before the first is made.
void TWin32Backend::Open(int&, char**, const String&) {
    // A second Open keeps the running loop and its timers; only Close makes room for new ones.
    if (FLoop) return;
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    INITCOMMONCONTROLSEX Controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&Controls);
    FLoop = std::make_unique<TWin32EventLoop>();
    FTimers = std::make_unique<TWin32TimerService>();
    FLoop->SetShutdownHook([this] { RunShutdownHooks(); });
    // FTerminate is looked up when the request comes, so a handler set after Open still counts.
    FLoop->SetTerminateRequest([this] {
        if (FTerminate) FTerminate();
        else Quit();
    });
}

void TWin32Backend::Run() {
    if (FLoop) FLoop->Run();
}

void TWin32Backend::Quit() {
    if (FLoop) FLoop->Quit(0);
}

void TWin32Backend::ProcessPending() {
    if (FLoop) FLoop->ProcessPending();
}

void TWin32Backend::Post(std::function<void()> Call, std::chrono::milliseconds Delay) {
    if (FLoop) FLoop->Post(std::move(Call), Delay);
}

void TWin32Backend::OnTerminateRequest(std::function<void()> Handler) { FTerminate = std::move(Handler); }

// The last hook added runs first.
void TWin32Backend::RunShutdownHooks() {
    // The list is taken out first: a hook that adds another does not disturb this walk, and the
    // new one is left for a later run. Hooks added as A, B, C run as C, B, A.
    std::vector<std::function<void()>> Hooks = std::move(FShutdownHooks);
    FShutdownHooks.clear();
    for (auto Hook = Hooks.rbegin(); Hook != Hooks.rend(); ++Hook) (*Hook)();
}

void TWin32Backend::Close() {
    FTimers.reset();
    FLoop.reset();
}

unsigned TWin32Backend::Start(int Interval, std::function<void()> Tick) {
    // 0 stands for no timer, and Stop ignores it, so the result of a refused Start can be passed
    // on unchecked.
    if (!FTimers || Interval <= 0) return 0;
    return static_cast<unsigned>(FTimers->Start(static_cast<unsigned>(Interval), std::move(Tick)));
}

void TWin32Backend::Stop(unsigned Id) {
    if (FTimers && Id) FTimers->Stop(Id);
}

TEventLoop& EventLoop() { return TWin32Backend::Instance(); }
TTimerService& TimerService() { return TWin32Backend::Instance(); }

}  // namespace platform
