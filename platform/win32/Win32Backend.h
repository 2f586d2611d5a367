/*
 * One object implements both the event-loop and the timer interface, so the two accessors of the
 * layer reach the same state. Most calls need Open first, while hooks, the terminate handler and
 * the error box work without it.
 */
#pragma once
// The Win32 back end's services as the layer reaches them: the event loop with the error box,
// and the timers.
#include <memory>
#include <vector>
#include "EventLoop.h"
#include "TimerService.h"
#include "Win32ErrorBox.h"
#include "Win32EventLoop.h"
#include "Win32Timer.h"

namespace platform {

class TWin32Backend : public TEventLoop, public TTimerService {
public:
    void Open(int& argc, char** argv, const String& ProgramName) override;
    bool Ready() const override { return FLoop != nullptr; }
    void Run() override;
    void Quit() override;
    void ProcessPending() override;
    void Post(std::function<void()> Call, std::chrono::milliseconds Delay) override;
    // Only stores the hook; RunShutdownHooks calls it when the loop reports its end.
    void AtShutdown(std::function<void()> Hook) override { FShutdownHooks.push_back(std::move(Hook)); }
    void OnTerminateRequest(std::function<void()> Handler) override;
    void Close() override;
    void ShowErrorBox(const String& Title, const String& Text) override { FErrorBox.Show(Title, Text); }
    void SetErrorBoxText(const String& Text) override { FErrorBox.SetText(Text); }
    // False while there is no loop.
    bool MenuInUse() const override { return FLoop && FLoop->MenuInUse(); }

    unsigned Start(int Interval, std::function<void()> Tick) override;
    void Stop(unsigned Id) override;

    static TWin32Backend& Instance();

private:
    void RunShutdownHooks();

    // Null before Open and after Close, which is what Ready reports.
    std::unique_ptr<TWin32EventLoop> FLoop;
    std::unique_ptr<TWin32TimerService> FTimers;
    std::vector<std::function<void()>> FShutdownHooks;
    // While empty, a request to terminate quits the loop instead.
    std::function<void()> FTerminate;
    TWin32ErrorBox FErrorBox;
};

}  // namespace platform
