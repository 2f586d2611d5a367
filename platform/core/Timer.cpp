/*
 * Calls a handler at a fixed interval through the timer service. Changes of state end in
 * UpdateTimer, which drops the running timer and starts a new one if the state allows. A tick
 * passes through DispatchEvent to Timer and on to the handler. An object built with TReading stays
 * idle until Loaded, so its properties can be set in any order first.
 */
#include "ExtCtrls.h"

#include "Dispatch.h"
#include "TimerService.h"

namespace platform {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { UpdateTimer(); }

TTimer::TTimer(TComponent* AOwner, TReading) : TComponent(AOwner), FLoading(true) {}

// The service's callback captures this, so it must not outlive the object.
TTimer::~TTimer() { TimerService().Stop(FTimerId); }

void TTimer::SetEnabled(bool Value) {
    // Setting the same value must not restart the running period.
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(int Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::Timer() {
    if (FOnTimer) FOnTimer(this);
}

void TTimer::Loaded() {
    TComponent::Loaded();
    FLoading = false;
    UpdateTimer();
}

// Restarts the period from now, or stops, as the state asks.
void TTimer::UpdateTimer() {
    TimerService().Stop(FTimerId);
    FTimerId = 0;
    if (FLoading || !FEnabled || FInterval <= 0) return;
    FTimerId = TimerService().Start(FInterval, [this] { DispatchEvent([this] { Timer(); }, TEventOrigin::Tick); });
    if (!FTimerId) {
        // Set before the throw, so a later SetEnabled(true) counts as a change and tries again.
        FEnabled = false;
        throw NoMoreTimers();
    }
}

const TClassInfo& TTimer::StaticClassInfo() {
    static const TClassInfo Info = [] {
        TClassInfo Built = TClassBuilder<TTimer>("TTimer", &TComponent::StaticClassInfo())
                               .Boolean("Enabled", &TTimer::SetEnabled)
                               .Int("Interval", &TTimer::SetInterval)
                               .Notify("OnTimer", &TTimer::SetOnTimer)
                               .Build();
        Built.Create = [](TComponent* Owner) -> TComponent* { return new TTimer(Owner, TReading{}); };
        return Built;
    }();
    return Info;
}

static TClassRegistrar TimerRegistrar(TTimer::StaticClassInfo());

}  // namespace platform
