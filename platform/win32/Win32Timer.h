#pragma once
// Window timers: a tick every period, the first one period after the start, each run from the
// thread's message loop (and from a box's loop while one is open).
#include <windows.h>
#include <functional>
#include <map>

namespace platform {

class TWin32TimerService {
public:
    TWin32TimerService();
    ~TWin32TimerService();
    TWin32TimerService(const TWin32TimerService&) = delete;
    TWin32TimerService& operator=(const TWin32TimerService&) = delete;

    // A timer id, or 0 when the system has none to give. A tick that comes while the last one
    // still runs (it opened a box, whose loop goes on) is skipped.
    UINT_PTR Start(unsigned Period, std::function<void()> Tick);
    void Stop(UINT_PTR Id);

private:
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

    HWND FWindow;
    UINT_PTR FNextId = 1;
    struct TTicking {
        std::function<void()> Tick;
        bool Running = false;
    };
    std::map<UINT_PTR, TTicking> FTicks;
};

}  // namespace platform
