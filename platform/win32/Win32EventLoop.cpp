#include "Win32EventLoop.h"

#include <atomic>
#include <memory>
#include "Win32FormWindow.h"
#include "WindowClass.h"

namespace platform {

namespace {
constexpr UINT WM_POSTED_CALL = WM_APP + 1;
constexpr UINT WM_TERMINATE_REQUEST = WM_APP + 2;
constexpr UINT WM_DELAY_ENDED = WM_APP + 3;
constexpr wchar_t ClassName[] = L"ScreenshotEventLoop";

thread_local TWin32EventLoop* ThreadLoop = nullptr;

// timeBeginPeriod and timeEndPeriod, found at run time: the program links no multimedia library
// for these two calls.
void SetFineTimers(bool Fine) {
    using TPeriodCall = UINT(WINAPI*)(UINT);
    HMODULE Library = LoadLibraryW(L"winmm.dll");
    if (!Library) return;
    const auto Call = reinterpret_cast<TPeriodCall>(
        reinterpret_cast<void*>(GetProcAddress(Library, Fine ? "timeBeginPeriod" : "timeEndPeriod")));
    if (Call) Call(1);
    // The library stays loaded while the period it set holds.
    if (!Fine) FreeLibrary(Library);
}
// The console's handler runs on a thread of the system's: it can only post.
std::atomic<HWND> ConsoleTarget{nullptr};

void RegisterClassOnce() { RegisterWindowClass(ClassName, DefWindowProcW); }
}  // namespace

struct TWin32EventLoop::TDelayed {
    std::function<void()> Call;
    HWND Target;
    HANDLE Timer = nullptr;
};

TWin32EventLoop::TWin32EventLoop() {
    // The system's timers to the millisecond, for the delays and the window timers alike.
    SetFineTimers(true);
    RegisterClassOnce();
    // A hidden top-level window, not a message-only one: only top-level windows hear that the
    // session ends.
    FWindow = CreateWindowExW(0, ClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    ThreadLoop = this;
    ConsoleTarget = FWindow;
    SetConsoleCtrlHandler(&ConsoleHandler, TRUE);
}

TWin32EventLoop::~TWin32EventLoop() {
    SetConsoleCtrlHandler(&ConsoleHandler, FALSE);
    ConsoleTarget = nullptr;
    for (TDelayed* Delayed : FDelayed) {
        DeleteTimerQueueTimer(nullptr, Delayed->Timer, INVALID_HANDLE_VALUE);
        delete Delayed;
    }
    MSG Ended;
    while (PeekMessageW(&Ended, FWindow, WM_DELAY_ENDED, WM_DELAY_ENDED, PM_REMOVE)) {}
    // Calls still waiting are never run, but freed.
    MSG Message;
    while (PeekMessageW(&Message, FWindow, WM_POSTED_CALL, WM_POSTED_CALL, PM_REMOVE))
        delete reinterpret_cast<std::function<void()>*>(Message.lParam);
    DestroyWindow(FWindow);
    if (ThreadLoop == this) ThreadLoop = nullptr;
    SetFineTimers(false);
}

TWin32EventLoop* TWin32EventLoop::Current() { return ThreadLoop; }

int TWin32EventLoop::Run() {
    MSG Message;
    int Status = 0;
    for (;;) {
        const BOOL Got = GetMessageW(&Message, nullptr, 0, 0);
        if (Got == 0) {
            Status = static_cast<int>(Message.wParam);
            break;
        }
        if (Got == -1) {
            Status = 1;
            break;
        }
        if (PreTranslate(Message)) continue;
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    RunShutdownHook();
    return Status;
}

void TWin32EventLoop::Quit(int Status) { PostQuitMessage(Status); }

void TWin32EventLoop::ProcessPending() {
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        if (Message.message == WM_QUIT) {
            // The loop that runs the program ends on it, not this one.
            PostQuitMessage(static_cast<int>(Message.wParam));
            return;
        }
        if (PreTranslate(Message)) continue;
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}

void TWin32EventLoop::Post(std::function<void()> Call, std::chrono::milliseconds Delay) {
    if (Delay.count() <= 0) {
        auto* Held = new std::function<void()>(std::move(Call));
        if (!PostMessageW(FWindow, WM_POSTED_CALL, 0, reinterpret_cast<LPARAM>(Held))) delete Held;
        return;
    }
    // A pool timer ends the delay and posts: a window timer is coarser, and a wait of the loop's
    // own would not end inside a box's or a menu's loop.
    auto* Delayed = new TDelayed{std::move(Call), FWindow};
    if (!CreateTimerQueueTimer(&Delayed->Timer, nullptr, &DelayEnded, Delayed, static_cast<DWORD>(Delay.count()), 0,
                               WT_EXECUTEONLYONCE | WT_EXECUTEINTIMERTHREAD)) {
        delete Delayed;
        return;
    }
    FDelayed.insert(Delayed);
}

void CALLBACK TWin32EventLoop::DelayEnded(void* Delayed, BOOLEAN) {
    PostMessageW(static_cast<TDelayed*>(Delayed)->Target, WM_DELAY_ENDED, 0, reinterpret_cast<LPARAM>(Delayed));
}

void TWin32EventLoop::RunDelayed(TDelayed* Delayed) {
    if (!FDelayed.erase(Delayed)) return;
    DeleteTimerQueueTimer(nullptr, Delayed->Timer, nullptr);
    const std::unique_ptr<TDelayed> Owned(Delayed);
    Owned->Call();
}

// Tab and Shift+Tab move through the form's own tab order: the dialog manager would follow
// the windows' z-order, which knows nothing of the windowless controls' focus holders.
bool TWin32EventLoop::PreTranslate(MSG& Message) {
    if (Message.message != WM_KEYDOWN || Message.wParam != VK_TAB || !Message.hwnd) return false;
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
    TWin32FormWindow* Form = TWin32FormWindow::Of(GetAncestor(Message.hwnd, GA_ROOT));
    if (!Form) return false;
    return Form->MoveFocus(GetKeyState(VK_SHIFT) >= 0);
}

LRESULT CALLBACK TWin32EventLoop::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    auto* Loop = reinterpret_cast<TWin32EventLoop*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (!Loop) return DefWindowProcW(Window, Message, WParam, LParam);
    return Loop->Receive(Message, WParam, LParam);
}

LRESULT TWin32EventLoop::Receive(UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_POSTED_CALL: {
        std::unique_ptr<std::function<void()>> Call(reinterpret_cast<std::function<void()>*>(LParam));
        (*Call)();
        return 0;
    }
    case WM_DELAY_ENDED:
        RunDelayed(reinterpret_cast<TDelayed*>(LParam));
        return 0;
    case WM_TERMINATE_REQUEST:
        Terminate();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The system ends the process once this returns: the windows close and the saves end
        // here, as "Выход" and the loop's end would do them.
        if (WParam) {
            Terminate();
            RunShutdownHook();
        }
        return 0;
    default:
        return DefWindowProcW(FWindow, Message, WParam, LParam);
    }
}

void TWin32EventLoop::Terminate() {
    if (FTerminate) FTerminate();
    else Quit(0);
}

void TWin32EventLoop::RunShutdownHook() {
    if (FShutDown) return;
    FShutDown = true;
    if (FShutdownHook) FShutdownHook();
}

BOOL WINAPI TWin32EventLoop::ConsoleHandler(DWORD Event) {
    const HWND Target = ConsoleTarget;
    if (!Target) return FALSE;
    PostMessageW(Target, WM_TERMINATE_REQUEST, 0, 0);
    // Closing the console ends the process when this returns: give the program time to end
    // on its own first (the system allows a few seconds).
    if (Event == CTRL_CLOSE_EVENT || Event == CTRL_LOGOFF_EVENT || Event == CTRL_SHUTDOWN_EVENT) Sleep(5000);
    return TRUE;
}

}  // namespace platform
