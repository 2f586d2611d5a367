#include "ExtCtrls.h"

#include <QObject>
#include <QTimerEvent>

#include "Dispatch.h"
#include "ScreenSource.h"

namespace platform {

// Receives the system timer's events on the thread that owns the timer.
struct TTimerHost : QObject {
    explicit TTimerHost(TTimer& ATimer) : Timer(ATimer) {}

    void timerEvent(QTimerEvent* Event) override {
        if (Event->timerId() != Id) return QObject::timerEvent(Event);
        DispatchEvent([this] { Timer.Timer(); }, TEventOrigin::Tick);
    }

    TTimer& Timer;
    int Id = 0;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FHost(std::make_unique<TTimerHost>(*this)) {
    UpdateTimer();
}

TTimer::TTimer(TComponent* AOwner, TReading)
    : TComponent(AOwner), FLoading(true), FHost(std::make_unique<TTimerHost>(*this)) {}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool Value) {
    // A series of shots starts at its ticks: a screen that asks the desktop first asks now, also
    // when the timer runs already (after a refusal, the user's new start asks again).
    if (Value && !FLoading) ScreenSource().SeriesStarted();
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
    if (FHost->Id) {
        FHost->killTimer(FHost->Id);
        FHost->Id = 0;
    }
    if (FLoading || !FEnabled || FInterval <= 0) return;
    FHost->Id = FHost->startTimer(FInterval, Qt::PreciseTimer);
    if (!FHost->Id) {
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
