/*
 * Pairs a spinner with an edit that shows its number. A native step goes through DispatchEvent to
 * Step, which reads Position from the edit, adds the increment and writes the result back with
 * SetPosition. Set Min and Max before Position, because SetPosition clamps to the limits in force
 * at that moment.
 */
#include "ComCtrls.h"

#include <algorithm>
#include "StdCtrls.h"
#include "AccessibilityHooks.h"
#include "Dispatch.h"
#include "LayerAccess.h"
#include "NativeControls.h"
#include "ReferenceProperty.h"

namespace platform {

namespace {
TNativeUpDown* NativeUpDown(const TUpDown* Control) {
    return static_cast<TNativeUpDown*>(TLayerAccess::Native(*Control));
}
}  // namespace

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {
    auto Stepped = [this](int Steps) { DispatchEvent([this, Steps] { Step(Steps); }); };
    TLayerAccess::SetNative(*this, NewNativeUpDown(*this, Stepped));
    SetBounds(0, 0, 17, 25);
}

// The native spinner lets go of the edit's keys as it goes.
TUpDown::~TUpDown() = default;

void TUpDown::SetAssociate(TEdit* Value) {
    if (FAssociate) FAssociate->RemoveFreeNotification(this);
    // The free notification makes the edit's destructor call Notification here, which clears
    // FAssociate before it can dangle. The buddy is set before Attach because SetPosition writes
    // to the edit only when HasBuddy is true.
    FAssociate = Value;
    if (FAssociate) FAssociate->FreeNotification(this);
    NativeUpDown(this)->SetBuddy(Value ? static_cast<TNativeEdit*>(TLayerAccess::Native(*Value)) : nullptr);
    Attach();
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAssociate) FAssociate = nullptr;
}

void TUpDown::SetMin(int Value) { FMin = Value; }
void TUpDown::SetMax(int Value) { FMax = Value; }

// The number the edit shows (typed values included), kept within Min and Max; the stored
// position when the edit holds no number.
int TUpDown::Position() const {
    int Value = FPosition;
    if (FAssociate && NativeUpDown(this)->HasBuddy()) {
        try {
            // Text outside the limits is clamped in the result but left as typed: with limits 0
            // and 100, "250" reads as 100.
            Value = StrToInt(FAssociate->Text());
        } catch (const EConvertError&) {
        }
    }
    // The limits are ordered first because std::clamp is undefined when the low bound exceeds the
    // high one.
    return std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
}

void TUpDown::SetPosition(int Value) {
    FPosition = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
    if (FAssociate && NativeUpDown(this)->HasBuddy()) FAssociate->SetText(IntToStr(FPosition));
    Accessibility().ValueChanged(*this);
}

void TUpDown::SetArrowKeys(bool Value) { FArrowKeys = Value; }

void TUpDown::Step(int Steps) {
    // Computed in 64 bits so a step near the end of int's range cannot overflow. Wrapping lands on
    // the opposite limit and drops the excess: with limits 0 to 10 and increment 5, stepping up
    // from 8 gives 13 and so 0.
    int64_t Next = int64_t(Position()) + int64_t(Steps) * FIncrement;
    if (Next > FMax) Next = FWrap ? FMin : FMax;
    if (Next < FMin) Next = FWrap ? FMax : FMin;
    SetPosition(int(Next));
}

// Against the edit's right edge, as tall as the edit, showing the position.
void TUpDown::Attach() {
    if (!FAssociate) return;
    SetBounds(FAssociate->Left() + FAssociate->Width(), FAssociate->Top(), Width(), FAssociate->Height());
    // Uses the stored position, so a newly associated edit loses the text it had.
    SetPosition(FPosition);
}

const TClassInfo& TUpDown::StaticClassInfo() {
    static const TClassInfo Info =
        TClassBuilder<TUpDown>("TUpDown", &TWinControl::StaticClassInfo())
            .Property("Associate", ReferenceProperty(&TUpDown::SetAssociate, "an edit"))
            .Int("Min", &TUpDown::SetMin)
            .Int("Max", &TUpDown::SetMax)
            .Int("Position", &TUpDown::SetPosition)
            .Int("Increment", &TUpDown::SetIncrement)
            .Boolean("Wrap", &TUpDown::SetWrap)
            .Boolean("ArrowKeys", &TUpDown::SetArrowKeys)
            .Build();
    return Info;
}

static TClassRegistrar RegisterUpDown(TUpDown::StaticClassInfo());

}  // namespace platform
