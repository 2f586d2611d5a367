#pragma once
// The back end: the system's timers (see EventLoop.h for how interfaces are reached).
#include <functional>

namespace platform {

class TTimerService {
public:
    virtual ~TTimerService() = default;
    // Calls Tick every Interval milliseconds (precisely, the first one Interval from now) from
    // the event loop, never again while a Tick is still running; returns the timer's id, or 0
    // when the system has no timer to give.
    virtual unsigned Start(int Interval, std::function<void()> Tick) = 0;
    // Id's ticks stop; 0 does nothing.
    virtual void Stop(unsigned Id) = 0;
};

TTimerService& TimerService();

}  // namespace platform
