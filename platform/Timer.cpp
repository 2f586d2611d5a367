/*
 * A non-visual timer component that hands a tick to its handler and describes itself through class
 * info linked to TComponent's.
 */
#include "ExtCtrls.h"

#include "SysUtils.h"

struct TTimerHost {};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}
TTimer::~TTimer() = default;
void TTimer::SetEnabled(bool Value) { (void)Value; throw Exception("not implemented yet"); }
void TTimer::SetInterval(int Value) { (void)Value; throw Exception("not implemented yet"); }
// The handler is optional, and gets this timer as its sender.
void TTimer::Timer() { if (FOnTimer) FOnTimer(this); }
void TTimer::Loaded() {}
void TTimer::UpdateTimer() {}
const TClassInfo& TTimer::StaticClassInfo() {
    static const TClassInfo Info = TClassBuilder<TTimer>("TTimer", &TComponent::StaticClassInfo()).Build();
    return Info;
}
