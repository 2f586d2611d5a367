#pragma once
// The thread's message loop, with the program's own keyboard rules and a hidden window that
// carries posted calls and the system's end-of-session messages.
#include <windows.h>
#include <chrono>
#include <functional>
#include <set>

namespace platform {

class TWin32EventLoop {
public:
    TWin32EventLoop();
    ~TWin32EventLoop();
    TWin32EventLoop(const TWin32EventLoop&) = delete;
    TWin32EventLoop& operator=(const TWin32EventLoop&) = delete;

    // Runs until Quit; then the shutdown hook, once. Returns Quit's status.
    int Run();
    void Quit(int Status);
    // Dispatches what is waiting now, without waiting for more.
    void ProcessPending();
    // Call runs later on this thread, from the loop (or a box's or menu's loop), once Delay
    // has passed, to the millisecond. Without a delay it is safe from any thread.
    void Post(std::function<void()> Call, std::chrono::milliseconds Delay = {});
    // What must happen before the process ends (the shots already taken written).
    void SetShutdownHook(std::function<void()> Hook) { FShutdownHook = std::move(Hook); }
    // The system or the console asks the program to end: called as "Выход" would be.
    void SetTerminateRequest(std::function<void()> Request) { FTerminate = std::move(Request); }
    // A menu of the program is open, or its menu bar has the keyboard.
    bool MenuInUse() const { return FMenuLoops > 0; }
    // Form windows report their menu loops here (WM_ENTERMENULOOP, WM_EXITMENULOOP).
    void MenuLoopEntered() { ++FMenuLoops; }
    void MenuLoopLeft() { if (FMenuLoops > 0) --FMenuLoops; }

    // The loop of this thread, while one exists.
    static TWin32EventLoop* Current();

private:
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    static BOOL WINAPI ConsoleHandler(DWORD Event);
    LRESULT Receive(UINT Message, WPARAM WParam, LPARAM LParam);
    void Terminate();
    void RunShutdownHook();
    bool PreTranslate(MSG& Message);

    struct TDelayed;
    static void CALLBACK DelayEnded(void* Delayed, BOOLEAN);
    void RunDelayed(TDelayed* Delayed);

    HWND FWindow = nullptr;
    std::set<TDelayed*> FDelayed;
    std::function<void()> FShutdownHook;
    std::function<void()> FTerminate;
    bool FShutDown = false;
    int FMenuLoops = 0;
};

}  // namespace platform
